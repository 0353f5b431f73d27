// Sound and settings: the managers following the stored volumes and the switch, and the settings
// panel's slider and button rules with sliders that notify only on a change.
#include <gtest/gtest.h>

#include "app/data_manager.h"
#include "menu/game_setting.h"
#include "app/gameplay_sound_manager.h"
#include "app/menu_sound_manager.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

using namespace tq;

namespace {

// Runs the sound managers and the settings panel inside a live Engine and reads the outcome from
// the stored data, the audio sources and the device. Each test adds the components it needs, lets
// one frame pass so they take up the stored values, then moves a slider, calls a panel operation
// or changes the store directly. A slider change reaches the panel through its binding, goes into
// the DataManager and comes back out as a source volume and the listener volume. The components
// are reached through static instances, which every test has to clear.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = engine.CreateObject("DataManager")->CreateComponent<DataManager>();
    }
    // The instances are static and outlive the fixture, while the engine is a member that dies
    // with it. They are cleared here, while the engine still exists, so the next test does not
    // start with an instance from a finished one.
    void TearDown() override {
        DataManager::instance.Reset();
        MenuSoundManager::instance.Reset();
        GamePlaySoundManager::instance.Reset();
        GameSetting::instance.Reset();
    }

    SoundSource* Source(const char* name) { return engine.CreateObject(name)->CreateComponent<SoundSource>(); }

    MenuSoundManager* AddMenuSound() {
        auto* m = engine.CreateObject("MenuSound")->CreateComponent<MenuSoundManager>();
        // The source goes both into the manager and into the fixture's pointer, so tests can read
        // it without the manager. A second call to either Add function moves music and sfx on to
        // the newer sources.
        m->bgMusicAudioSource = music = Source("Music");
        m->sfxAudioSource = sfx = Source("Sfx");
        return m;
    }
    GamePlaySoundManager* AddGameplaySound() {
        auto* m = engine.CreateObject("GameSound")->CreateComponent<GamePlaySoundManager>();
        m->bgMusicAudioSource = music = Source("Music");
        m->sfxAudioSource = sfx = Source("Sfx");
        return m;
    }
    // The settings panel with both sliders bound to their change operations.
    GameSetting* AddSettings() {
        SceneObject* panel = engine.CreateObject("Settings");
        auto* s = panel->CreateComponent<GameSetting>();
        // Plain words serve as sprite names here; Marks turns them back into X and - to show which
        // button is marked.
        s->selected = "on";
        s->defaultSprite = "off";
        musicSlider = engine.CreateObject("MusicSlider", &panel->transform())->CreateComponent<Slider>();
        sfxSlider = engine.CreateObject("SfxSlider", &panel->transform())->CreateComponent<Slider>();
        // The operation is bound by its name as text, so renaming it in GameSetting still compiles
        // and only shows up when the slider moves.
        musicSlider->valueChanged.bindings.push_back({Ref<SceneObject>(panel), "", "ChangeMusicVolume", std::nullopt});
        sfxSlider->valueChanged.bindings.push_back({Ref<SceneObject>(panel), "", "ChangeSoundVolume", std::nullopt});
        s->musicSlider = musicSlider;
        s->soundSlider = sfxSlider;
        // A button's position is the stored value it stands for: sound button 0 is off and 1 is
        // on, graphics buttons 0 to 2 are the levels.
        for (int i = 0; i < 2; ++i) s->soundButtons.buttons.push_back(engine.CreateObject("Sound" + std::to_string(i))->CreateComponent<Image>());
        for (int i = 0; i < 3; ++i) s->graphicButtons.buttons.push_back(engine.CreateObject("Gfx" + std::to_string(i))->CreateComponent<Image>());
        return s;
    }
    // Gives one character per button in row order, so level 1 of three reads "-X-" and a row with
    // nothing marked reads "---".
    static std::string Marks(const SettingButtons& row) {
        std::string out;
        for (const auto& b : row.buttons) out += b->sprite == "on" ? "X" : "-";
        return out;
    }
    // The text has to match in full, so rewording a log message breaks the tests that look for it.
    bool Logged(LogLevel level, const std::string& text) {
        for (const auto& l : engine.log().Lines())
            if (l.level == level && l.text == text) return true;
        return false;
    }

    // Members are built in the order they are declared, and the scene is created from the engine,
    // so the engine must stay first.
    Engine engine;
    Scene& scene = engine.CreateScene("Menu", 1);
    DataManager* data = nullptr;
    SoundSource* music = nullptr;
    SoundSource* sfx = nullptr;
    Slider* musicSlider = nullptr;
    Slider* sfxSlider = nullptr;
};

