/*
 * Paints the car by writing colours, a decal texture and a decal scale into one current material,
 * picked from bodyMaterials by currentMaterialID. Button methods take their index from the name of
 * the object given; colours are read from the two pickers at the moment of use. During a drag
 * Update repaints each frame from the picker that isDecal selects. Stored colours are read back on
 * the first frame and written by the separate save methods.
 */
#include "menu/change_color.h"

#include <charconv>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "menu/color_codec.h"

namespace {
const char* const kCarColor = "CarColor";
const char* const kDecalColor = "DecalColor";
const char* const kDecalID = "DecalID";
}  // namespace

// The whole name must be a number: "12" gives 12, while "12a", an empty name or a value too large
// for int gives 0. A negative such as "-1" passes through, so callers check the range themselves.
int ChangeColor::IndexFromName(const std::string& name, const char* what) {
    int index = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, index);
    if (name.empty() || ec != std::errc() || ptr != end) {
        tq::Engine::Current().log().Warning(std::string("ChangeColor: the ") + what + " button's name \"" + name +
                                            "\" is not an index; using 0");
        return 0;
    }
    return index;
}

tq::Material* ChangeColor::CurrentMaterial(const char* what) {
    // currentMaterialID is a bound field, so its range is checked at each use. Callers must handle
    // the null that a missing material gives.
    if (currentMaterialID < 0 || currentMaterialID >= static_cast<int>(bodyMaterials.size()) ||
        !bodyMaterials[static_cast<std::size_t>(currentMaterialID)]) {
        engine().log().Warning(std::string("ChangeColor.") + what + ": no body material " + std::to_string(currentMaterialID) +
                               " (" + std::to_string(bodyMaterials.size()) + " materials)");
        return nullptr;
    }
    return bodyMaterials[static_cast<std::size_t>(currentMaterialID)].get();
}

// Without a picker the colour is transparent black, the same value an absent stored colour gives.
tq::Color ChangeColor::PaintColor() const { return CarColorPickerToUse ? CarColorPickerToUse->CurrentColor() : tq::Color{0, 0, 0, 0}; }

tq::Color ChangeColor::DecalColor() const {
    return DecalColorPickerToUse ? DecalColorPickerToUse->CurrentColor() : tq::Color{0, 0, 0, 0};
}

// The tint is the complement of the picker's pure hue: red (1, 0, 0) gives (0, 1, 1), whatever the
// saturation and value. With isPearl off it equals the paint colour; with no picker the black
// fallback gives white.
tq::Color ChangeColor::PearlColor() const {
    if (!isPearl) return PaintColor();
    const tq::Color hue = CarColorPickerToUse ? CarColorPickerToUse->hueColor() : tq::Color{0, 0, 0, 1};
    return tq::Color{1 - hue.r, 1 - hue.g, 1 - hue.b, 1};
}

void ChangeColor::ApplyPickerColors(tq::Material& m, bool decal) {
    // Only one picker's properties are written, so editing the decal leaves the paint as it is,
    // and the reverse.
    if (decal) {
        m.SetColor("_DecalColor", DecalColor());
    } else {
        m.SetColor("_Color", PaintColor());
        m.SetColor("_PearlescentColor", PearlColor());
    }
}

void ChangeColor::ApplyStoredDecal(tq::Material& m) {
    // With nothing stored the id is 0, the first decal. The range check also covers an empty decal
    // list, where even 0 is refused.
    const int id = engine().saves().GetInt(kDecalID, 0);
    if (id < 0 || id >= static_cast<int>(decalTextures.size())) {
        engine().log().Warning("ChangeColor: the stored DecalID " + std::to_string(id) + " names no decal (" +
                               std::to_string(decalTextures.size()) + " decals); no decal applied");
        return;
    }
    m.SetTexture("_Decal", decalTextures[static_cast<std::size_t>(id)]);
}

void ChangeColor::OnFirstFrame() {
    currentMaterialID = 0;
    tq::Material* m = CurrentMaterial("Start");
    if (m == nullptr) return;
    // Colours come from the store here, not from the pickers.
    m->SetColor("_Color", tq::LoadStoredColor(engine(), kCarColor));
    m->SetColor("_DecalColor", tq::LoadStoredColor(engine(), kDecalColor));
    ApplyStoredDecal(*m);
}

void ChangeColor::Update() {
    if (!isDragging) return;
    if (tq::Material* m = CurrentMaterial("Update")) ApplyPickerColors(*m, isDecal);
}

void ChangeColor::SetDragging(bool dragging) {
    // Worked out before the flag is overwritten. Only a change from true to false counts, so a
    // repeated false paints nothing.
    const bool released = isDragging && !dragging;
    isDragging = dragging;
    if (released)
        if (tq::Material* m = CurrentMaterial("SetDragging")) ApplyPickerColors(*m, isDecal);
}

