// Digits in a row of four slots, in each alignment.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "menu/sprite_digit.h"

using namespace tq;

namespace {

// Shows numbers in a row of four image slots and compares which slots are visible, what they show
// and how far the row moved. Each table row gets its own engine and a freshly built display, so no
// case starts from a row that an earlier one shifted. The slots are read back as a string of
// digits and dots, to be compared with the table in one step.
struct Case {
    int number;
    SpriteDigitAlignment alignment;
    bool hideIfZero;
    const char* slots;  // per slot: the digit shown, or '.' for a hidden slot
    float shift;        // of the display along the row, in slot widths
};

TEST(SpriteDigit, ShowsTheDigitsInTheSlotsOfItsAlignment) {
    // Centring fills the slots from the left and moves the row by half the empty slots: 56 leaves
    // two empty, a shift of 1, and 7 leaves three, a shift of 1.5. A number too long for the row
    // keeps its last four digits, and a negative one shows as 0.
    const Case cases[] = {
        {1234, SpriteDigitAlignment::RIGHT, true, "1234", 0},
        {56, SpriteDigitAlignment::RIGHT, true, "..56", 0},
        {56, SpriteDigitAlignment::LEFT, true, "56..", 0},
        {56, SpriteDigitAlignment::CENTER, true, "56..", 1},
        {7, SpriteDigitAlignment::CENTER, true, "7...", 1.5f},
        {12345, SpriteDigitAlignment::RIGHT, true, "2345", 0},
        {12345, SpriteDigitAlignment::LEFT, true, "2345", 0},
        {0, SpriteDigitAlignment::RIGHT, true, "....", 0},
        {0, SpriteDigitAlignment::LEFT, false, "0...", 0},
        {0, SpriteDigitAlignment::RIGHT, false, "...0", 0},
        {-5, SpriteDigitAlignment::LEFT, false, "0...", 0},
        {1000, SpriteDigitAlignment::LEFT, true, "1000", 0},
    };
    for (const auto& c : cases) {
        Engine engine;
        engine.CreateScene("Digits");
        SceneObject* row = engine.CreateObject("Row");
        // Inactive until sprites, slots and options are set, so the component starts with all of
        // them.
        row->SetActiveFlag(false);
        row->transform().SetLocalPosition(Vec3(10, 5, 0));
        auto* digits = row->CreateComponent<SpriteDigit>();
        // The names carry a five-letter prefix, so cutting five characters off a slot's sprite
        // name leaves the digit.
        for (int d = 0; d < 10; ++d) digits->DigitSprites.push_back("digit" + std::to_string(d));
        for (int s = 0; s < 4; ++s) {
            SceneObject* slot = engine.CreateObject("Slot" + std::to_string(s), &row->transform());
            slot->CreateComponent<LayoutRect>()->size = Vec2(20, 30);
            digits->DigitImage.emplace_back(slot->CreateComponent<Image>());
        }
        digits->Alignment = c.alignment;
        digits->HideIfZero = c.hideIfZero;
        row->SetActiveFlag(true);

        digits->DisplayNumber(c.number);
        std::string shown;
        for (const auto& image : digits->DigitImage)
            shown += image->object().activeOwn() ? image->sprite.substr(5) : std::string(".");
        EXPECT_EQ(shown, c.slots) << c.number << " aligned " << static_cast<int>(c.alignment);
        // The row starts at x 10 and a slot is 20 wide: a shift of 1.5 puts it at 40.
        EXPECT_FLOAT_EQ(row->transform().localPosition().x, 10 + 20 * c.shift) << c.number;
        // The log line holds the number as passed in, so 12345 and -5 appear there in full
        // although the slots show something else.
        EXPECT_EQ(engine.log().Lines().back().text, "number " + std::to_string(c.number));
    }
}

}  // namespace
