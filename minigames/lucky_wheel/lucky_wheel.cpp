/*
 * Runs a wheel of fortune: a spin costs one stored free spin, turns the wheel to a random angle,
 * and pays the slice that last touched the pointer into a coin balance. Control goes from
 * onClickSpinNow through StartSpin and RotateWheel to a delayed GivePrize, which stores the
 * winnings and opens the result panel; its buttons can multiply the prize or open a gift, which
 * passes through GivePrize again. The slices and pegs are separate components that report touches
 * back to the wheel. Light changes stop every routine of the wheel, so they must come before a new
 * routine is started.
 */
#include "minigames/lucky_wheel/lucky_wheel.h"

#include <algorithm>

#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/save_transaction.h"
#include "minigames/common/mini_game_frame.h"
#include "minigames/lucky_wheel/timer_for_spin.h"

namespace Quilmora {

TQ_REGISTER(FortuneWheelConfig);
TQ_REGISTER(FortuneWheel);
TQ_REGISTER(WheelPart);
TQ_REGISTER(DotForSound);
TQ_REGISTER(DotLight);
TQ_REGISTER(SetSortOrder);

namespace {
constexpr const char* kFreeSpinsKey = "TotalFreeSpins";
constexpr const char* kCongrats = "Congrats! You have won ";
// Paid for slice 3 when its entry in prizes is 0. ResultText, GivePrize, OpenPanel and the
// multiplier all use this constant, so the text and the payment change together.
constexpr int kBigPrize = 2000;  // slice 3

// Scene references may be left unassigned; an empty one is skipped.
void Show(const tq::Ref<tq::SceneObject>& o, bool on) {
    if (o) o->SetActiveFlag(on);
}
}  // namespace

// ------------------------------------------------------------------ config

tq::Ref<FortuneWheelConfig> FortuneWheelConfig::Instance;

FortuneWheelConfig* FortuneWheelConfig::GetInstance() { return MiniGameFrame::InstanceOf(Instance); }

void FortuneWheelConfig::OnCreate() { MiniGameFrame::TakeInstanceSlot(Instance, this); }

void FortuneWheelConfig::OnFirstFrame() {
    // Drawn once here, not per spin: StartSpin reads the same number of turns and seconds each
    // time.
    speedMultiplier = engine().random().Range(3, 5);
    duration = engine().random().Range(8, 11);
}

std::string FortuneWheelConfig::GetValueFormated(int value) { return MiniGameFrame::FormatGrouped(value); }

// ------------------------------------------------------------------ wheel

FortuneWheelConfig* FortuneWheel::Config() const { return FortuneWheelConfig::GetInstance(); }

// A missing key reads as 0, but OnCreate writes a first count before it asks, so a new player does
// not start with none.
int FortuneWheel::FreeSpins() {
    const int spins = tq::Engine::Current().saves().GetInt(kFreeSpinsKey, 0);
    if (spins >= 0) return spins;
    // Spending stops at 0: a negative count was never written by the wheel. It reads as none left
    // until the next spin granted or won writes a count of its own.
    tq::Engine::Current().log().Error(std::string("FortuneWheel: the stored \"") + kFreeSpinsKey + "\" " + std::to_string(spins) +
                                      " is negative; counted as 0 free spins");
    return 0;
}
void FortuneWheel::SetFreeSpins(int spins) { tq::Engine::Current().saves().SetInt(kFreeSpinsKey, spins); }

// Gives "Watch Video" for 0 and "3 Free Spins Left" for 3.
std::string FortuneWheel::FreeSpinLabel(int spins) { return spins <= 0 ? "Watch Video" : std::to_string(spins) + " Free Spins Left"; }

void FortuneWheel::WriteFreeSpinLabel() {
    if (PriceText) PriceText->SetText(FreeSpinLabel(FreeSpins()));
}

void FortuneWheel::SetCoins(int value) {
    // Changes the balance in memory and its label; the stored value follows when StoreCoins runs.
    _coins = value;
    if (coinsText) coinsText->SetText(FortuneWheelConfig::GetValueFormated(_coins));
}

void FortuneWheel::SetSelectedReward(int index) {
    // Before OnCreate has collected the slices the config's prize count stands in, and with
    // neither the selection is 0. With eight slices, 9 becomes 7 and -1 becomes 0.
    const int slices = !wheelParts.empty() ? static_cast<int>(wheelParts.size()) : (Config() ? static_cast<int>(Config()->prizes.size()) : 0);
    _selectReward = slices <= 0 ? 0 : std::clamp(index, 0, slices - 1);
}

int FortuneWheel::PrizeOf(int n) const {
    const FortuneWheelConfig* c = Config();
    const int* p = c != nullptr ? MiniGameFrame::EntryAt(c->prizes, n) : nullptr;
    // 0 means that the slice has no coin prize of its own, and also covers an absent config or
    // entry; GivePrize then goes by the slice number.
    return p != nullptr ? *p : 0;
}

std::string FortuneWheel::ResultText(int n) const {
    switch (n) {
        case 1:
        case 5: return "FREE SPIN";
        case 3: return FortuneWheelConfig::GetValueFormated(kBigPrize);
        case 7: return "DUCK";
        default: return FortuneWheelConfig::GetValueFormated(PrizeOf(n));
    }
}

std::string FortuneWheel::StatementText(int n) const { return n == 7 ? " :( Better luck next time" : kCongrats; }

void FortuneWheel::OnCreate() {
    // Tested by key, not by value, so a player who has spent down to 0 is not given ten more at
    // the next start.
    if (!engine().saves().HasKey(kFreeSpinsKey)) SetFreeSpins(10);
    // Sized to two whatever the config holds, because SetLight and the idle animation index 0
    // (off) and 1 (on) without checking.
    dots.assign(2, std::string());
    if (const FortuneWheelConfig* c = Config())
        for (std::size_t i = 0; i < 2 && i < c->illuminatiDots.size(); ++i) dots[i] = c->illuminatiDots[i];
    // GameCurrencyPlayerPref holds the storage key, and cost is the opening balance used when
    // nothing is stored under it.
    SetCoins(engine().saves().GetInt(GameCurrencyPlayerPref, cost));
    created_ = true;
    if (timer4Spin) {
        // The timer gets its wheel before it is activated, so that it already has one when its own
        // start-up code runs.
        timer4Spin->SetWheel(this);
        timer4Spin->object().SetActiveFlag(true);
    }
    if (FreeSpins() <= 0) Show(VideoIcon, true);

    // The buttons keep this callback, so it holds a reference it can test instead of a bare
    // pointer to the wheel.
    tq::Ref<FortuneWheel> self(this);
    auto press = [self]() {
        if (self) self->SpinBtnPressed();
    };
    if (spinButton) spinButton->onClick.Connect(press);
    if (TryAgainBtn)
        if (auto* b = TryAgainBtn->ComponentOn<tq::Button>()) b->onClick.Connect(press);
    if (spinButton) spinButton->SetInteractable(true);
    spinning = false;

    const FortuneWheelConfig* c = Config();
    const int sliceCount = c != nullptr ? static_cast<int>(c->prizes.size()) : 0;
    // Integer division, giving whole degrees: 8 slices give 45. A count that does not divide 360
    // loses the fraction.
    anglePerReward = sliceCount > 0 ? static_cast<float>(360 / sliceCount) : 0.0f;
    wheelParts.clear();
    if (wheelPartsParent)
        for (const auto& ch : wheelPartsParent->children())
            if (auto* part = ch->ComponentOn<WheelPart>()) wheelParts.emplace_back(part);
    // Slice i is turned back by i steps, so turning the wheel forward by i steps brings it to
    // where slice 0 began: slice 3 sits at -135 degrees, and a wheel at 135 cancels that.
    // StartSpin builds its target on this.
    for (std::size_t i = 0; i < wheelParts.size(); ++i)
        wheelParts[i]->transform().SetLocalRotationAngles(tq::Vec3(0, 0, -static_cast<float>(i) * anglePerReward));

    lightObjs.clear();
    if (lightsParent)
        for (const auto& ch : lightsParent->children())
            if (auto* light = ch->ComponentOn<DotLight>()) lightObjs.emplace_back(light);
    const int lights = static_cast<int>(lightObjs.size());
    anglePerLight = lights > 0 ? static_cast<float>(360 / lights) : 0.0f;
    // Hides the first three lights and the last. The range check covers short rings: with no
    // lights, the index lights - 1 is -1 and is skipped.
    for (int i : {0, 1, 2, lights - 1})
        if (i >= 0 && i < lights) lightObjs[static_cast<std::size_t>(i)]->object().SetActiveFlag(false);
    for (int i = 0; i < lights; ++i)
        lightObjs[static_cast<std::size_t>(i)]->transform().SetLocalRotationAngles(tq::Vec3(0, 0, -static_cast<float>(i) * anglePerLight));

    audSource.clear();
    for (int i = 0; i < kSoundSources; ++i) {
        // Several sources let quick ticks overlap instead of cutting each other off; PlayTick
        // picks a free one.
        auto* s = object().CreateComponent<tq::SoundSource>();
        s->playOnCreate = false;
        s->loop = false;
        s->Stop();
        audSource.emplace_back(s);
    }
    busyUntil_.fill(0);

    // Comes after the lights and dots are ready, since it sets the sprites at once and starts the
    // idle animation.
    SwitchToIdleLights();
    ClosePanel();
}

// A gift whose panel was closed before its button came up (the panel hidden while it opened) is
// offered again when the wheel is back on show.
void FortuneWheel::OnEnabled() {
    // A pending GivePrize will open its own panel, and an active gift button needs no second
    // offer, so both cases are left alone.
    if (giftOffered_ && !IsCallPending("GivePrize") && !(OpenGiftBtn && OpenGiftBtn->activeOwn())) StartRoutine(OpenPanel(5));
}

void FortuneWheel::OnFirstFrame() {
    WriteFreeSpinLabel();
    Show(CollectBtn, false);
    Show(TryAgainBtn, false);
    Show(OpenGiftBtn, false);
}

// The balance is stored when a prize is paid, and again whenever the wheel goes away (pause, quit,
// and leaving the menu for a level, which unloads the wheel with its scene).
void FortuneWheel::StoreCoins() {
    // Until OnCreate has loaded the balance, _coins is not the player's; storing it when the
    // object is disabled early would overwrite the real one.
    if (!created_) return;
    engine().saves().SetInt(GameCurrencyPlayerPref, _coins);
    engine().saves().Save();
}

void FortuneWheel::OnDisabled() { StoreCoins(); }
void FortuneWheel::OnDestroyed() { StoreCoins(); }
void FortuneWheel::OnAppPause(bool paused) {
    if (paused) StoreCoins();
}
void FortuneWheel::OnAppQuit() { StoreCoins(); }

void FortuneWheel::SpinBtnPressed() {
    // With no spins left a press does nothing here, whereas onClickSpinNow called directly at 0
    // starts a spin without a charge.
    if (FreeSpins() > 0) onClickSpinNow();
}

void FortuneWheel::onClickSpinNow() {
    // Checked before anything is charged or closed, so a refused call costs no spin and leaves the
    // open panel alone.
    if (SpinInProgress() || !object().activeInTree()) {
        engine().log().Info("FortuneWheel: a spin is still to be paid, or the wheel is not on show; no spin started");
        return;
    }
    // Clears the last result and forgoes an unopened gift before the new spin begins.
    ClosePanel();
    if (FreeSpins() > 0) {
        // A spin whose charge was not stored does not turn, so it pays no prize.
        if (const tq::WriteStatus charged = engine().store().SetInt(kFreeSpinsKey, FreeSpins() - 1); !charged) {
            // Leaves before the label, the button or the wheel has changed, so the player can
            // simply press again.
            engine().store().Report(charged);
            engine().log().Error("FortuneWheel: the spin's charge was not stored; the wheel does not turn");
            return;
        }
        TimerForSpin::isSpinActivated = false;
        WriteFreeSpinLabel();
        if (FreeSpins() == 0) Show(VideoIcon, true);
    } else {
        TimerForSpin::isSpinActivated = false;
    }
    // Stays off until GivePrize turns it on again.
    if (spinButton) spinButton->SetInteractable(false);
    StartSpin();
}

void FortuneWheel::StartSpin() {
    if (spinning) return;
    const int a = engine().random().Range(0, kOutcomes);
    // Must precede the StartRoutine below: it stops all routines and would kill the rotation.
    SwitchToSpinningLights();
    const FortuneWheelConfig* c = Config();
    const int turns = c != nullptr ? c->speedMultiplier : 3;
    const float seconds = static_cast<float>(c != nullptr ? c->duration : 8);
    // An absolute wheel angle, not an amount to add: outcome 3 at 45 degrees per slice with 4
    // turns gives 135 + 1440 = 1575. The outcome itself is not passed on; the prize comes from the
    // slice touches reported during the turn.
    StartRoutine(RotateWheel(seconds, anglePerReward * static_cast<float>(a) + static_cast<float>(turns) * 360.0f));
    for (const auto& o : ObjectsToTurnOffOnSpin) Show(o, false);
}

tq::Routine FortuneWheel::RotateWheel(float time, float target) {
    spinning = true;
    tq::Transform* wheel = wheelToRotate ? &wheelToRotate->transform() : nullptr;
    const float start = wheel != nullptr ? wheel->localRotationAngles().z : 0.0f;
    // Subtracting the present angle makes the wheel end on the target wherever the last spin left
    // it: from 135 to 1575 it travels 1440 degrees, so errors do not build up over spins.
    const float turn = target - start;
    const FortuneWheelConfig* c = Config();
    const tq::EasingCurve curve = c != nullptr ? c->animationCurve : tq::EasingCurve{};
    float elapsed = 0;
    // A time of 0 skips the loop, and with it the division by time, and goes straight to the final
    // angle.
    while (elapsed < time) {
        if (wheelToRotate) wheelToRotate->transform().SetLocalRotationAngles(tq::Vec3(0, 0, start + turn * curve.Evaluate(elapsed / time)));
        co_await tq::NextFrame();
        elapsed += engine().time().FrameTime();
    }
    // The last frame rarely falls exactly on the end time, so the final angle is set outright.
    if (wheelToRotate) wheelToRotate->transform().SetLocalRotationAngles(tq::Vec3(0, 0, start + turn));
    ShowHideParticles();
    // Moves the label, not the balance. GivePrize comes 0.5 s later, stops this 1.5 s count with
    // the other routines and, for a coin prize, writes the paid total through SetCoins.
    StartRoutine(IncrementCounter(coinsText, NumberText::SaturatingAdd(_coins, PrizeOf(_selectReward)), 1.5f, _coins));
}

// Despite its name this just schedules the payment.
void FortuneWheel::ShowHideParticles() { CallLater("GivePrize", 0.5f); }

void FortuneWheel::GivePrize() {
    const int n = _selectReward;
    if (PanelPrizeText) PanelPrizeText->SetText(ResultText(n));
    if (PanelStatmentText) PanelStatmentText->SetText(StatementText(n));
    for (const auto& o : ObjectsToTurnOffOnSpin) Show(o, true);
    // Stops all routines, including the coin label's count, so it has to run before OpenPanel is
    // started at the end.
    SwitchToIdleLights();
    spinning = false;
    giftOpening_ = false;
    giftOffered_ = n == 5;  // the panel offers slice 5 as a gift box, whatever it pays
    const int p = PrizeOf(n);
    {
        // What the spin pays is stored when it pays, the balance with the prize in one commit, so
        // that no kill or crash between the spin and leaving the wheel loses a win.
        const tq::SaveTransaction paid(engine().SharedStore());
        // A non-zero entry in prizes wins over the slice number. Slice 1 gives its free spin and
        // slice 3 its big prize when their entries are 0; any other slice with 0 pays nothing.
        if (p != 0) {
            SetCoins(NumberText::SaturatingAdd(_coins, p));
        } else if (n == 1) {
            SetFreeSpins(NumberText::SaturatingAdd(FreeSpins(), 1));
            WriteFreeSpinLabel();
        } else if (n == 3) {
            SetCoins(NumberText::SaturatingAdd(_coins, kBigPrize));
        }
        // Inside the block, so the balance belongs to the transaction, which ends at the closing
        // brace before the panel work begins.
        StoreCoins();
    }
    if (FreeSpins() <= 0) Show(VideoIcon, true);
    if (spinButton) spinButton->SetInteractable(true);
    StartRoutine(OpenPanel(n));
}

tq::Routine FortuneWheel::OpenPanel(int n) {
    // Undoes WatchVideoToOpenReward, which hides this first child while a gift is being opened.
    if (FinishPanel && FinishPanel->transform().childCount() > 0) FinishPanel->transform().GetChild(0).object().SetActiveFlag(true);
    const std::string* picture = MiniGameFrame::EntryAt(PrizesSprites, n);
    for (const auto& holder : {PlatformRewardHolder, PanelPrizeHolder}) {
        if (!holder) continue;
        holder->object().SetActiveFlag(true);
        // A slice without a picture clears the holder, so the previous prize's picture does not
        // remain.
        holder->sprite = picture != nullptr ? *picture : std::string();
        holder->SizeToPicture();
    }
    if (n != 0 && n != 7) Show(ConfettiObj, true);
    co_await tq::WaitForSeconds(0.5);
    Show(FinishPanel, true);
    co_await tq::WaitForSeconds(0.25);
    // Slice 5 has yet to be opened and slice 7 is the losing one, so neither can be multiplied. A
    // gift gets the button when it comes back here as the slice drawn for it.
    if (n != 5 && n != 7) Show(RewardMultiplyBtn, true);
    if (n == 7) Show(TryAgainBtn, true);
    else if (n == 5) Show(OpenGiftBtn, true);
    else Show(CollectBtn, true);
    // Replaces the finished text from GivePrize with a count from 0 to 2000.
    if (n == 3) StartRoutine(IncrementCounter(PanelPrizeText, kBigPrize, 1.5f, 0));
}

void FortuneWheel::WatchVideoToMultiplyReward() {
    const int n = _selectReward;
    const tq::SaveTransaction paid(engine().SharedStore());  // the multiplied prize is stored with the balance, as a spin's
    if (n == 3) {
        // GivePrize has already paid the first 2000, so four more shares, 8000, bring the win to
        // the 10000 where the counter ends.
        SetCoins(NumberText::SaturatingAdd(_coins, 4 * kBigPrize));
        StartRoutine(IncrementCounter(PanelPrizeText, 5 * kBigPrize, 1, kBigPrize));
    } else if (n == 1) {
        // Read before the new count is written, so the counter runs over the player's whole stock:
        // with 3 spins left it goes from 3 to 8.
        const int spins = FreeSpins();
        StartRoutine(IncrementCounter(PanelPrizeText, NumberText::SaturatingAdd(spins, 5), 1, spins));
        SetFreeSpins(NumberText::SaturatingAdd(spins, 5));
    } else {
        const int p = PrizeOf(n);
        const int five = NumberText::SaturatingMul(p, 5);
        StartRoutine(IncrementCounter(PanelPrizeText, five, 1, p));
        SetCoins(NumberText::SaturatingAdd(_coins, five));
    }
    StoreCoins();
    Show(ConfettiObj, false);
    // Hidden at once, so that one result is not multiplied twice.
    Show(RewardMultiplyBtn, false);
    Show(OpenGiftBtn, false);
    // Leaves time for the one-second count above to finish before the panel goes.
    CallLater("ClosePanel", 2);
}

void FortuneWheel::WatchVideoToOpenReward() {
    // From the opening until the gift's prize is paid a spin would cut the gift off: the spin
    // button waits.
    giftOffered_ = false;
    giftOpening_ = true;
    if (spinButton) spinButton->SetInteractable(false);
    // The wheel does not turn for a gift: the draw takes the place of a landed slice and GivePrize
    // pays it as one. It can be 5 again, which offers another gift, or 7, which pays nothing.
    _selectReward = engine().random().Range(0, 8);
    Show(RewardMultiplyBtn, false);
    Show(ConfettiObj, false);
    Show(OpenGiftBtn, false);
    if (FinishPanel && FinishPanel->transform().childCount() > 0) FinishPanel->transform().GetChild(0).object().SetActiveFlag(false);
    CallLater("GivePrize", 1);
}

void FortuneWheel::ClosePanel() {
    giftOffered_ = false;  // a gift not opened by now is forgone
    // The selection returns to slice 0 until another slice reports a touch, so code that needs the
    // result must read it before closing.
    SetSelectedReward(0);
    WriteFreeSpinLabel();
    Show(CollectBtn, false);
    Show(TryAgainBtn, false);
    Show(OpenGiftBtn, false);
    Show(FinishPanel, false);
}

tq::Routine FortuneWheel::IncrementCounter(tq::Ref<tq::Text> text, int target, float seconds, int start) {
    if (text) text->SetText(std::to_string(start));
    float t = 0;
    for (;;) {
        co_await tq::NextFrame();
        t += engine().time().FrameTime();
        // The label may have gone during the wait, so it is tested again on each frame before use.
        if (!text) co_return;
        if (t >= seconds) {
            text->SetText(FortuneWheelConfig::GetValueFormated(target));
            co_return;
        }
        const double share = seconds > 0 ? std::min(static_cast<double>(t) / seconds, 1.0) : 1.0;
        // Computed in double because target - start could overflow an int. From 0 to 2000 over 1.5
        // s, the label shows 1000 at 0.75 s.
        text->SetText(FortuneWheelConfig::GetValueFormated(static_cast<int>(start + (static_cast<double>(target) - start) * share)));
    }
}

// ---- sound

void FortuneWheel::HitStart(std::string /*sprite*/) { PlayTick(); }

void FortuneWheel::PlayTick() {
    const FortuneWheelConfig* c = Config();
    const double now = engine().time().RealNow();
    for (std::size_t i = 0; i < audSource.size() && i < busyUntil_.size(); ++i) {
        tq::SoundSource* s = audSource[i].get();
        if (s == nullptr) continue;
        // The source may still report playing after its clip's length has passed on the real
        // clock; stopping it makes it available again.
        if (s->isPlaying() && now >= busyUntil_[i]) s->Stop();  // the tick has played out
        if (s->isPlaying()) continue;
        s->clip = c != nullptr ? c->tingSound : nullptr;
        s->Play();
        busyUntil_[i] = now + (s->clip ? s->clip->length : 0.0);
        // One tick uses one source. If all of them are busy, the loop runs out and the tick is
        // dropped.
        return;
    }
}

// ---- lights

void FortuneWheel::SetLight(int i, bool on) {
    // Callers may pass indexes beyond the ring, such as the chase's start of 20 on a small wheel;
    // those are ignored.
    if (i < 0 || static_cast<std::size_t>(i) >= lightObjs.size() || !lightObjs[static_cast<std::size_t>(i)]) return;
    lightObjs[static_cast<std::size_t>(i)]->SetSprite(dots[on ? 1 : 0]);
}

void FortuneWheel::AllLightsOff() {
    for (int i = 0; i < static_cast<int>(lightObjs.size()); ++i) SetLight(i, false);
}

void FortuneWheel::SwitchToIdleLights() {
    // Stops every routine of the wheel, not just the light animations: counters, a panel that is
    // still opening and a running rotation end too. Start new routines after this call.
    StopAllRoutines();
    AllLightsOff();
    StartRoutine(PlayAnimationWhenStationary(dots[0], dots[1]));
}

void FortuneWheel::SwitchToSpinningLights() {
    StopAllRoutines();
    AllLightsOff();
    // Three chases run round the ring together, ten lights apart. On a ring too short for its
    // start, a chase begins again from 0.
    for (int start : {0, 10, 20}) StartRoutine(LightAnimDuringSpinning(start));
}

tq::Routine FortuneWheel::PlayAnimationWhenStationary(std::string a, std::string b) {
    for (;;) {
        co_await tq::WaitForSeconds(0.2);
        ++count;
        for (std::size_t i = 0; i < lightObjs.size(); ++i)
            if (lightObjs[i]) lightObjs[i]->SetSprite(i % 2 == 0 ? a : b);
        // The limit is drawn anew at each blink: below 10 blinks it cannot be reached, from 30 on
        // it cannot be missed, so the sweep comes after roughly 2 to 6 seconds.
        if (count < engine().random().Range(10, 30)) {
            std::swap(a, b);
            continue;
        }
        // The sweep: each light on for 0.05 s in turn, then back to the blink.
        for (int i = 0; i < static_cast<int>(lightObjs.size()); ++i) {
            SetLight(i, true);
            co_await tq::WaitForSeconds(0.05);
            SetLight(i, false);
            co_await tq::NextFrame();
        }
        // The count is a member and survives a restart of this routine; it returns to 0 only when
        // a sweep has run to its end.
        count = 0;
        a = dots[0];
        b = dots[1];
    }
}

tq::Routine FortuneWheel::LightAnimDuringSpinning(int i) {
    for (;;) {
        co_await tq::WaitForSeconds(0.05);
        const int last = static_cast<int>(lightObjs.size()) - 1;
        // Needs a partner at i + 1. With 24 lights the last pair is 22 and 23, then i is 24 and
        // wraps to 0. With no lights, last is -1 and the loop just keeps waiting.
        if (i < last) {
            SetLight(i, true);
            SetLight(i + 1, true);
            co_await tq::WaitForSeconds(0.1);
            SetLight(i, false);
            SetLight(i + 1, false);
            i += 2;
        } else {
            i = 0;
        }
    }
}

void FortuneWheel::Bind(tq::ClassBinder<FortuneWheel>& b) {
    b.OnePerObject();
    b.Field("ObjectsToTurnOffOnSpin", &FortuneWheel::ObjectsToTurnOffOnSpin);
    b.Field("spinButton", &FortuneWheel::spinButton);
    b.Field("coinsText", &FortuneWheel::coinsText);
    b.Field("selectedText", &FortuneWheel::selectedText);
    b.Field("PriceText", &FortuneWheel::PriceText);
    b.Field("VideoIcon", &FortuneWheel::VideoIcon);
    b.Field("timer4Spin", &FortuneWheel::timer4Spin);
    b.Field("GameCurrencyPlayerPref", &FortuneWheel::GameCurrencyPlayerPref);
    b.Field("wheelToRotate", &FortuneWheel::wheelToRotate);
    b.Field("wheelPartsParent", &FortuneWheel::wheelPartsParent);
    b.Field("lightsParent", &FortuneWheel::lightsParent);
    b.Field("PlatformRewardHolder", &FortuneWheel::PlatformRewardHolder);
    b.Field("PanelPrizeHolder", &FortuneWheel::PanelPrizeHolder);
    b.Field("FinishPanel", &FortuneWheel::FinishPanel);
    b.Field("RewardMultiplyBtn", &FortuneWheel::RewardMultiplyBtn);
    b.Field("OpenGiftBtn", &FortuneWheel::OpenGiftBtn);
    b.Field("CollectBtn", &FortuneWheel::CollectBtn);
    b.Field("TryAgainBtn", &FortuneWheel::TryAgainBtn);
    b.Field("ConfettiObj", &FortuneWheel::ConfettiObj);
    b.Field("PanelPrizeText", &FortuneWheel::PanelPrizeText);
    b.Field("PanelStatmentText", &FortuneWheel::PanelStatmentText);
    b.Field("PrizesSprites", &FortuneWheel::PrizesSprites);
    // Registered as properties so that writes go through the setters, which clamp the selection
    // and refresh the coin label.
    b.Property("SelectedReward", &FortuneWheel::SelectedReward, &FortuneWheel::SetSelectedReward);
    b.Property("Coins", &FortuneWheel::Coins, &FortuneWheel::SetCoins);
    b.Field("cost", &FortuneWheel::cost);
    b.Field("count", &FortuneWheel::count);
    b.Field("dots", &FortuneWheel::dots);
    b.Field("spinning", &FortuneWheel::spinning);
    b.Field("anglePerReward", &FortuneWheel::anglePerReward);
    b.Field("anglePerLight", &FortuneWheel::anglePerLight);
    b.Operation("SpinBtnPressed", &FortuneWheel::SpinBtnPressed);
    b.Operation("onClickSpinNow", &FortuneWheel::onClickSpinNow);
    b.Operation("ClosePanel", &FortuneWheel::ClosePanel);
    b.Operation("WatchVideoToMultiplyReward", &FortuneWheel::WatchVideoToMultiplyReward);
    b.Operation("WatchVideoToOpenReward", &FortuneWheel::WatchVideoToOpenReward);
    // CallLater and IsCallPending refer to this operation by the same string, as CallLater does to
    // ClosePanel, so the names must stay in step.
    b.Operation("GivePrize", &FortuneWheel::GivePrize);
    b.Operation("HitStart", &FortuneWheel::HitStart);
}

// ------------------------------------------------------------------ slices, pegs, lights

namespace {
FortuneWheel* WheelOf(const tq::Component& c) {
    // The wheel above the component comes first, which keeps several wheels in one scene apart;
    // the scene-wide search serves parts placed outside the wheel's tree. The result may be null.
    if (auto* w = c.object().ComponentAbove<FortuneWheel>()) return w;
    return c.engine().FindComponent<FortuneWheel>();
}
}  // namespace

void WheelPart::OnFirstFrame() {
    // The place among all siblings, whereas the wheel's own list counts just the children with a
    // WheelPart. The two agree when every child of the parent carries one.
    index = transform().IndexInParent();
    const FortuneWheelConfig* c = FortuneWheelConfig::GetInstance();
    const int* p = c != nullptr ? MiniGameFrame::EntryAt(c->prizes, index) : nullptr;
    // Slices without a coin prize stay blank instead of showing 0.
    if (valueText) valueText->SetText(p != nullptr && *p != 0 ? FortuneWheelConfig::GetValueFormated(*p) : std::string());
}

void WheelPart::OnTouchBegin2D(tq::Shape2D& /*other*/) {
    FortuneWheel* w = WheelOf(*this);
    if (w == nullptr) return;
    // The last slice to touch the pointer wins: RotateWheel and GivePrize read this selection once
    // the wheel has stopped. A touch while the wheel stands still also changes it, but blanks the
    // text below.
    w->SetSelectedReward(index);
    if (w->selectedText) w->selectedText->SetText(w->spinning ? w->ResultText(w->SelectedReward()) : std::string());
}

void DotForSound::OnHitBegin2D(tq::Hit2D& /*c*/) {
    if (FortuneWheel* w = WheelOf(*this)) w->PlayTick();
}

void DotLight::OnCreate() {
    // A renderer already assigned is kept; otherwise the one on this object is used.
    if (!spRend) spRend = ComponentOn<tq::SpriteVisual>();
}

void DotLight::SetSprite(const std::string& sprite) {
    if (!spRend) spRend = ComponentOn<tq::SpriteVisual>();  // an inactive light has not woken yet
    if (spRend) spRend->sprite = sprite;
}

std::string DotLight::Sprite() const { return spRend ? spRend->sprite : std::string(); }

void SetSortOrder::OnFirstFrame() {
    if (auto* r = ComponentOn<tq::Visual>()) r->drawOrder = layerID;
}

}  // namespace Quilmora