TEST_F(SettingsTest, FreshInstallInTheMenu) {
    // 0.3 is neither the on value nor the off value, so finding 1.0 later proves that the switch
    // was applied at start.
    engine.device().listenerVolume = 0.3f;
    engine.store().SetInt("SelectedGraphics", 1);  // chosen at start-up
    AddMenuSound();
    GameSetting* s = AddSettings();
    engine.Frame(1.0 / 60);
    // No volume or switch has been stored, so these are the defaults: music 0.7, effects 1.0,
    // sound on.
    EXPECT_FLOAT_EQ(music->volume, 0.7f);
    EXPECT_FLOAT_EQ(sfx->volume, 1.0f);
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 1.0f);
    EXPECT_EQ(engine.device().qualityLevel, 1);
    EXPECT_EQ(Marks(s->graphicButtons), "-X-");
    EXPECT_EQ(Marks(s->soundButtons), "-X");
    EXPECT_FLOAT_EQ(musicSlider->GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(sfxSlider->GetValue(), 1.0f);
}

TEST_F(SettingsTest, VolumesFollowTheStoreAndStopWhenDisabled) {
    GamePlaySoundManager* m = AddGameplaySound();
    // This source exists before the first frame, yet the list below holds one entry: the manager
    // does not collect the scene's sources by itself.
    SoundSource* extra = Source("Engine");
    engine.Frame(1.0 / 60);
    ASSERT_EQ(m->allAudioSourceList.size(), 1u) << "refilled with the music source alone";
    m->allAudioSourceList.push_back(extra);
    // An empty entry must not stop the volume handler or crash it; the sources in the list still
    // follow.
    m->allAudioSourceList.push_back(nullptr);
    data->SetMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
    EXPECT_FLOAT_EQ(extra->volume, 0.25f);
    data->SetSFXVolume(0.5f);
    EXPECT_FLOAT_EQ(sfx->volume, 0.5f);
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
    // Disabling the manager takes its handler off the delegate, so the 0.9 below reaches the store
    // but the source stays at 0.25.
    m->SetEnabled(false);
    data->SetMusicVolume(0.9f);
    EXPECT_FLOAT_EQ(music->volume, 0.25f);
    EXPECT_TRUE(data->musicDelegate.Empty());
}

TEST_F(SettingsTest, SliderRulesForTheSwitch) {
    AddMenuSound();
    GameSetting* s = AddSettings();
    engine.Frame(1.0 / 60);

    // Effects go to 0.5 first so that one channel is still audible when music reaches 0. The
    // switch turns off only once both are at 0.
    sfxSlider->SetValue(0.5f);
    musicSlider->SetValue(0);
    EXPECT_EQ(data->SoundOnOff(), 1) << "music at 0 with effects at 0.5 leaves the switch on";
    sfxSlider->SetValue(0);
    EXPECT_EQ(data->SoundOnOff(), 0);
    EXPECT_EQ(Marks(s->soundButtons), "X-");
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 1.0f) << "the listener follows at the next volume change";

    // The new volume is stored first, and its handler applies the switch as it stands, which is 0,
    // so the listener drops only now.
    musicSlider->SetValue(0.05f);
    EXPECT_EQ(data->SoundOnOff(), 0) << "below 0.1 nothing changes";
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 0.0f) << "the volume handler applied the stored switch, off";
    // 0.1 itself already counts as loud enough. The volume handler runs while the switch is still
    // 0 and the switch flips afterwards, so the listener stays at 0 although the button shows on.
    musicSlider->SetValue(0.1f);
    EXPECT_EQ(data->SoundOnOff(), 1);
    EXPECT_EQ(Marks(s->soundButtons), "-X");
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 0.0f) << "stored before the switch flips";
}

