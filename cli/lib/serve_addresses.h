#pragma once
// The addresses a page opens `torquelle serve` at. Listening on one address, that one; listening on
// every address (0.0.0.0 or ::), which no browser can open, the machine's own addresses instead
// (its network interfaces that are up, loopback and IPv6 link-local ones left out), loopback when
// it has none.
#include <cstdint>
#include <string>
#include <vector>

namespace tq::serve {

// "http://HOST:PORT/?token=TOKEN" for each address, the first one first; never empty.
std::vector<std::string> PageUrls(const std::string& listenAddress, std::uint16_t port, const std::string& token);

}  // namespace tq::serve
