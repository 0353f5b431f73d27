#pragma once
// The view the pages are sent: built from the game once a frame while a page is connected, as a
// full snapshot for a page that just connected and as the change from the frame before for every
// page already in step. With no page connected nothing is built: the view is left stale, and the
// next snapshot builds it afresh.
#include <cstdint>
#include <memory>
#include <string>

namespace tq {
class Engine;
}

namespace tq::serve {

class ViewStream {
public:
    ViewStream();
    ~ViewStream();
    ViewStream(const ViewStream&) = delete;
    ViewStream& operator=(const ViewStream&) = delete;

    // Builds this frame's view; the delta is from the view built before (or the last snapshot).
    void Update(Engine& engine);
    // No page is connected: the view is stale until the next snapshot.
    void Forget();
    // {"type":"snapshot","frame":N,"view":...} of the view last built, built now when it is stale.
    std::string Snapshot(Engine& engine, std::int64_t frame);
    // {"type":"delta","frame":N,"ack":S,"patch":...}: the change the last Update made, with the
    // page's last input number applied so far; empty when nothing changed and `ackChanged` is false.
    std::string Delta(std::int64_t frame, std::uint64_t ack, bool ackChanged) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tq::serve
