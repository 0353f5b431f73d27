#pragma once
// The profile bar of the reward mini-games, written once: UIProfileElements, a list of records
// {rewardType, UIElement} set in the scene, and FindThatElement(type), which activates every
// element of that profile category. A game's bar names itself and its record, and supplies
// SetActiveElements() (run at its first frame) over its own reward table:
//
//   class UIProfileController : public MiniGameFrame::ProfileBar<UIProfileController, ProfileRewardEnum,
//                                                                 "FortuneWheel.MultiDimensional"> {
//       TQ_TYPE_NAME("FortuneWheel.UIProfileController")
//       void SetActiveElements();   // ApplyProfileBar over the controller's table
//       static void Bind(tq::ClassBinder<UIProfileController>& b) { BindProfileBar(b); }
//   };
#include <cstddef>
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
    tq::Ref<tq::GameObject> UIElement;
    static void Bind(tq::ClassBinder<ProfileElement>& b) {
        b.Field("rewardType", &ProfileElement::rewardType);
        b.Field("UIElement", &ProfileElement::UIElement);
    }
};

template <typename Self, typename ProfileEnum, FixedName ElementName>
class ProfileBar : public tq::Component {
public:
    using RewardEnum = ProfileEnum;
    using MultiDimensional = ProfileElement<ProfileEnum, ElementName>;

    std::vector<MultiDimensional> UIProfileElements;

    void Start() override { static_cast<Self*>(this)->SetActiveElements(); }
    void FindThatElement(RewardEnum type) { ActivateElements(UIProfileElements, type); }

protected:
    // The list and SetActiveElements; a bar that offers FindThatElement to its scene binds it too.
    static void BindProfileBar(tq::ClassBinder<Self>& b, bool withFindThatElement) {
        b.Field("UIProfileElements", &ProfileBar::UIProfileElements);
        b.Operation("SetActiveElements", &Self::SetActiveElements);
        if (withFindThatElement) b.Operation("FindThatElement", &ProfileBar::FindThatElement);
    }
};

// SetActiveElements over a reward table: `categoryOf` is the entry's field holding its category
// in the controller's own enumeration (&Entry::rewardCategory or &Entry::rewardType).
template <typename Bar, typename Entry, typename Category>
void ApplyProfileBarTo(Bar& bar, const std::vector<Entry>& table, Category Entry::*categoryOf) {
    using tq::EnumNamesOf;  // the enumeration's own overload is found next to it
    const std::vector<std::string> names = EnumNamesOf(static_cast<Category*>(nullptr));
    ApplyProfileBar<typename Bar::RewardEnum>(
        bar.UIProfileElements, table.size(),
        [&](std::size_t i) { return EnumName(names, static_cast<int>(table[i].*categoryOf)); },
        [&](typename Bar::RewardEnum type) { bar.FindThatElement(type); });
}

}  // namespace MiniGameFrame
