#pragma once
// Audio stand-ins: clips, sources and the listener. They record what a player would hear.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"

namespace tq {

// A sound asset, shared by name between the components that use it.
struct SoundClip {
    TQ_TYPE_NAME("SoundClip")
    std::string name;
    float length = 1;
    static void Bind(ClassBinder<SoundClip>& b) {
        b.Field("name", &SoundClip::name);
        b.Field("length", &SoundClip::length);
    }
};
using SoundClipRef = std::shared_ptr<SoundClip>;

class SoundSource : public Component {
public:
    TQ_TYPE_NAME("SoundSource")
    SoundClipRef clip;
    float volume = 1;
    bool loop = false;
    bool playOnCreate = false;
    bool mute = false;
    std::vector<std::string> oneShots;  // names of the clips played once, in order
    int playCount = 0;
    // How many times each clip was played, by its name: the clip that Play started and the one-shots.
    std::map<std::string, int> plays;

    void OnCreate() override {
        if (playOnCreate) Play();
    }
    void Play();
    void Stop() { playing_ = false; }
    void PlayOnce(const SoundClipRef& c, float volumeScale = 1);
    bool isPlaying() const { return playing_; }
    float GetVolume() const { return volume; }
    void SetVolume(float v) { volume = v < 0 ? 0 : (v > 1 ? 1 : v); }

    static void Bind(ClassBinder<SoundSource>& b) {
        b.Field("clip", &SoundSource::clip);
        b.Property("volume", &SoundSource::GetVolume, &SoundSource::SetVolume);
        b.Field("loop", &SoundSource::loop);
        b.Field("playOnCreate", &SoundSource::playOnCreate);
        b.Field("mute", &SoundSource::mute);
        b.Property("isPlaying", &SoundSource::isPlaying);
        b.Field("playCount", &SoundSource::playCount);
        b.Field("plays", &SoundSource::plays);
        b.Operation("Play", &SoundSource::Play);
        b.Operation("Stop", &SoundSource::Stop);
    }

private:
    bool playing_ = false;
};

// A sound a source started, by Play or as a one-shot.
struct StartedSound {
    std::uint64_t id = 0;  // counts up from 1 over the engine's life: two alike sounds differ by it
    long long frame = 0;   // the frame it belongs to
    std::string clip;
    float volume = 1;      // the source's volume times the one-shot's scale; 0 when muted
    bool loop = false;     // a looping source (music)
};

// The sounds started lately, so that a front end can play what the game played. A sound started
// during a frame belongs to that frame; one started between frames (input handled by a front end)
// to the next frame, so it is not lost to a view already taken of the frame before.
class SoundLog : public EngineModule {
public:
    void Record(const Engine& engine, const std::string& clip, float volume, bool loop);
    // The sounds that belong to `frame`, in the order they started.
    std::vector<const StartedSound*> OfFrame(long long frame) const;

private:
    static constexpr std::size_t kKept = 64;
    std::vector<StartedSound> sounds_;  // the latest kKept, oldest first
    std::uint64_t nextId_ = 1;
};

// The engine's master listener volume (0 silences everything).
namespace SoundListener {
float volume();
void SetVolume(float v);
}  // namespace SoundListener

}  // namespace tq