TEST_F(SettingsTest, SoundOffAndOnButtons) {
    AddMenuSound();
    GameSetting* s = AddSettings();
    engine.Frame(1.0 / 60);
    // Unlike the sliders, the buttons bring the listener into line at once: off sets the switch,
    // both volumes and the listener to 0 in one call.
    s->SoundOff();
    EXPECT_EQ(data->SoundOnOff(), 0);
    EXPECT_FLOAT_EQ(data->MusicVolume(), 0);
    EXPECT_FLOAT_EQ(data->SFXVolume(), 0);
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 0);
    EXPECT_EQ(Marks(s->soundButtons), "X-");
    // Turning sound on brings back 0.7 and 1.0, the same volumes as a fresh install.
    s->SoundOn();
    EXPECT_EQ(data->SoundOnOff(), 1);
    EXPECT_FLOAT_EQ(data->MusicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(data->SFXVolume(), 1.0f);
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 1);
    EXPECT_FLOAT_EQ(music->volume, 0.7f);
    EXPECT_EQ(Marks(s->soundButtons), "-X");
}

TEST_F(SettingsTest, SwitchGraphicsAndBadStoredValues) {
    AddMenuSound();
    GameSetting* s = AddSettings();
    engine.Frame(1.0 / 60);
    s->SwitchGraphics(1);
    EXPECT_EQ(data->SelectedGraphics(), 1);
    EXPECT_EQ(engine.device().qualityLevel, 1);
    EXPECT_EQ(Marks(s->graphicButtons), "-X-");

    // A level no button stands for: stored as given, applied as the nearest level, nothing marked.
    s->SwitchGraphics(7);
    // The store keeps the 7, while the device gets 2, the highest of the levels 0 to 2.
    EXPECT_EQ(data->SelectedGraphics(), 7);
    EXPECT_EQ(engine.device().qualityLevel, 2);
    EXPECT_EQ(Marks(s->graphicButtons), "---");
    // 5 is outside the two sound buttons, so none is marked and an error names the value. The
    // listener treats it as on because it is not 0.
    data->SetSoundOnOff(5);
    s->SoundOnOffInGame();
    EXPECT_EQ(Marks(s->soundButtons), "--");
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 1) << "any non-zero switch is on";
    EXPECT_TRUE(Logged(LogLevel::Error, "GameSetting on /Settings: stored SoundOnOff 5 has no button to mark"));
}

TEST_F(SettingsTest, InTheGameplaySceneTheGameplayManagerAppliesTheSwitch) {
    AddGameplaySound();
    GameSetting* s = AddSettings();
    engine.Frame(1.0 / 60);
    // Clearing the log first makes sure that the message checked below comes from SoundOnOffInGame
    // and not from start-up.
    engine.log().Clear();
    data->SetSoundOnOff(0);
    s->SoundOnOffInGame();
    // There is no MenuSoundManager in this test. The panel logs that and the listener still goes
    // to 0; the odd spelling is part of the text being matched.
    EXPECT_TRUE(Logged(LogLevel::Debug, "WARRING: MISSING Instance"));
    EXPECT_FLOAT_EQ(engine.device().listenerVolume, 0);
}

TEST_F(SettingsTest, ClickSounds) {
    MenuSoundManager* menu = AddMenuSound();
    auto click = std::make_shared<SoundClip>();
    click->name = "click";
    menu->buttonClickAudioClip = click;
    engine.Frame(1.0 / 60);
    menu->PlaySfxButtonClick();
    EXPECT_EQ(sfx->oneShots, std::vector<std::string>{"click"});

    // From here on sfx is the gameplay manager's own source, so the menu's earlier click is not in
    // its list.
    GamePlaySoundManager* game = AddGameplaySound();
    auto gate = std::make_shared<SoundClip>();
    gate->name = "gate";
    game->CheckPointSound = gate;
    engine.Frame(1.0 / 60);
    game->PlayCheckPointSound();
    EXPECT_TRUE(sfx->oneShots.empty()) << "gameplay effects need the button click clip too";
    // The gate sound refused before is not kept for later: once the click clip is set, the list
    // holds just the two sounds asked for afterwards, in order.
    game->buttonClickAudioClip = click;
    game->PlayCheckPointSound();
    game->PlaySfxButtonClick();
    EXPECT_EQ(sfx->oneShots, (std::vector<std::string>{"gate", "click"}));
}

}  // namespace
