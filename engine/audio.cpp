/*
 * Turns play requests into records: a source updates its own counters and, through RecordStart,
 * adds an entry to the current engine's SoundLog, which OfFrame filters by frame.
 */
#include "engine/audio.h"

#include "engine/engine.h"

namespace tq {

namespace {
// Without a current engine or a SoundLog module the sound goes unlogged; the source's counters
// still change.
void RecordStart(const std::string& clip, float volume, bool loop) {
    Engine* engine = Engine::CurrentOrNull();
    if (SoundLog* log = engine != nullptr ? engine->GetModule<SoundLog>() : nullptr) log->Record(*engine, clip, volume, loop);
}
}  // namespace

void SoundLog::Record(const Engine& engine, const std::string& clip, float volume, bool loop) {
    if (sounds_.size() >= kKept) sounds_.erase(sounds_.begin());
    const TimeState& t = engine.time();
    // With frameNumber at 12, a sound started inside the frame is filed under 12, one started
    // after it under 13.
    sounds_.push_back({nextId_++, t.inFrame ? t.frameNumber : t.frameNumber + 1, clip, volume, loop});
}

// The pointers lead into sounds_, so they hold only until the next Record.
std::vector<const StartedSound*> SoundLog::OfFrame(long long frame) const {
    std::vector<const StartedSound*> out;
    for (const StartedSound& s : sounds_)
        if (s.frame == frame) out.push_back(&s);
    return out;
}

// Without a clip the source still counts as playing, but nothing is logged.
void SoundSource::Play() {
    playing_ = true;
    ++playCount;
    if (clip) {
        ++plays[clip->name];
        RecordStart(clip->name, mute ? 0 : volume, loop);
    }
}

void SoundSource::PlayOnce(const SoundClipRef& c, float volumeScale) {
    if (!c) return;
    RecordStart(c->name, mute ? 0 : volume * volumeScale, false);
    oneShots.push_back(c->name);
    if (oneShots.size() > 64) oneShots.erase(oneShots.begin());
    ++playCount;
    ++plays[c->name];
}

namespace SoundListener {
float volume() { return Engine::Current().device().listenerVolume; }
void SetVolume(float v) { Engine::Current().device().listenerVolume = v; }
}  // namespace SoundListener

TQ_REGISTER(SoundSource);
TQ_REGISTER(SoundClip);

}  // namespace tq
