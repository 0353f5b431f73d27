#pragma once
// What the menu's and the gameplay scene's sound managers share (Self is the manager): the
// class-wide instance slot, the data store taken when enabled and the volume callbacks subscribed on
// it, the sound switch applied to the listener, and the effects volume. Each manager keeps its own
// music-volume rule (UpdateMusicVolume), its first frame and its effects, and binds its own fields.
//
// A manager may be silenced (the gameplay scene is while its pause or result panel is up). While
// it is, the settings panel's start-up refresh (a QuietRefresh) leaves the listener at 0: that
// refresh only shows what is stored. Everything else that applies the switch, a player's own press
// or slider move above all, applies it at once.
#include "app/data_manager.h"
#include "app/volume_subscription.h"
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/engine.h"

template <typename Self>
class SceneSoundManager : public tq::Component {
public:
    // Filled on first use through Instance.
    static inline tq::Ref<Self> instance;
    // The slot; when it is empty, logs "WARRING: MISSING Instance", searches the loaded scenes and
    // fills it. Null when there is none.
    static Self* Instance() {
        if (!instance) {
            tq::Engine& engine = tq::Engine::Current();
            engine.log().Info("WARRING: MISSING Instance");
            instance = engine.FindComponent<Self>(true);
        }
        return instance.get();
    }

    tq::Ref<tq::SoundSource> bgMusicAudioSource;
    tq::Ref<tq::SoundSource> sfxAudioSource;
    tq::SoundClipRef buttonClickAudioClip;
    tq::Ref<DataManager> dataManager;  // taken when enabled

    void OnEnabled() override {
        dataManager = DataManager::GetInstance();
        tq::Ref<Self> self(static_cast<Self*>(this));
        volumes_.Subscribe(
            dataManager.get(), [self](float v) { if (self) self->UpdateMusicVolume(v); },
            [self](float v) { if (self) self->UpdateSoundVolume(v); });
    }
    void OnDisabled() override { volumes_.Unsubscribe(); }

    // While one lives, applying the switch leaves a silenced listener at 0.
    class QuietRefresh {
    public:
        QuietRefresh() { ++quietRefreshes_; }
        ~QuietRefresh() { --quietRefreshes_; }
        QuietRefresh(const QuietRefresh&) = delete;
        QuietRefresh& operator=(const QuietRefresh&) = delete;
    };

    // Master listener volume 1 while the stored switch is on (not 0), else 0; left at 0 when
    // silenced during a QuietRefresh.
    void SoundOnOff() {
        if (silenced_ && quietRefreshes_ > 0) {
            tq::SoundListener::SetVolume(0);
            return;
        }
        DataManager* d = Data();
        if (d == nullptr) {
            engine().log().Error(std::string(Self::TypeName()) + ": no DataManager; the sound switch is not applied");
            return;
        }
        tq::SoundListener::SetVolume(d->SoundOnOff() != 0 ? 1.0f : 0.0f);
    }
    void UpdateSoundVolume(float volume) {
        if (sfxAudioSource) sfxAudioSource->SetVolume(volume);
        SoundOnOff();
    }

protected:
    bool silenced_ = false;  // the listener was set to 0 by a pause or result panel, not lifted since
    static inline int quietRefreshes_ = 0;

    DataManager* Data() {
        if (!dataManager) dataManager = DataManager::GetInstance();
        return dataManager.get();
    }
    // The first frame's part: the stored music and effects volumes, then the sound switch.
    void ApplyStoredSound() {
        if (DataManager* d = Data()) {
            static_cast<Self*>(this)->UpdateMusicVolume(d->MusicVolume());
            UpdateSoundVolume(d->SFXVolume());
        }
        SoundOnOff();
    }

private:
    VolumeSubscription volumes_;
};
