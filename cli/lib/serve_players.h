#pragma once
// Who plays the one game a server runs: the first page to connect is the player, every later one
// watches. When the player goes, the page that has watched longest becomes the player (it is told
// so with a new hello); with no page watching, the next page to connect plays.
#include <optional>
#include <vector>

namespace tq::serve {

class Players {
public:
    // A page connected; true when it is the player.
    bool Join(int connection);
    // A page went away; the watcher that becomes the player, if the player left and one watches.
    std::optional<int> Leave(int connection);
    bool IsPlayer(int connection) const { return player_ != 0 && connection == player_; }
    int player() const { return player_; }
    // Every connected page, the oldest first.
    const std::vector<int>& all() const { return pages_; }

private:
    std::vector<int> pages_;
    int player_ = 0;
};

}  // namespace tq::serve
