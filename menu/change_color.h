#pragma once
// The paint screen: switches the car body between paint materials, colours the paint and the decal
// from two colour pickers (with an optional pearlescent tint taken from the hue), picks the decal
// and its scale, and keeps the paint colour, the decal colour and the decal for the next start
// under "CarColor", "DecalColor" (colours in the stored colour form) and "DecalID".
//
// Material properties written: "_Color", "_DecalColor", "_PearlescentColor", "_Decal",
// "_DecalUVScale". Material and decal buttons are named by their index.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/render.h"
#include "engine/ui/selectable.h"
#include "menu/color_picker.h"

class ChangeColor : public tq::Component {
public:
    TQ_TYPE_NAME("ChangeColor")

    bool isDragging = false;  // set by the colour pickers while the player drags in them
    bool isDecal = false;     // the pickers edit the decal colour
    bool isPearl = false;     // the pearlescent tint comes from the hue
    std::vector<std::string> decalTextures;  // by decal index; 4 is the wood pattern
    tq::Ref<tq::Slider> decalSizeSlider;
    std::vector<tq::Ref<tq::MeshVisual>> paintableMeshes;
    std::vector<tq::MaterialRef> bodyMaterials;
    tq::Ref<tq::ColorPicker> CarColorPickerToUse;
    tq::Ref<tq::ColorPicker> DecalColorPickerToUse;
    int currentMaterialID = 0;

    void OnFirstFrame() override;
    void Update() override;

    void SetBodyMaterial(tq::Ref<tq::SceneObject> g);
    void SetDecal(tq::Ref<tq::SceneObject> g);
    void SaveColor();
    void SaveDecalColor();
    void IsCarColor() { isDecal = false; }
    void IsDecalColor() { isDecal = true; }
    void IsPearl() { isPearl = true; }
    void IsNotPearl() { isPearl = false; }
    void IsWood();
    void SliderValueChange();
    // Bound to the pickers' dragging notice. The release applies the colour under the finger once
    // more, so a drag that starts and ends within one frame still paints.
    void SetDragging(bool dragging);

    // The index a button's name gives: its integer value, or 0 (with a warning) when it is none.
    static int IndexFromName(const std::string& name, const char* what);

    static void Bind(tq::ClassBinder<ChangeColor>& b);

private:
    tq::Material* CurrentMaterial(const char* what);
    void ApplyPickerColors(tq::Material& m, bool decal);
    void ApplyStoredDecal(tq::Material& m);
    tq::Color PaintColor() const;
    tq::Color DecalColor() const;
    tq::Color PearlColor() const;
};
