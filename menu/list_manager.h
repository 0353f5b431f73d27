#pragma once
// The recycling level list: only as many level buttons exist as fit in the visible window plus a
// buffer, and as the list scrolls they are moved and relabelled. Pooled button k always shows the
// level of the window [start, start + numItems) that is congruent to k modulo numItems, so a button
// keeps its level while that level stays in the window and one scroll step costs the pool size,
// whatever the number of levels.
//
// Positions are the buttons' anchored positions inside the scrolled content: level j sits at
// startPos + offsetVec * (j * itemSize).
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"

class ListItem;
class LevelSelectionManager;
class DataManager;

enum class LISTDIRECTION { HORIZONTAL = 0, VERTICAL = 1 };
std::vector<std::string> EnumNamesOf(LISTDIRECTION*);

class ListManager : public tq::Component {
public:
    TQ_TYPE_NAME("ListManager")

    tq::Ref<tq::LayoutRect> Container;     // the scrolled content; the buttons are its children
    tq::Ref<tq::LayoutRect> Mask;          // the visible window
    tq::Ref<tq::LayoutRect> ItemTemplate;  // one level button, holding a ListItem
    tq::Ref<tq::Scrollbar> scrollbar;
    int Num = 1;
    float Spacing = 0;
    float offsetSpace = 0;  // offset of the first button, in button lengths
    LISTDIRECTION Direction = LISTDIRECTION::HORIZONTAL;
    std::vector<tq::Ref<ListItem>> listItems;
    bool Optimize = true;
    int numBuffer = 1;
    int numVisible = 0;
    int numItems = 0;
    float itemSize = 0;
    float containerHalfSize = 0;
    tq::Vec3 startPos{0, 0, 0};
    tq::Vec3 offsetVec{1, 0, 0};
    std::map<int, int> itemDict;  // pooled button (pool index) -> the level it shows
    std::vector<tq::Ref<tq::LayoutRect>> listItemRect;
    tq::Ref<LevelSelectionManager> levelSelection;  // found at creation; not scene data

    static tq::Ref<ListManager> Instance;
    static ListManager* GetInstance();

    void OnCreate() override;
    void OnEnabled() override;

    void ReorderItemsByPos(float normPos);
    void SetScrollBar();
    void Reset();

    // The level pooled button k shows, or -1.
    int LevelShownBy(int k) const;

    static void Bind(tq::ClassBinder<ListManager>& b);

private:
    void Build();
    void ShowLevel(int k, int level);
    float AlongLength(const tq::LayoutRect& r) const;
    float CrossLength(const tq::LayoutRect& r) const;
};
