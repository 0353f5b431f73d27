#pragma once
// The shared rules of the reward mini-games, written once. Each game's MiniGameController (one class
// per game namespace, no common base) owns a ControllerFrame (controller_frame.h), which keeps the
// stored totals, the multiplier, the popup and the confetti and applies the rules here; the
// currencies are a table (mini_game_currencies.h), the profile bar is in mini_game_profile_bar.h,
// the wheel pieces of two games in wheel_pieces.h.
//
//   LoadTotals        reads every total or writes its default (the main currency's default write
//                     is flushed at once), then flushes the store once
//   StoreAndCountUp   what a load, a charged fee or a claim leaves in the totals: every total
//                     written under its key at once (one flush each), then the count-up started
//   CountUp           the count-up routine, which only animates: every label from its previous
//                     value to its total in 0.5 s (real time, or game time for games whose clock
//                     stops at time scale 0), then previous = total
//   DrawChance,       the chance pick over cumulative rewardChance thresholds (first entry whose
//   PickByChance      threshold is at least the draw 0..99; none qualifying keeps the previous pick)
//   PayReward         a claim's payment: amount x multiplier into a total, held at the 32-bit limits
//   LogMultiplier,    the double request's and the rewarded-ad hook's log lines (the hook changes
//   LogRewardedAdHook nothing else)
//   LogNotEnoughGold  the refused play's warning
//   PlayConfetti      the claim's effect, optionally with the won entry's picture
//   ApplyProfileBar   the profile bar's first-frame rule over the reward table's categories
//   LeaveRoutine      leaving: waits 0.6 s of real time, unloads the game's scene by name and sets
//                     the time scale to 1 (each part optional, as each game needs)
//   TakeInstanceSlot, the class-wide shared-instance slot (a destroyed earlier instance counts as
//   InstanceOf        empty; the accessor searches the loaded scenes when the slot is empty)
//   FormatGrouped     "{0:n0}": a whole number with "," group separators ("2,000")
//   FixedName,        a type name given as a template argument, and the records and rows that
//   CategoryIcon,     several games declare alike under names of their own
//   PopupRewardItem
//   ShowObject,       a popup or marker shown or hidden (a canvas as a panel), a label set, a
//   SetLabel,         parent emptied; each skips an empty reference, since scene data may leave
//   DestroyChildren   any of them unset
//
// The count-up routine reads the totals where the controller keeps them; it is owned by the
// controller and stops with it, so it never outlives them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/ui/text.h"
#include "minigames/common/mini_game_currencies.h"

namespace MiniGameFrame {

// ---- stored totals

// Loading the totals: for each total in order, read it when stored, else set it to its default and
// write the default (flushing at once for the first, the main currency). Then one flush of the store.
void LoadTotals(tq::Engine& engine, Totals& totals);

enum class Clock {
    Real,  // unscaled time, 0.01 s real-time waits: runs while the time scale is 0
    Game,  // scaled frame time, a wait for the end of each frame: stands still at time scale 0
};

struct CountUpOptions {
    Clock clock = Clock::Real;
    bool changedOnly = false;  // update a label only while its total differs from its previous value
};

inline constexpr float kCountUpSeconds = 0.5f;

// The label text of a count-up step: floor(previous + (total - previous) * clamp(2t, 0, 1)).
int CountUpValue(int previous, int total, double t);
// Shows every total in its label as a plain whole number.
void ShowTotals(const Totals& totals);
// Writes every total under its key, one flush per key.
void StoreTotals(tq::Engine& engine, const Totals& totals);
// Stores every total now, then starts the count-up on `owner`, which keeps `totals`. A game calls it
// wherever its totals change (a claim, a fee stored at once, the load), so what was won or paid is
// stored from that moment: leaving, unloading the scene or quitting mid-count-up loses nothing.
void StoreAndCountUp(tq::Component& owner, Totals& totals, CountUpOptions options = {});
// The count-up routine: it animates the labels and stores nothing. Every start runs beside any
// instance still running; all end with the same labels. `totals` must outlive the routine: run it
// on the component that keeps them.
tq::Routine CountUp(tq::Engine& engine, Totals* totals, CountUpOptions options = {});

// ---- chance pick

int DrawChance(tq::Engine& engine);  // a uniform whole number 0..99

// The first entry whose threshold (chanceOf(entry)) is at least `draw`; `previous` when none is.
template <typename Entry, typename ChanceOf>
int PickByChance(const std::vector<Entry>& table, ChanceOf chanceOf, int draw, int previous) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (chanceOf(table[i]) >= draw) return static_cast<int>(i);
    return previous;
}

// ---- claim, double, hook

// Adds amount x multiplier to *total, held at the 32-bit limits. False (nothing paid) when total is
// null, that is when the won category maps to no total.
bool PayReward(int* total, int amount, int multiplier);

inline constexpr const char* kNotEnoughGold = "Player does not have enough gold. Here you should open the shop for in app purchase.";
inline constexpr const char* kRewardedAdHook =
    "Here you should call your show rewarded ad function and when rewarded ad completed call DoubleReward() function as result.";
inline constexpr const char* kNoRewardForAngle = "There is no reward for this angle, please check angles";
inline constexpr const char* kNoCategoryForReward =
    "Reward can not be given unless Reward Categorgy selected for this slot... Here reward index: ";
