/*
 * Turns the address the server listens on into the URLs to show the player. A single address is
 * used as given; for a wildcard one the network interfaces are listed, filtered and rid of
 * repeats, with loopback as the fallback. Each address then becomes a URL with the port and, when
 * there is one, the token.
 */
#include "cli/lib/serve_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace tq::serve {

namespace {

// The machine's addresses, IPv4 ones first; IPv6 ones only when `ipv6`.
std::vector<std::string> MachineAddresses(bool ipv6) {
    std::vector<std::string> v4, v6;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // getifaddrs may give an entry without an address, so the null test must come before
        // sa_family is read.
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) v4.emplace_back(text);
        } else if (ipv6 && a->ifa_addr->sa_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&in->sin6_addr)) continue;  // opens only with its interface named
            if (inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text) != nullptr) v6.emplace_back(text);
        }
    }
    freeifaddrs(list);
    v4.insert(v4.end(), v6.begin(), v6.end());
    std::vector<std::string> out;
    // Keeps the first of equal addresses in its place, so IPv4 stays ahead of IPv6.
    for (auto& a : v4)
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(std::move(a));
    return out;
}

std::string Url(const std::string& address, std::uint16_t port, const std::string& token) {
    // A colon marks an IPv6 address, which a URL needs in brackets to set it apart from the port:
    // ::1 becomes [::1].
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    return "http://" + host + ":" + std::to_string(port) + "/" + (token.empty() ? "" : "?token=" + token);
}

}  // namespace

std::vector<std::string> PageUrls(const std::string& listenAddress, std::uint16_t port, const std::string& token) {
    std::vector<std::string> addresses;
    const bool any4 = listenAddress == "0.0.0.0";
    const bool any6 = listenAddress == "::" || listenAddress == "[::]";
    if (any4 || any6) addresses = MachineAddresses(any6);
    // RunServe takes the first URL unchecked, so the list must not stay empty.
    if (addresses.empty()) addresses.push_back(any4 ? "127.0.0.1" : any6 ? "::1" : listenAddress);
    std::vector<std::string> urls;
    for (const auto& a : addresses) urls.push_back(Url(a, port, token));
    return urls;
}

}  // namespace tq::serve
