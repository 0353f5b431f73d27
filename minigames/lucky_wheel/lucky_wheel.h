#pragma once
// The lucky wheel: a 2D prize wheel with a ring of blinking lights, a pointer, a spin button and a
// result panel. A free spin turns the wheel on an easing curve; the slice that stops under the
// pointer (found by 2D trigger contact) pays coins, one more free spin, a gift box that draws
// another slice, or nothing. A result can be multiplied; one free spin is granted each hour by the
// TimerForSpin (timer_for_spin.h). Free spins and the timer are stored; the coin balance is held in
// memory and stored under GameCurrencyPlayerPref at pause, quit, and whenever the wheel is disabled
// or destroyed (so the winnings survive the menu scene being replaced). From a spin request until
// that spin's prize is paid, and from the opening of a gift box until the gift's prize is paid, the
// spin button stays off, whatever grants a spin meanwhile, and a request from code starts nothing
// and spends nothing. A gift box merely offered leaves the button on: spinning forgoes the gift.
//
// Components: FortuneWheelConfig (tuning, one per scene), FortuneWheel (the controller), WheelPart
// (one slice; its trigger area meets the pointer), DotForSound (a rim peg that ticks when it hits the
// pointer), DotLight (one rim light), SetSortOrder (a sprite's draw order).
#include <array>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/curve.h"
#include "engine/physics2d.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace Quilmora {

class TimerForSpin;
class WheelPart;
class DotLight;

class FortuneWheelConfig : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.FortuneWheelConfig")

    static tq::Ref<FortuneWheelConfig> Instance;
    static FortuneWheelConfig* GetInstance();  // the slot, or a scene search when it is empty

    std::vector<int> prizes = std::vector<int>(8, 0);  // coins per slice; 0 marks a special slice
    tq::SoundClipRef tingSound;
    int speedMultiplier = 3;  // full turns added to a spin; drawn 3 or 4 at the first frame
    int duration = 8;         // spin seconds; drawn 8, 9 or 10 at the first frame
    bool timedTurn = false;
    std::vector<std::string> illuminatiDots;  // [0] light off, [1] light on
    tq::EasingCurve animationCurve;

    void OnCreate() override;
    void OnFirstFrame() override;
    // "{0:n0}": group separators, no decimals.
    static std::string GetValueFormated(int value);

    static void Bind(tq::ClassBinder<FortuneWheelConfig>& b) {
        b.OnePerObject();
        b.Field("prizes", &FortuneWheelConfig::prizes);
        b.Field("tingSound", &FortuneWheelConfig::tingSound);
        b.Field("speedMultiplier", &FortuneWheelConfig::speedMultiplier);
        b.Field("duration", &FortuneWheelConfig::duration);
        b.Field("timedTurn", &FortuneWheelConfig::timedTurn);
        b.Field("illuminatiDots", &FortuneWheelConfig::illuminatiDots);
        b.Field("animationCurve", &FortuneWheelConfig::animationCurve);
    }
};

