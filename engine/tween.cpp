/*
 * Keeps running float animations in a list owned by an engine module and steps them once per
 * frame. TweenFloat appends an entry and hands back its id; AfterRoutines advances the entries,
 * calls their setters and erases the finished or killed ones at the end of the pass. A handle
 * holds just the id and looks the entry up at each use, because the list may move its elements.
 * PlayRewind is built on top: it runs a 0 to 1 tween and maps that progress onto a transform
 * property or an image fill.
 */
#include "engine/tween.h"

#include <cmath>

#include "engine/engine.h"

namespace tq {

std::vector<std::string> EnumNamesOf(Ease*) {
    // The names stand in the order of the enumerators of Ease; a new curve goes at the same place
    // in both.
    return {"Linear", "InQuad", "OutQuad", "InOutQuad", "InCubic", "OutCubic", "InOutCubic", "InOutSine", "OutBack", "OutBounce"};
}
std::vector<std::string> EnumNamesOf(PlayRewind::Property*) { return {"Scale", "LocalPosition", "LocalRotation", "Fill"}; }

// Input outside 0 to 1 is clamped, but the result may leave that range: OutBack at t = 0.5 gives
// about 1.088 before settling at 1.
float Evaluate(Ease e, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InOutSine: return -(std::cos(3.14159265f * t) - 1) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1, u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        // Four parabolas joined end to end. The first reaches 1 at t = 1/2.75; the later ones dip
        // to 0.75, 0.9375 and 0.984375, and the last returns to 1 at t = 1.
        case Ease::OutBounce: {
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            if (t < 2 / d1) {
                t -= 1.5f / d1;
                return n1 * t * t + 0.75f;
            }
            if (t < 2.5f / d1) {
                t -= 2.25f / d1;
                return n1 * t * t + 0.9375f;
            }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
    }
    return t;
}

namespace {
struct Tween {
    int id;
    Ref<Component> owner;
    // Tells a tween made without an owner, which keeps running, from one whose owner is gone; the
    // reference is empty in both cases.
    bool hasOwner;
    float from, to, duration;
    double elapsed = 0;
    std::function<void(float)> set;
    TweenOptions options;
    bool dead = false;
};

class Tweens : public EngineModule {
public:
    std::vector<Tween> tweens;
    int nextId = 0;

    void AfterRoutines() override {
        const auto& t = Engine::Current().time();
        // The count is taken before the loop, so tweens added by callbacks wait for the next
        // frame. Entries are reached by index because such an addition can reallocate the vector.
        const std::size_t n = tweens.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (tweens[i].dead) continue;
            if (tweens[i].hasOwner && !tweens[i].owner) {
                tweens[i].dead = true;
                continue;
            }
            Tween& tw = tweens[i];
            double step = tw.options.realTime ? t.realFrameTime : t.frameTime;
            if (tw.options.delay > 0) {
                tw.options.delay -= static_cast<float>(step);
                if (tw.options.delay > 0) continue;
                // The part of the step beyond the delay counts as running time: a delay of 0.1 and
                // a step of 0.25 leave 0.15.
                step = -tw.options.delay;
                tw.options.delay = 0;
            }
            tw.elapsed += step;
            // A zero duration is done on its first step, which also keeps the division below from
            // running with zero.
            const bool done = tw.elapsed >= tw.duration - 1e-6;
            const float u = done ? 1.0f : Evaluate(tw.options.ease, static_cast<float>(tw.elapsed / tw.duration));
            const float v = done ? tw.to : tw.from + (tw.to - tw.from) * u;
            // The callbacks are copied out and the entry is marked dead before they run. The
            // setter may grow the vector and move the entry, and a Kill from inside the last
            // callbacks then finds nothing, so completion does not run twice.
            auto set = tw.set;
            auto complete = done ? tw.options.onComplete : nullptr;
            if (done) tw.dead = true;
            if (set) set(v);  // may add tweens: `tw` is not used after this
            if (complete) complete();
        }
        std::erase_if(tweens, [](const Tween& x) { return x.dead; });
    }

    // The pointer holds until the vector next grows or is erased from; don't keep it across a
    // callback.
    Tween* Find(int id) {
        for (auto& t : tweens)
            if (t.id == id && !t.dead) return &t;
        return nullptr;
    }
};

Tweens& Module() { return Engine::Current().RequireModule<Tweens>(); }
}  // namespace

bool TweenHandle::IsActive() const {
    Engine* e = Engine::CurrentOrNull();
    // Id 0 marks an empty handle, as ids start at 1. The engine is checked before Module(), which
    // needs a current one.
    return id_ != 0 && e != nullptr && Module().Find(id_) != nullptr;
}

