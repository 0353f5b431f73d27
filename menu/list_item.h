#pragma once
// One level button of the level list: its label counts from 1, its object is named by the level
// index, a lock marks a level not yet open (and the button cannot be pressed then), and the
// selected level is highlighted and animated.
#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/tween.h"

class DataManager;

class ListItem : public tq::Component {
public:
    TQ_TYPE_NAME("ListItem")

    tq::Ref<tq::Text> levelNumber;
    tq::Ref<tq::Button> btn;
    tq::Ref<tq::SceneObject> lockImage;
    tq::Ref<tq::Image> SelectedLevelEffect;
    tq::Ref<tq::PlayRewind> animation;  // taken from the button's object at creation; optional
    tq::Ref<DataManager> dataManager;

    void OnCreate() override;

    void UpdateContent(int index);
    void SelectLevel();
    void ActivateBtn();
    void RewindAnimation();

    static void Bind(tq::ClassBinder<ListItem>& b);

private:
    tq::SceneObject& ButtonObject() const;
    DataManager* Data();
};