void ChangeColor::SetBodyMaterial(tq::Ref<tq::SceneObject> g) {
    if (!g) {
        engine().log().Warning("ChangeColor.SetBodyMaterial: no material button given");
        return;
    }
    const int index = IndexFromName(g->name, "material");
    // Tested before anything changes, so a bad button leaves the meshes and currentMaterialID as
    // they were.
    if (index < 0 || index >= static_cast<int>(bodyMaterials.size()) || !bodyMaterials[static_cast<std::size_t>(index)]) {
        engine().log().Warning("ChangeColor.SetBodyMaterial: no body material " + std::to_string(index) + " (" +
                               std::to_string(bodyMaterials.size()) + " materials); nothing changed");
        return;
    }
    currentMaterialID = index;
    const tq::MaterialRef& material = bodyMaterials[static_cast<std::size_t>(index)];
    for (auto& mesh : paintableMeshes)
        if (mesh) mesh->SetCommonMaterial(material);
    // The chosen material may still hold colours from an earlier use, so paint, tint, decal and
    // scale are set again to match the current choices.
    material->SetColor("_Color", PaintColor());
    material->SetColor("_PearlescentColor", PearlColor());
    material->SetColor("_DecalColor", DecalColor());
    ApplyStoredDecal(*material);
    if (decalSizeSlider) material->SetFloat("_DecalUVScale", decalSizeSlider->GetValue());
}

void ChangeColor::SetDecal(tq::Ref<tq::SceneObject> g) {
    if (!g) {
        engine().log().Warning("ChangeColor.SetDecal: no decal button given");
        return;
    }
    const int index = IndexFromName(g->name, "decal");
    if (index < 0 || index >= static_cast<int>(decalTextures.size())) {
        engine().log().Warning("ChangeColor.SetDecal: no decal " + std::to_string(index) + " (" +
                               std::to_string(decalTextures.size()) + " decals); nothing changed");
        return;
    }
    // The choice is stored even when there is no current material to show it on; ApplyStoredDecal
    // then picks it up at the next start or material change.
    if (tq::Material* m = CurrentMaterial("SetDecal")) m->SetTexture("_Decal", decalTextures[static_cast<std::size_t>(index)]);
    engine().saves().SetInt(kDecalID, index);
    engine().saves().Save();
}

void ChangeColor::SaveColor() { tq::SaveStoredColor(engine(), kCarColor, PaintColor()); }

void ChangeColor::SaveDecalColor() { tq::SaveStoredColor(engine(), kDecalColor, DecalColor()); }

void ChangeColor::IsWood() {
    tq::Material* m = CurrentMaterial("IsWood");
    if (m == nullptr) return;
    // Index 4 exists only with five or more decals. The scale becomes 25 in either case, until a
    // slider change replaces it.
    if (decalTextures.size() > 4) {
        m->SetTexture("_Decal", decalTextures[4]);
    } else {
        engine().log().Warning("ChangeColor.IsWood: no wood decal (decal 4) among " + std::to_string(decalTextures.size()) +
                               " decals");
    }
    m->SetFloat("_DecalUVScale", 25);
}

void ChangeColor::SliderValueChange() {
    if (!decalSizeSlider) return;
    if (tq::Material* m = CurrentMaterial("SliderValueChange")) m->SetFloat("_DecalUVScale", decalSizeSlider->GetValue());
}

void ChangeColor::Bind(tq::ClassBinder<ChangeColor>& b) {
    b.Field("isDragging", &ChangeColor::isDragging);
    b.Field("isDecal", &ChangeColor::isDecal);
    b.Field("isPearl", &ChangeColor::isPearl);
    b.Field("decalTextures", &ChangeColor::decalTextures);
    b.Field("decalSizeSlider", &ChangeColor::decalSizeSlider);
    b.Field("paintableMeshes", &ChangeColor::paintableMeshes);
    b.Field("bodyMaterials", &ChangeColor::bodyMaterials);
    b.Field("CarColorPickerToUse", &ChangeColor::CarColorPickerToUse);
    b.Field("DecalColorPickerToUse", &ChangeColor::DecalColorPickerToUse);
    b.Field("currentMaterialID", &ChangeColor::currentMaterialID);
    b.Operation("SetBodyMaterial", &ChangeColor::SetBodyMaterial);
    b.Operation("SetDecal", &ChangeColor::SetDecal);
    b.Operation("SaveColor", &ChangeColor::SaveColor);
    b.Operation("SaveDecalColor", &ChangeColor::SaveDecalColor);
    b.Operation("IsCarColor", &ChangeColor::IsCarColor);
    b.Operation("IsDecalColor", &ChangeColor::IsDecalColor);
    b.Operation("IsPearl", &ChangeColor::IsPearl);
    b.Operation("IsNotPearl", &ChangeColor::IsNotPearl);
    b.Operation("IsWood", &ChangeColor::IsWood);
    b.Operation("SliderValueChange", &ChangeColor::SliderValueChange);
    b.Operation("SetDragging", &ChangeColor::SetDragging);
}

TQ_REGISTER(ChangeColor);
