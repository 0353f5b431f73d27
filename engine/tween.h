#pragma once
// Timed value animations with easing and a completion callback, advanced each frame after the
// routines and delayed calls, in game time (or real time when asked).
#include <functional>

#include "engine/component.h"
#include "engine/ui/text.h"

namespace tq {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine, OutBack, OutBounce };
std::vector<std::string> EnumNamesOf(Ease*);
float Evaluate(Ease ease, float t);
inline constexpr Ease kDefaultEase = Ease::OutQuad;

struct TweenOptions {
    Ease ease = kDefaultEase;
    bool realTime = false;  // advance on real time, regardless of the time scale
    float delay = 0;
    std::function<void()> onComplete;
};

// A handle to a running tween; it reads inactive once the tween completed or was killed.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(int id) : id_(id) {}
    bool IsActive() const;
    void Kill(bool complete = false) const;  // complete: jump to the end and run the callback
    int id() const { return id_; }

private:
    int id_ = 0;
};

// Animates a float from `from` to `to` over `duration` seconds, writing each step through `set`.
// The tween dies with `owner` (when given).
TweenHandle TweenFloat(Component* owner, float from, float to, float duration, std::function<void(float)> set,
                       TweenOptions options = {});
// Animates an image's fill amount from its current value to `to`.
TweenHandle TweenFillFraction(Image& image, float to, float duration, TweenOptions options = {});
// Kills every tween of an owner.
void KillTweens(Component* owner, bool complete = false);

// The animation component with play and rewind: animates its object's scale, local position,
// local rotation (Euler) or image fill from `from` to `to`.
class PlayRewind : public Component {
public:
    TQ_TYPE_NAME("PlayRewind")
    enum class Property { Scale, LocalPosition, LocalRotation, Fill };
    Property property = Property::Scale;
    Vec3 from{1, 1, 1}, to{1, 1, 1};
    float duration = 0.3f;
    Ease ease = kDefaultEase;
    bool autoPlay = false;
    bool loop = false;  // yoyo back and forth while playing
    int playCount = 0, rewindCount = 0;

    void OnFirstFrame() override;
    void Play();
    void Rewind();
    void Restart();
    bool isPlaying() const { return handle_.IsActive(); }

    static void Bind(ClassBinder<PlayRewind>& b);

private:
    void Apply(float t);
    void Run(float start, float end);
    float position_ = 0;  // 0 at `from`, 1 at `to`
    TweenHandle handle_;
};
std::vector<std::string> EnumNamesOf(PlayRewind::Property*);

}  // namespace tq
