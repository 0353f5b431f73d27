#include "engine/audio.h"

#include "engine/engine.h"

namespace tq {

void SoundSource::Play() {
    playing_ = true;
    ++playCount;
    if (clip) ++plays[clip->name];
}

void SoundSource::PlayOneShot(const AudioClipRef& c, float /*volumeScale*/) {
    if (!c) return;
    oneShots.push_back(c->name);
    if (oneShots.size() > 64) oneShots.erase(oneShots.begin());
    ++playCount;
    ++plays[c->name];
}

namespace AudioListener {
float volume() { return Engine::Current().device().listenerVolume; }
void SetVolume(float v) { Engine::Current().device().listenerVolume = v; }
}  // namespace AudioListener

TQ_REGISTER(SoundSource);
TQ_REGISTER(AudioClip);

}  // namespace tq
