#pragma once
// The profile bar of the reward mini-games, written once: UIProfileElements, a list of records
// {rewardType, UIElement} set in the scene, FindThatElement(type), which activates every element of
// that profile category, and the first-frame rule over the controller's reward table. A game's
// UIProfileController owns one and forwards to it:
//
//   class UIProfileController : public tq::Component {
//       TQ_TYPE_NAME("FortuneWheel.UIProfileController")
//       using Bar = MiniGameFrame::ProfileBar<ProfileRewardEnum, "FortuneWheel.MultiDimensional">;
//       Bar bar;
//       void OnFirstFrame() override { SetActiveElements(); }
//       void SetActiveElements();   // bar.SetActiveElements over the controller's table
//       void FindThatElement(Bar::RewardEnum type) { bar.FindThatElement(type); }
//       static void Bind(tq::ClassBinder<UIProfileController>& b) { Bar::Bind(b, &UIProfileController::bar, true); }
//   };
#include <cstddef>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/registry.h"
#include "minigames/common/mini_game_frame.h"

namespace MiniGameFrame {

// One element of a profile bar: the profile category it shows and the object that shows it.
template <typename ProfileEnum, FixedName Name>
struct ProfileElement {
    static const char* TypeName() { return Name.text; }
    ProfileEnum rewardType = ProfileEnum::None;
    tq::Ref<tq::SceneObject> UIElement;
    static void Bind(tq::ClassBinder<ProfileElement>& b) {
        b.Field("rewardType", &ProfileElement::rewardType);
        b.Field("UIElement", &ProfileElement::UIElement);
    }
};

template <typename ProfileEnum, FixedName ElementName>
class ProfileBar {
public:
    using RewardEnum = ProfileEnum;
    using MultiDimensional = ProfileElement<ProfileEnum, ElementName>;

    std::vector<MultiDimensional> UIProfileElements;

    void FindThatElement(RewardEnum type) { ActivateElements(UIProfileElements, type); }

    // SetActiveElements over a reward table: `categoryOf` is the entry's field holding its category
    // in the controller's own enumeration (&Entry::rewardCategory or &Entry::rewardType).
    template <typename Entry, typename Category>
    void SetActiveElements(const std::vector<Entry>& table, Category Entry::*categoryOf) {
        using tq::EnumNamesOf;  // the enumeration's own overload is found next to it
        const std::vector<std::string> names = EnumNamesOf(static_cast<Category*>(nullptr));
        ApplyProfileBar<RewardEnum>(
            UIProfileElements, table.size(), [&](std::size_t i) { return EnumName(names, static_cast<int>(table[i].*categoryOf)); },
            [&](RewardEnum type) { FindThatElement(type); });
    }

    // Binds the list and the bar component T's SetActiveElements; a bar that offers FindThatElement
    // to its scene binds that too.
    template <typename T>
    static void Bind(tq::ClassBinder<T>& b, ProfileBar T::*bar, bool withFindThatElement) {
        b.template FieldAt<std::vector<MultiDimensional>>("UIProfileElements",
                                                          [bar](T& o) -> std::vector<MultiDimensional>& { return (o.*bar).UIProfileElements; });
        b.Operation("SetActiveElements", &T::SetActiveElements);
        if (withFindThatElement) b.Operation("FindThatElement", &T::FindThatElement);
    }
};

}  // namespace MiniGameFrame
