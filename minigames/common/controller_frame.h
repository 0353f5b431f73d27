#pragma once
// The frame that every mini-game's MiniGameController owns and forwards its shared operations to:
// the stored totals, the multiplier, the popup and the confetti, and what the games do alike with
// them (loading, the count-up, a play's fee, a claim's payment and end, the double request, the
// rewarded-ad hook). The controllers stay separate classes with no common base; each holds one frame member
// and binds its fields, under their own names, as the controller's:
//
//   static constexpr const MiniGameFrame::Currency* kTotals[] = {&MiniGameFrame::Gold, ...};
//   static constexpr MiniGameFrame::FrameSetup kFrame{kTotals, {MiniGameFrame::Clock::Game, false}};
//   MiniGameFrame::ControllerFrame frame{kFrame};
//   void GetPlayerProgress() { frame.GetPlayerProgress(*this); }
//   void DoubleReward() { frame.DoubleReward(engine(), [this] { ClaimReward(); }); }
//   static void Bind(tq::ClassBinder<MiniGameController>& b) {
//       MiniGameFrame::ControllerFrame::Bind(b, &MiniGameController::frame, kFrame);
//       ...
//   }
//
// The frame holds no pointer into itself or its controller, so a copy of the controller (a
// template copied) is a frame of its own.
#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

#include "engine/component.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "minigames/common/mini_game_currencies.h"
#include "minigames/common/mini_game_frame.h"

namespace MiniGameFrame {

// One game's frame: its currencies and its count-up. A constant of the game's controller.
struct FrameSetup {
    constexpr explicit FrameSetup(std::span<const Currency* const> currencies_, CountUpOptions countUp_ = {}, bool confetti_ = true)
        : currencies(currencies_), countUp(countUp_), confetti(confetti_) {}
    std::span<const Currency* const> currencies;  // in loading order: gold or coin first
    CountUpOptions countUp;
    bool confetti;  // the scene binds confetiEffect (every game but the slot machine)
};

class ControllerFrame {
public:
    explicit ControllerFrame(const FrameSetup& setup);

    // Fields the controller's scene binds as its own, beside the totals.
    int rewardMultiplier = 1;            // the next claim's factor; 2 after a double request
    tq::Ref<tq::SceneObject> popupPanel;  // the reward popup
    tq::Ref<tq::Particles> confetiEffect;

    Totals& totals() { return totals_; }
    // The stored total of one of the game's currencies.
    StoredTotal& operator[](const Currency& c);
    // The main currency's total (gold, or the slot machine's coin): the one a play's fee is paid from.
    StoredTotal& Main() { return totals_.front(); }

    // Whether the main total covers a play's cost; when it does not, the refusal's warning is
    // written and the play stops there, nothing charged.
    bool CanPay(tq::Engine& engine, int cost);
    // Charges a play's cost from the main total; the next count-up starts from the total before it.
    void Charge(int cost);
    // Shows the main total in its label as it stands, without a count-up.
    void ShowMain();

    // A claim's category (the game's RewardEnum) to its in-memory total, matched by the category's
    // name ("Gold" pays into totalGold); null for None and for a category the game keeps no total of.
    template <typename Enum>
        requires std::is_enum_v<Enum>
    int* TotalOf(Enum category) {
        using tq::EnumNamesOf;  // the enumeration's own overload is found next to it
        return TotalNamed(EnumName(EnumNamesOf(static_cast<Enum*>(nullptr)), static_cast<int>(category)));
    }

    // GetPlayerProgress: loads the totals, then stores them and starts the count-up.
    void GetPlayerProgress(tq::Component& owner);
    // The start of the count-up routine (UpdateRewardAmount and its namesakes): the totals stored
    // at once, then animated on `owner`.
    void UpdateTotals(tq::Component& owner);

    // A claim's payment: amount x rewardMultiplier into the category's total; false, with nothing
    // paid, when the category has no total.
    template <typename Enum>
        requires std::is_enum_v<Enum>
    bool Pay(Enum category, int amount) {
        return PayReward(TotalOf(category), amount, rewardMultiplier);
    }
    void Pay(const Currency& currency, int amount) { PayReward(&(*this)[currency].total, amount, rewardMultiplier); }
    // The end of every claim: the multiplier back to 1, the confetti played (given the won entry's
    // picture first, when there is one), the totals stored and counting up.
    void FinishClaim(tq::Component& owner, const std::string* confettiPicture = nullptr);
    // DoubleReward: the multiplier set to 2 and logged, then the game's claim.
    template <typename Claim>
    void DoubleReward(tq::Engine& engine, Claim claim) {
        rewardMultiplier = 2;
        LogMultiplier(engine, rewardMultiplier);
        claim();
    }
    // CallRewardedAd: the hook's warning, and nothing else.
    static void CallRewardedAd(tq::Engine& engine) { LogRewardedAdHook(engine); }

    // Binds the frame's fields on the controller T under the names its scene uses: every key, then
    // every total, every previous value and every label (each group in loading order), then
    // rewardMultiplier, popupPanel and, for a game with confetti, confetiEffect.
    template <typename T>
    static void Bind(tq::ClassBinder<T>& b, ControllerFrame T::*frame, const FrameSetup& setup) {
        BindEach(b, frame, setup, &Currency::keyField, &StoredTotal::key);
        BindEach(b, frame, setup, &Currency::totalField, &StoredTotal::total);
        BindEach(b, frame, setup, &Currency::previousField, &StoredTotal::previous);
        BindEach(b, frame, setup, &Currency::labelField, &StoredTotal::label);
        BindOwn(b, frame, "rewardMultiplier", &ControllerFrame::rewardMultiplier);
        BindOwn(b, frame, "popupPanel", &ControllerFrame::popupPanel);
        if (setup.confetti) BindOwn(b, frame, "confetiEffect", &ControllerFrame::confetiEffect);
    }

private:
    int* TotalNamed(const std::string& category);

    template <typename T, typename F>
    static void BindEach(tq::ClassBinder<T>& b, ControllerFrame T::*frame, const FrameSetup& setup, const char* Currency::*name,
                         F StoredTotal::*member) {
        for (std::size_t i = 0; i < setup.currencies.size(); ++i)
            b.template FieldAt<F>(setup.currencies[i]->*name, [frame, member, i](T& o) -> F& { return (o.*frame).totals_[i].*member; });
    }
    template <typename T, typename F>
    static void BindOwn(tq::ClassBinder<T>& b, ControllerFrame T::*frame, const char* name, F ControllerFrame::*member) {
        b.template FieldAt<F>(name, [frame, member](T& o) -> F& { return (o.*frame).*member; });
    }

    const FrameSetup* setup_;
    Totals totals_;
};

}  // namespace MiniGameFrame