void TweenHandle::Kill(bool complete) const {
    if (id_ == 0 || Engine::CurrentOrNull() == nullptr) return;
    Tween* t = Module().Find(id_);
    if (t == nullptr) return;
    // Marked first, so a nested Kill from the callbacks returns early. The entry stays in the list
    // until AfterRoutines erases it.
    t->dead = true;
    if (complete) {
        auto set = t->set;
        auto done = t->options.onComplete;
        const float to = t->to;
        if (set) set(to);
        if (done) done();
    }
}

TweenHandle TweenFloat(Component* owner, float from, float to, float duration, std::function<void(float)> set,
                       TweenOptions options) {
    auto& m = Module();
    // A negative duration becomes 0, so the tween ends on its first step after the delay.
    Tween t{++m.nextId, Ref<Component>(owner), owner != nullptr, from, to, duration > 0 ? duration : 0, 0, std::move(set),
            std::move(options)};
    m.tweens.push_back(std::move(t));
    if (m.tweens.back().set) m.tweens.back().set(from);
    return TweenHandle(m.nextId);
}

TweenHandle TweenFillFraction(Image& image, float to, float duration, TweenOptions options) {
    Ref<Image> img(&image);
    // The starting fill is read now, not when a delay runs out.
    return TweenFloat(&image, image.fillFraction, to, duration,
                      [img](float v) {
                          if (img) img->SetFillFraction(v);
                      },
                      std::move(options));
}

void KillTweens(Component* owner, bool complete) {
    if (Engine::CurrentOrNull() == nullptr) return;
    // Ids are gathered first because completion callbacks may change the list; tweens they start
    // are not in it and survive. A null owner matches tweens made without one.
    std::vector<int> ids;
    for (auto& t : Module().tweens)
        if (!t.dead && t.owner.get() == owner) ids.push_back(t.id);
    for (int id : ids) TweenHandle(id).Kill(complete);
}

// ------------------------------------------------------------------ PlayRewind

void PlayRewind::OnFirstFrame() {
    if (autoPlay) Play();
}

void PlayRewind::Apply(float t) {
    // Remembered so that Play can continue from wherever the last run stopped.
    position_ = t;
    const Vec3 v = from + (to - from) * t;
    switch (property) {
        case Property::Scale: transform().SetLocalScale(v); break;
        case Property::LocalPosition: transform().SetLocalPosition(v); break;
        case Property::LocalRotation: transform().SetLocalRotationAngles(v); break;
        case Property::Fill:
            if (auto* img = ComponentOn<Image>()) img->SetFillFraction(v.x);
            break;
    }
}

void PlayRewind::Run(float start, float end) {
    // Killed without completing, so the old run's loop callback does not fire.
    handle_.Kill();
    Ref<PlayRewind> self(this);
    TweenOptions o;
    o.ease = ease;
    o.onComplete = [self, start, end] {
        // The loop flag is read when a leg ends, so clearing it midway lets the current leg
        // finish. The legs swap ends: a run begun at 0.25 goes back to 0.25, not to 0.
        if (self && self->loop) self->Run(end, start);
    };
    // The time shrinks with the distance left: from 0.25 to 1 with a duration of 0.4 takes 0.3
    // seconds.
    handle_ = TweenFloat(this, 0, 1, duration * std::abs(end - start), [self, start, end](float u) {
        if (self) self->Apply(start + (end - start) * u);
    }, o);
}

void PlayRewind::Play() {
    ++playCount;
    Run(position_, 1);
}

void PlayRewind::Rewind() {
    ++rewindCount;
    // The running tween must go first, or its next step would overwrite the rewound position.
    handle_.Kill();
    Apply(0);
}

void PlayRewind::Restart() {
    // Play starts at the current position, so after a finished run it has no distance to cover
    // unless Rewind resets it to 0.
    Rewind();
    Play();
}

void PlayRewind::Bind(ClassBinder<PlayRewind>& b) {
    b.Field("property", &PlayRewind::property);
    b.Field("from", &PlayRewind::from);
    b.Field("to", &PlayRewind::to);
    b.Field("duration", &PlayRewind::duration);
    b.Field("ease", &PlayRewind::ease);
    b.Field("autoPlay", &PlayRewind::autoPlay);
    b.Field("loop", &PlayRewind::loop);
    b.Field("playCount", &PlayRewind::playCount);
    b.Field("rewindCount", &PlayRewind::rewindCount);
    b.Operation("Play", &PlayRewind::Play);
    b.Operation("Rewind", &PlayRewind::Rewind);
    b.Operation("Restart", &PlayRewind::Restart);
}

TQ_REGISTER(PlayRewind);

}  // namespace tq
