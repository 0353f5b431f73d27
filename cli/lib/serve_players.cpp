/*
 * Keeps the pages in order of arrival, with 0 in player_ for nobody, so no connection may be
 * numbered 0.
 */
#include "cli/lib/serve_players.h"

#include <algorithm>

namespace tq::serve {

bool Players::Join(int connection) {
    pages_.push_back(connection);
    if (player_ == 0) player_ = connection;
    return player_ == connection;
}

std::optional<int> Players::Leave(int connection) {
    const auto it = std::find(pages_.begin(), pages_.end(), connection);
    if (it == pages_.end()) return std::nullopt;
    pages_.erase(it);
    if (connection != player_) return std::nullopt;
    // The leaving page is already erased, so front() is the longest watcher.
    player_ = pages_.empty() ? 0 : pages_.front();
    if (player_ == 0) return std::nullopt;
    return player_;
}

}  // namespace tq::serve
