// The stored colour form and the paint screen's handling of stored values and button names.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/render.h"
#include "menu/change_color.h"
#include "menu/color_codec.h"
#include "menu/color_picker.h"

using namespace tq;

namespace {

// Checks the text form of a stored colour, then drives the paint screen through its pickers,
// buttons and saved values. Colours travel from a picker to the current body material and, on
// saving, through the codec into the save store; at start they come back the same way. The fixture
// builds the screen in Make rather than in SetUp, because stored values must be in place before
// the screen becomes active. Button handlers take their index from the name of the object passed
// in.
bool Logged(Engine& e, LogLevel level, const std::string& part) {
    for (const auto& l : e.log().Lines())
        if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(StoredColor, IsBase64OfATypeByteAndFourLittleEndianFloats) {
    // One type byte and four 4-byte floats make 17 bytes, which base64 turns into 24 characters,
    // the last one padding.
    EXPECT_EQ(EncodeColor({1, 0, 0, 1}), "AAAAgD8AAAAAAAAAAAAAgD8=");
    EXPECT_EQ(DecodeColor("AAAAgD8AAAAAAAAAAAAAgD8="), (Color{1, 0, 0, 1}));
    // These fractions are exact in binary, so the round trip can be compared without a tolerance.
    const Color odd{0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(EncodeColor(odd), "AAAAgD4AAAA/AABAPwAAgD8=");
    EXPECT_EQ(DecodeColor(EncodeColor(odd)), odd);
    EXPECT_EQ(DecodeColor("AAAAgD4AAAA/AABAPwAAgD8"), odd);  // padding left off
}

TEST(StoredColor, AnythingButFourFloatsReadsAsTransparentBlack) {
    Engine engine;
    engine.CreateScene("Paint");
    const std::pair<const char*, const char*> cases[] = {
        {"not base64", "AAAAgD8*AAAAAAAAAAAAgD8="},
        {"three floats", "AAAAgD8AAAAAAAAAAA=="},
        {"not a float list", "AQAAgD8AAAAAAAAAAAAAgD8="},
        {"empty", ""},
        {"bad padding", "AAAAgD8AAAAAAAAAAAAAgD8=="},
    };
    for (const auto& [what, text] : cases) {
        // The decoder reports bad text as an empty optional; LoadStoredColor is what turns that
        // into transparent black and a warning naming the key.
        EXPECT_FALSE(DecodeColor(text).has_value()) << what;
        engine.saves().SetString("CarColor", text);
        // Clearing the log ties the warning to this case and not to the one before.
        engine.log().Clear();
        EXPECT_EQ(LoadStoredColor(engine, "CarColor"), (Color{0, 0, 0, 0})) << what;
        EXPECT_TRUE(Logged(engine, LogLevel::Warning, "CarColor")) << what;
    }
    // A key that isn't there gives the same colour as an unreadable one.
    engine.saves().DeleteKey("CarColor");
    EXPECT_EQ(LoadStoredColor(engine, "CarColor"), (Color{0, 0, 0, 0}));
}

// A body with two meshes, three paint materials and five decals, and the two pickers.
struct PaintScreen : ::testing::Test {
    Engine engine;
    Scene& scene = engine.CreateScene("Menu");
    ChangeColor* paint = nullptr;
    MeshVisual* body = nullptr;
    ColorPicker* paintPicker = nullptr;
    ColorPicker* decalPicker = nullptr;
    SceneObject* button = engine.CreateObject("Button");

    void Make() {
        SceneObject* car = engine.CreateObject("Car");
        body = car->CreateComponent<MeshVisual>();
        paintPicker = engine.CreateObject("PaintPicker")->CreateComponent<ColorPicker>();
        decalPicker = engine.CreateObject("DecalPicker")->CreateComponent<ColorPicker>();
        // Both pickers use the same save store. Only this one gets a suffix; the paint picker's
        // values are read back under the plain names hueKnobUI and UIPickerColor.
        decalPicker->keySuffix = "Decal";
        SceneObject* screen = engine.CreateObject("Paint");
        // Inactive until materials, meshes, decals and pickers are set, since the screen applies
        // the stored colours and decal when it starts.
        screen->SetActiveFlag(false);
        paint = screen->CreateComponent<ChangeColor>();
        for (int i = 0; i < 3; ++i) {
            auto m = std::make_shared<Material>();
            m->name = "Body" + std::to_string(i);
            paint->bodyMaterials.push_back(m);
        }
        // The mesh starts with the first material of the list, so material 0 is both the one in
        // use and the one Current returns after Make.
        body->commonMaterials = {paint->bodyMaterials[0]};
        paint->paintableMeshes = {body};
        paint->decalTextures = {"None", "Stripes", "Flames", "Stars", "Wood"};
        paint->CarColorPickerToUse = paintPicker;
        paint->DecalColorPickerToUse = decalPicker;
        screen->SetActiveFlag(true);
        engine.Frame(1.0 / 60);
    }
    Material& Current() { return *paint->bodyMaterials[static_cast<std::size_t>(paint->currentMaterialID)]; }
    // One button object serves all presses: it is renamed first, because the handler reads the
    // index from its name.
    void Press(void (ChangeColor::*op)(Ref<SceneObject>), const std::string& name) {
        button->name = name;
        (paint->*op)(button);
    }
};

TEST_F(PaintScreen, AFreshInstallPaintsTransparentBlackWithDecalZero) {
    Make();
    EXPECT_EQ(Current().GetColor("_Color"), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Current().GetColor("_DecalColor"), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Current().GetTexture("_Decal"), "None");
}

TEST_F(PaintScreen, SavedColoursAndDecalComeBackAtTheNextStart) {
    // Both values are written before Make; written afterwards, they would miss the screen's start.
    engine.saves().SetString("CarColor", EncodeColor({1, 0, 0, 1}));
    engine.saves().SetInt("DecalID", 3);
    Make();
    EXPECT_EQ(Current().GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(Current().GetTexture("_Decal"), "Stars");
}

TEST_F(PaintScreen, AMaterialButtonSwitchesEveryMeshAndRepaintsItWithThePickers) {
    Make();
    paintPicker->SetSaturationValue(1, 1);  // red at hue 0
    paint->IsPearl();
    // Colour, pearl mode and decal are all chosen while material 0 is in use, so finding them on
    // material 2 shows that the switch paints the new material.
    Press(&ChangeColor::SetDecal, "3");
    EXPECT_EQ(engine.saves().GetInt("DecalID"), 3);
    Press(&ChangeColor::SetBodyMaterial, "2");
    EXPECT_EQ(paint->currentMaterialID, 2);
    EXPECT_EQ(body->commonMaterial(), paint->bodyMaterials[2]);
    EXPECT_EQ(Current().GetColor("_Color"), (Color{1, 0, 0, 1}));
    // With pearl on, the second colour is the complement of the paint: red gives cyan. Without it
    // the two are equal, as the dragging test expects.
    EXPECT_EQ(Current().GetColor("_PearlescentColor"), (Color{0, 1, 1, 1}));
    EXPECT_EQ(Current().GetTexture("_Decal"), "Stars");
}

TEST_F(PaintScreen, ButtonNamesThatAreNoIndexCountAsZero) {
    Make();
    // Moves away from 0 first, so that the 0 after "Gloss" is a result and not the starting value.
    Press(&ChangeColor::SetBodyMaterial, "2");
    Press(&ChangeColor::SetBodyMaterial, "Gloss");
    EXPECT_EQ(paint->currentMaterialID, 0);
    Press(&ChangeColor::SetDecal, "2b");
    // The default of -1 tells a stored 0 from a key that was never written. "2b" must not be read
    // as 2.
    EXPECT_EQ(engine.saves().GetInt("DecalID", -1), 0);
    EXPECT_TRUE(Logged(engine, LogLevel::Warning, "\"2b\" is not an index"));
}

TEST_F(PaintScreen, IndexesOutsideTheListsApplyNothing) {
    engine.saves().SetInt("DecalID", 9);
    Make();
    EXPECT_EQ(Current().GetTexture("_Decal"), "");
    EXPECT_TRUE(Logged(engine, LogLevel::Warning, "DecalID 9"));

    Press(&ChangeColor::SetDecal, "1");
    // Five decals have the indexes 0 to 4, so 5 is the first one outside. The valid press before
    // it leaves a 1 that a wrong store would overwrite.
    Press(&ChangeColor::SetDecal, "5");
    EXPECT_EQ(engine.saves().GetInt("DecalID"), 1);
    EXPECT_EQ(Current().GetTexture("_Decal"), "Stripes");

    Press(&ChangeColor::SetBodyMaterial, "-1");
    // Both names are proper numbers, but -1 and 3 lie just outside the three materials, 0 to 2.
    Press(&ChangeColor::SetBodyMaterial, "3");
    EXPECT_EQ(paint->currentMaterialID, 0);
    EXPECT_EQ(body->commonMaterial(), paint->bodyMaterials[0]);
}

TEST_F(PaintScreen, DraggingPaintsEachFrameAndSavingStoresThePickedColour) {
    Make();
    // While this flag is set, a frame copies the picker's colour to the material, so the test only
    // has to move the picker and run a frame.
    paint->SetDragging(true);
    paintPicker->SetSaturationValue(1, 1);
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Current().GetColor("_Color"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(Current().GetColor("_PearlescentColor"), (Color{1, 0, 0, 1}));
    // From here the frames paint the decal colour, taken from the other picker.
    paint->IsDecalColor();
    decalPicker->SetSaturationValue(0, 1);  // white
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Current().GetColor("_DecalColor"), (Color{1, 1, 1, 1}));
    paint->SetDragging(false);
    paint->SaveColor();
    // The paint colour is saved as red even though the decal colour was edited last.
    EXPECT_EQ(engine.saves().GetString("CarColor"), "AAAAgD8AAAAAAAAAAAAAgD8=");
}

TEST_F(PaintScreen, APickerDragThatEndsWithinAFramePaintsOnRelease) {
    Make();
    paintPicker->onDraggingChanged.bindings.push_back({Ref<SceneObject>(&paint->object()), "", "SetDragging", std::nullopt});
    // Starts at saturation 0, which is white, so the red expected below can only come from the
    // drag.
    paintPicker->SetSaturationValue(0, 1);
    // The drag starts and ends inside this call with no frame between, so painting per frame never
    // gets a turn and the release has to do it.
    SendDrag(paintPicker->object(), Vec2(200, 0));  // across the whole square: full saturation
    EXPECT_FALSE(paint->isDragging);
    EXPECT_EQ(Current().GetColor("_Color"), (Color{1, 0, 0, 1}));
    // The picker keeps its knobs for the next start.
    EXPECT_FLOAT_EQ(engine.saves().GetFloat("hueKnobUI"), 0);
    EXPECT_EQ(engine.saves().GetString("UIPickerColor"), "AAAAgD8AAAAAAAAAAAAAgD8=");
}

}  // namespace
