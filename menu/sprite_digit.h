#pragma once
// Shows a non-negative integer with one image per digit, the faces taken from ten digit sprites,
// aligned left, right or centred in a row of slots. Digits beyond the number of slots are dropped
// from the most significant end.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/text.h"

enum class SpriteDigitAlignment { LEFT = 0, RIGHT = 1, CENTER = 2 };
std::vector<std::string> EnumNamesOf(SpriteDigitAlignment*);

class SpriteDigit : public tq::Component {
public:
    TQ_TYPE_NAME("SpriteDigit")

    SpriteDigitAlignment Alignment = SpriteDigitAlignment::LEFT;
    std::vector<std::string> DigitSprites;     // faces of the digits 0 to 9
    std::vector<tq::Ref<tq::Image>> DigitImage;  // the slots, left to right
    bool HideIfZero = true;
    std::vector<int> digits;  // the last number's digits, least significant first
    tq::Vec3 basePosition{0, 0, 0};
    float digitSpriteWidth = 0;
    tq::Vec3 rightVector{1, 0, 0};

    void OnCreate() override;
    void DisplayNumber(int number);

    static void Bind(tq::ClassBinder<SpriteDigit>& b) {
        b.Field("Alignment", &SpriteDigit::Alignment);
        b.Field("DigitSprites", &SpriteDigit::DigitSprites);
        b.Field("DigitImage", &SpriteDigit::DigitImage);
        b.Field("HideIfZero", &SpriteDigit::HideIfZero);
        b.Field("digits", &SpriteDigit::digits);
        b.Field("basePosition", &SpriteDigit::basePosition);
        b.Field("digitSpriteWidth", &SpriteDigit::digitSpriteWidth);
        b.Field("rightVector", &SpriteDigit::rightVector);
        b.Operation("DisplayNumber", &SpriteDigit::DisplayNumber);
    }

private:
    void ShowSlot(std::size_t slot, int digit);
};