inline constexpr const char* kNoCategoryForSlot = "Reward can not be given unless Reward Categorgy selected for this slot... Here slot index: ";

void LogNotEnoughGold(tq::Engine& engine);               // warning
void LogMultiplier(tq::Engine& engine, int multiplier);  // "Rewards multiplier setted as 2"
void LogRewardedAdHook(tq::Engine& engine);              // warning; nothing else happens

// Plays the confetti effect; with a picture, first makes it the main picture of the particles'
// material (the renderer on the effect's object, when there is one). An empty effect is skipped.
void PlayConfetti(const tq::Ref<tq::Particles>& effect, const std::string* picture = nullptr);

// ---- profile bar

// The profile bar's rule at its first frame. For each reward-table entry i, `categoryName(i)` is the
// name of the entry's category ("" for None or a value outside the game's enumeration):
//   - a currency name that the profile enumeration also has: every element whose rewardType has that
//     name is activated;
//   - otherwise the element at position i (when the bar has one) is deactivated.
// Elements are records with `rewardType` (the profile enumeration) and `UIElement` (object ref).
std::string EnumName(const std::vector<std::string>& names, int value);  // "" when out of range or None

template <typename ProfileEnum, typename Element>
void ActivateElements(const std::vector<Element>& elements, ProfileEnum type) {
    for (const auto& e : elements)
        if (e.rewardType == type && e.UIElement) e.UIElement->SetActiveFlag(true);
}

template <typename ProfileEnum, typename Element, typename CategoryName, typename Find>
void ApplyProfileBar(const std::vector<Element>& elements, std::size_t entryCount, CategoryName categoryName, Find findThatElement) {
    using tq::EnumNamesOf;  // the enumeration's own overload is found next to it
    const std::vector<std::string> profileNames = EnumNamesOf(static_cast<ProfileEnum*>(nullptr));
    for (std::size_t i = 0; i < entryCount; ++i) {
        const std::string name = categoryName(i);
        int profileValue = -1;
        for (std::size_t k = 1; k < profileNames.size() && !name.empty(); ++k)
            if (profileNames[k] == name) profileValue = static_cast<int>(k);
        if (profileValue > 0) {
            findThatElement(static_cast<ProfileEnum>(profileValue));
        } else if (i < elements.size() && elements[i].UIElement) {
            elements[i].UIElement->SetActiveFlag(false);
        }
    }
}

// ---- leaving

struct LeaveOptions {
    std::string logFirst;        // written to the debug log when the routine starts (empty: none)
    double delaySeconds = 0.6;   // real time
    bool resetTimeScale = true;  // set the time scale to 1 after the unload request
};
// Waits, then starts unloading the scene `sceneName`.
tq::Routine LeaveRoutine(tq::Engine& engine, std::string sceneName, LeaveOptions options = {});

// ---- shared instance

// Takes the class-wide slot when it is empty or holds a destroyed earlier instance.
template <typename T>
void TakeInstanceSlot(tq::Ref<T>& slot, T* self) {
    if (!slot) slot = self;
}
// The slot's instance; when it is empty, searches the loaded scenes and fills it. Null when none.
template <typename T>
T* InstanceOf(tq::Ref<T>& slot) {
    if (!slot) slot = tq::Engine::Current().FindComponent<T>(true);
    return slot.get();
}

// ---- records and rows that several games declare alike, each under its own type name

// A type name given as a template argument: "FortuneWheel.CategoryIcons".
template <std::size_t N>
struct FixedName {
    char text[N];
    constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// The icon of a reward category (the wheels' categoryIcons lists).
template <typename Category, FixedName Name>
struct CategoryIcon {
    static const char* TypeName() { return Name.text; }
    Category category = Category::None;
    std::string rewardIcon;
    static void Bind(tq::ClassBinder<CategoryIcon>& b) {
        b.Field("category", &CategoryIcon::category);
        b.Field("rewardIcon", &CategoryIcon::rewardIcon);
    }
};

// One popup row: the icon and the amount won of one currency or kind.
template <FixedName Name>
class PopupRewardItem : public tq::Component {
public:
    static const char* TypeName() { return Name.text; }
    tq::Ref<tq::Image> rewardIcon;
    tq::Ref<tq::Text> rewardAmount;
    static void Bind(tq::ClassBinder<PopupRewardItem>& b) {
        b.Field("rewardIcon", &PopupRewardItem::rewardIcon);
        b.Field("rewardAmount", &PopupRewardItem::rewardAmount);
    }
};

// ---- scene objects

// Shows or hides an object: one with a canvas as a panel (tq::ShowPanel / tq::HidePanel), any other
// by activating or deactivating it.
void ShowObject(const tq::Ref<tq::SceneObject>& object, bool on);
void SetLabel(const tq::Ref<tq::Text>& label, const std::string& text);
// Destroys every child of parent.
void DestroyChildren(const tq::Ref<tq::SceneObject>& parent);

// ---- number texts

// "{0:n0}": group separators "," and no decimals; device culture US English ("2,000", "-1,234").
std::string FormatGrouped(long long value);

// Entry i of a list, or null when the list is shorter: tables that scene data fills are never read
// past their end.
template <typename T>
T* EntryAt(std::vector<T>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}
template <typename T>
const T* EntryAt(const std::vector<T>& list, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace MiniGameFrame
