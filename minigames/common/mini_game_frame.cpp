/*
 * Keeps the mini-games' totals in memory and in the key-value store, and animates their labels.
 * Totals are loaded first and then changed in memory; storing writes them at once, while a routine
 * moves the labels from the previous values to the totals and only then makes the two equal. The
 * other functions are small helpers for draws, payments, logs, effects, popups and leaving a game,
 * and those that take scene references skip empty ones.
 */
#include "minigames/common/mini_game_frame.h"

#include <cmath>

#include "app/number_text.h"
#include "engine/kv_store.h"
#include "engine/save_transaction.h"
#include "engine/ui/canvas.h"

namespace MiniGameFrame {

// Leaves each previous value as it was, so a count-up started after the first load runs from 0 up
// to the stored total.
void LoadTotals(tq::Engine& engine, Totals& totals) {
    tq::KeyValueStore& store = engine.store();
    for (std::size_t i = 0; i < totals.size(); ++i) {
        StoredTotal& t = totals[i];
        const std::int32_t defaultTotal = t.currency->defaultTotal;
        if (store.HasKey(t.key)) {
            // Read as stored, below 0 included (a fee charged from an edited save leaves one); a
            // value that is not an integer reads as the default, which the next store replaces it with.
            t.total = store.GetInt(t.key, defaultTotal);
            continue;
        }
        t.total = defaultTotal;
        store.Report(store.SetInt(t.key, defaultTotal));
        if (i == 0) store.Report(store.Save());  // the main currency's default is kept at once
    }
    store.Report(store.Save());
}

int CountUpValue(int previous, int total, double t) {
    // The factor 2 makes the fraction reach 1 at 0.5 s. From 100 to 250 at t = 0.25 the fraction
    // is 0.5 and the label shows 175. Floor rounds downwards below zero too: from 0 to -5 at the
    // same moment gives -3.
    double c = 2.0 * t;
    c = c < 0 ? 0 : (c > 1 ? 1 : c);
    return static_cast<int>(std::floor(static_cast<double>(previous) + (static_cast<double>(total) - previous) * c));
}

namespace {
void Show(const StoredTotal& t, int value) {
    if (t.label) t.label->SetText(std::to_string(value));
}
}  // namespace

void ShowTotals(const Totals& totals) {
    for (const StoredTotal& t : totals) Show(t, t.total);
}

void StoreTotals(tq::Engine& engine, const Totals& totals) {
    tq::KeyValueStore& store = engine.store();
    // A claim's totals are stored together, all or none, and made durable once.
    const tq::SaveTransaction claim(store);
    for (const StoredTotal& t : totals) store.Report(store.SetInt(t.key, t.total));
    store.Report(store.Save());
}

// The routine keeps a pointer to the totals, so the vector has to stay in place until it ends.
void StoreAndCountUp(tq::Component& owner, Totals& totals, CountUpOptions options) {
    StoreTotals(owner.engine(), totals);
    owner.StartRoutine(CountUp(owner.engine(), &totals, options));
}

tq::Routine CountUp(tq::Engine& engine, Totals* totals, CountUpOptions options) {
    double t = 0;
    for (;;) {
        for (const StoredTotal& x : *totals) {
            if (options.changedOnly && x.total == x.previous) continue;
            Show(x, CountUpValue(x.previous, x.total, t));
        }
        if (options.clock == Clock::Real) {
            t += engine.time().RealFrameTime();
            co_await tq::WaitForRealSeconds(0.01);
        } else {
            // At time scale 0 this adds nothing, so the routine keeps waiting and resumes where it
            // stood.
            t += engine.time().FrameTime();
            co_await tq::WaitForEndOfFrame();
        }
        // The last step drawn usually falls short of 0.5 s, so the exact totals are shown once
        // more after the loop.
        if (t >= kCountUpSeconds) break;
    }
    // Done only at the end, because every step interpolates from the previous value. A total
    // changed during the run is picked up by the next step.
    for (StoredTotal& x : *totals) x.previous = x.total;
    ShowTotals(*totals);
}

// The upper bound is excluded. With the at-least comparison of PickByChance, a first entry with
// threshold 20 wins draws 0 to 20, which is 21 cases in 100.
int DrawChance(tq::Engine& engine) { return engine.random().Range(0, 100); }

bool PayReward(int* total, int amount, int multiplier) {
    // Both the product and the sum saturate: 2,000,000,000 times 2 pays up to 2,147,483,647
    // instead of wrapping to a negative total.
    if (total == nullptr) return false;
    *total = NumberText::SaturatingAdd(*total, NumberText::SaturatingMul(amount, multiplier));
    return true;
}

void LogNotEnoughGold(tq::Engine& engine) { engine.log().Warning(kNotEnoughGold); }
void LogMultiplier(tq::Engine& engine, int multiplier) {
    engine.log().Info("Rewards multiplier setted as " + std::to_string(multiplier));
}
void LogRewardedAdHook(tq::Engine& engine) { engine.log().Warning(kRewardedAdHook); }

void PlayConfetti(const tq::Ref<tq::Particles>& effect, const std::string* picture) {
    if (!effect) return;
    // Null keeps the material's present picture, whereas an empty string would be assigned to it.
    if (picture != nullptr)
        if (auto* r = effect->ComponentOn<tq::Visual>()) r->material()->baseTexture = *picture;
    effect->Play();
}

std::string EnumName(const std::vector<std::string>& names, int value) {
    // Value 0 is the None entry, so it yields the same empty name as a value outside the list.
    if (value <= 0 || static_cast<std::size_t>(value) >= names.size()) return "";
    return names[static_cast<std::size_t>(value)];
}

// The name and options are taken by value because the routine suspends, and references to a
// caller's temporaries would dangle after the wait.
tq::Routine LeaveRoutine(tq::Engine& engine, std::string sceneName, LeaveOptions options) {
    if (!options.logFirst.empty()) engine.log().Info(options.logFirst);
    co_await tq::WaitForRealSeconds(options.delaySeconds);
    engine.UnloadScene(sceneName);
    if (options.resetTimeScale) engine.time().SetScale(1);
}

void ShowObject(const tq::Ref<tq::SceneObject>& object, bool on) {
    if (!object) return;
    if (auto* canvas = object->ComponentOn<tq::Canvas>()) {
        if (on)
            tq::ShowPanel(canvas);
        else
            tq::HidePanel(canvas);
        return;
    }
    object->SetActiveFlag(on);
}

void SetLabel(const tq::Ref<tq::Text>& label, const std::string& text) {
    if (label) label->SetText(text);
}

void DestroyChildren(const tq::Ref<tq::SceneObject>& parent) {
    if (!parent) return;
    for (const auto& c : parent->children()) parent->engine().Destroy(c.get());
}

std::string FormatGrouped(long long value) {
    const bool negative = value < 0;
    // Digits of the magnitude, safe for the most negative value.
    unsigned long long m = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(m);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before the
        // 2 and one before the 5, and the check on i prevents a leading one for 123.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace MiniGameFrame
