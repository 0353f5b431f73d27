#pragma once
// The settings panel: music and effects sliders, the sound off/on buttons and one button per
// graphics level. It stores the settings in the data store and applies the graphics level.
//
// The sliders' value-change events are bound in the scene to ChangeMusicVolume and
// ChangeSoundVolume; the engine's sliders notify only when their value changes, so setting a slider
// to the value it already shows stores nothing.
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

// A row of buttons of which one is marked: the marked one shows `selected`, the others `defaultSprite`.
struct SettingButtons {
    TQ_TYPE_NAME("SettingButtons")
    std::vector<tq::Ref<tq::Image>> buttons;
    static void Bind(tq::ClassBinder<SettingButtons>& b) { b.Field("buttons", &SettingButtons::buttons); }
};

class GameSetting : public tq::Component {
public:
    TQ_TYPE_NAME("GameSetting")

    static constexpr float kMinAudible = 0.1f;  // a volume from here turns the sound switch on
    static constexpr float kDefaultMusic = 0.7f;
    static constexpr float kDefaultSfx = 1.0f;

    static tq::Ref<GameSetting> instance;
    // The slot; when it is empty, logs the error "WARRING: MISSING Instance", searches the loaded
    // scenes and fills it.
    static GameSetting* GetInstance();

    tq::Ref<tq::Slider> soundSlider;  // effects volume, optional
    tq::Ref<tq::Slider> musicSlider;  // music volume, optional
    SettingButtons soundButtons;      // 0 the sound-off button, 1 the sound-on button
    SettingButtons graphicButtons;    // one per graphics level
    std::string selected;             // sprite of the marked button
    std::string defaultSprite;        // sprite of the others
    tq::Ref<DataManager> dataManager;  // taken at the first frame

    void OnCreate() override;
    void OnFirstFrame() override;

    void SwitchGraphics(int n);
    void ResetButtonState();
    void SoundOnOffInGame();
    void SoundOn();
    void SoundOff();
    void ChangeMusicVolume();
    void ChangeSoundVolume();

    static void Bind(tq::ClassBinder<GameSetting>& b) {
        b.OnePerObject();
        b.Field("soundSlider", &GameSetting::soundSlider);
        b.Field("musicSlider", &GameSetting::musicSlider);
        b.Field("soundButtons", &GameSetting::soundButtons);
        b.Field("graphicButtons", &GameSetting::graphicButtons);
        b.Field("selected", &GameSetting::selected);
        b.Field("defaultSprite", &GameSetting::defaultSprite);
        b.Field("dataManager", &GameSetting::dataManager);
        b.Operation("SwitchGraphics", &GameSetting::SwitchGraphics);
        b.Operation("ResetButtonState", &GameSetting::ResetButtonState);
        b.Operation("SoundOnOffInGame", &GameSetting::SoundOnOffInGame);
        b.Operation("SoundOn", &GameSetting::SoundOn);
        b.Operation("SoundOff", &GameSetting::SoundOff);
        b.Operation("ChangeMusicVolume", &GameSetting::ChangeMusicVolume);
        b.Operation("ChangeSoundVolume", &GameSetting::ChangeSoundVolume);
    }

private:
    DataManager* Data();
    // Every button of the row unmarked, then button `index` marked (when the row has it).
    void Mark(SettingButtons& row, int index, const char* what);
    // The switch re-derived after a volume change: both volumes 0 -> off; `changed` audible -> on.
    void RederiveSwitch(float changed);
};