class FortuneWheel : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.FortuneWheel")

    static constexpr int kSoundSources = 5;
    static constexpr int kOutcomes = 12;  // the draw of a spin, whatever the slice count

    std::vector<tq::Ref<tq::SceneObject>> ObjectsToTurnOffOnSpin;
    tq::Ref<tq::Button> spinButton;
    tq::Ref<tq::Text> coinsText, selectedText, PriceText;
    tq::Ref<tq::SceneObject> VideoIcon;
    tq::Ref<TimerForSpin> timer4Spin;
    std::string GameCurrencyPlayerPref = "COINS_COUNT";
    tq::Ref<tq::SceneObject> wheelToRotate, wheelPartsParent, lightsParent;
    tq::Ref<tq::Image> PlatformRewardHolder, PanelPrizeHolder;
    tq::Ref<tq::SceneObject> FinishPanel;
    tq::Ref<tq::SceneObject> RewardMultiplyBtn, OpenGiftBtn, CollectBtn, TryAgainBtn, ConfettiObj;
    tq::Ref<tq::Text> PanelPrizeText, PanelStatmentText;
    std::vector<std::string> PrizesSprites;
    int _selectReward = 0;
    int _coins = 0;
    int cost = 300;
    int count = 0;
    std::vector<tq::Ref<tq::SoundSource>> audSource;
    std::vector<tq::Ref<WheelPart>> wheelParts;
    std::vector<tq::Ref<DotLight>> lightObjs;
    std::vector<std::string> dots;
    bool spinning = false;
    float anglePerReward = 0, anglePerLight = 0;

    // A prize is on its way: the wheel turns or waits to pay, or a gift box is being opened. The
    // spin button stays off and a further request starts nothing and spends nothing.
    bool SpinInProgress() const { return spinning || giftOpening_; }

    int SelectedReward() const { return _selectReward; }
    void SetSelectedReward(int index);  // held to the slices there are
    int Coins() const { return _coins; }
    void SetCoins(int value);  // also writes coinsText

    void OnCreate() override;
    void OnEnabled() override;
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

    void SpinBtnPressed();
    void onClickSpinNow();
    void StartSpin();
    void ClosePanel();
    void WatchVideoToMultiplyReward();
    void WatchVideoToOpenReward();
    void GivePrize();
    void ShowHideParticles();  // GivePrize 0.5 s later
    void HitStart(std::string sprite);  // plays the tick (animation events pass a sprite)
    void PlayTick();
    void WriteFreeSpinLabel();

    tq::Routine RotateWheel(float time, float target);
    tq::Routine OpenPanel(int n);
    tq::Routine IncrementCounter(tq::Ref<tq::Text> text, int target, float seconds, int start);
    tq::Routine PlayAnimationWhenStationary(std::string a, std::string b);
    tq::Routine LightAnimDuringSpinning(int i);

    // The texts of a slice's result: the prize line and the statement.
    std::string ResultText(int n) const;
    std::string StatementText(int n) const;
    // Entry n of the prize table; 0 past its end.
    int PrizeOf(int n) const;
    // The free-spin label for a count: "Watch Video" at 0 or less, else "N Free Spins Left".
    static std::string FreeSpinLabel(int spins);
    static int FreeSpins();
    static void SetFreeSpins(int spins);

    static void Bind(tq::ClassBinder<FortuneWheel>& b);

private:
    FortuneWheelConfig* Config() const;
    void SwitchToIdleLights();
    void SwitchToSpinningLights();
    void AllLightsOff();
    void SetLight(int i, bool on);
    void StoreCoins();
    bool created_ = false;             // OnCreate ran: the balance in memory is the player's
    bool giftOffered_ = false;         // the gift slice came up: its box is offered, not opened yet
    bool giftOpening_ = false;         // the gift box is being opened: its prize is still to come
    std::array<double, kSoundSources> busyUntil_{};  // when each source's tick has played out (real time)
};

class WheelPart : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.WheelPart")
    tq::Ref<tq::SpriteVisual> spRend;
    tq::Ref<tq::Text> valueText;
    std::vector<tq::Ref<tq::SceneObject>> pointCollider;  // its pegs
    int index = 0;

    void OnFirstFrame() override;
    void OnTouchBegin2D(tq::Shape2D& other) override;

    static void Bind(tq::ClassBinder<WheelPart>& b) {
        b.Field("spRend", &WheelPart::spRend);
        b.Field("valueText", &WheelPart::valueText);
        b.Field("pointCollider", &WheelPart::pointCollider);
        b.Field("index", &WheelPart::index);
    }
};

class DotForSound : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.DotForSound")
    void OnHitBegin2D(tq::Hit2D& c) override;
    static void Bind(tq::ClassBinder<DotForSound>&) {}
};

class DotLight : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.DotLight")
    tq::Ref<tq::SpriteVisual> spRend;  // its own renderer when not set

    void OnCreate() override;
    void SetSprite(const std::string& sprite);
    std::string Sprite() const;

    static void Bind(tq::ClassBinder<DotLight>& b) {
        b.Field("spRend", &DotLight::spRend);
        b.Property("sprite", &DotLight::Sprite);
    }
};

class SetSortOrder : public tq::Component {
public:
    TQ_TYPE_NAME("Quilmora.SetSortOrder")
    int layerID = 0;
    void OnFirstFrame() override;
    static void Bind(tq::ClassBinder<SetSortOrder>& b) { b.Field("layerID", &SetSortOrder::layerID); }
};

}  // namespace Quilmora
