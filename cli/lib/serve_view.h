#pragma once
// The view the pages are sent: built from the game once a frame, as a full snapshot for a page
// that just connected and as the change from the frame before for every page already in step.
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

    // Builds this frame's view; the delta is from the view built before.
    void Update(Engine& engine);
    // {"type":"snapshot","frame":N,"view":...} of the view last built.
    std::string Snapshot(std::int64_t frame) const;
    // {"type":"delta","frame":N,"ack":S,"patch":...}: the change the last Update made, with the
    // page's last input number applied so far; empty when nothing changed and `ackChanged` is false.
    std::string Delta(std::int64_t frame, std::uint64_t ack, bool ackChanged) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tq::serve
