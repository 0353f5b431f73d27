#pragma once
// A multicast callback list, as the game's delegates are: subscribers added and removed by token,
// called in subscription order. Removing or adding during a call is safe.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tq {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler h) {
        const Token t = ++next_;
        handlers_.push_back({t, std::move(h)});
        return t;
    }
    void Remove(Token t) {
        for (auto& e : handlers_)
            if (e.token == t) e.handler = nullptr;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : handlers_) e.handler = nullptr;
        if (depth_ == 0) Compact();
    }
    bool Empty() const {
        for (const auto& e : handlers_)
            if (e.handler) return false;
        return true;
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : handlers_) n += e.handler ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (handlers_[i].handler) {
                auto h = handlers_[i].handler;  // a copy: the handler may remove itself
                h(args...);
            }
        }
        if (--depth_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return !e.handler; });
    }
    std::vector<Entry> handlers_;
    Token next_ = 0;
    int depth_ = 0;
};

}  // namespace tq
