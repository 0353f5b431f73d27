/*
 * Splits a number into decimal digits and spreads them over a row of image slots. OnCreate records
 * the resting position and the width of the first slot; DisplayNumber then fills the digits, shows
 * or hides each slot, and for centring shifts the whole object from that resting position.
 */
#include "menu/sprite_digit.h"

#include "engine/engine.h"
#include "engine/ui/canvas.h"

std::vector<std::string> EnumNamesOf(SpriteDigitAlignment*) { return {"LEFT", "RIGHT", "CENTER"}; }

void SpriteDigit::OnCreate() {
    digits.assign(DigitImage.size(), 0);
    basePosition = transform().localPosition();
    digitSpriteWidth = 0;
    if (!DigitImage.empty() && DigitImage[0])
        if (auto* rect = DigitImage[0]->ComponentOn<tq::LayoutRect>()) digitSpriteWidth = rect->size.x;
}

void SpriteDigit::ShowSlot(std::size_t slot, int digit) {
    // Callers pass a slot below DigitImage.size(); there is no check here. A digit without a
    // sprite leaves the slot visible with its former face.
    tq::Image* image = DigitImage[slot].get();
    if (image == nullptr) return;
    image->object().SetActiveFlag(true);
    if (digit >= 0 && digit < static_cast<int>(DigitSprites.size())) {
        image->sprite = DigitSprites[static_cast<std::size_t>(digit)];
    } else {
        engine().log().Warning("SpriteDigit: no sprite for the digit " + std::to_string(digit));
    }
}

void SpriteDigit::DisplayNumber(int number) {
    engine().log().Info("number " + std::to_string(number));
    const std::size_t slots = DigitImage.size();
    digits.assign(slots, 0);
    std::size_t count = 0;
    // 305 in five slots gives 5, 0, 3, 0, 0 with count 3. Zero and negative numbers never enter
    // the loop and leave count at 0.
    for (int n = number; n > 0 && count < slots; n /= 10) digits[count++] = n % 10;
    if (count == 0 && !HideIfZero && slots > 0) {
        digits[0] = 0;
        count = 1;
    }
    auto hide = [this](std::size_t slot) {
        if (DigitImage[slot]) DigitImage[slot]->object().SetActiveFlag(false);
    };
    if (Alignment == SpriteDigitAlignment::RIGHT) {
        const std::size_t hidden = slots - count;
        for (std::size_t s = 0; s < hidden; ++s) hide(s);
        // For 305 in five slots, slots 2, 3 and 4 take digits[2], digits[1] and digits[0].
        for (std::size_t s = hidden; s < slots; ++s) ShowSlot(s, digits[slots - 1 - s]);
        return;
    }
    for (std::size_t s = 0; s < slots; ++s) {
        if (s < count) {
            ShowSlot(s, digits[count - 1 - s]);
        } else {
            hide(s);
        }
    }
    // Two spare slots shift the row right by one slot width. Starting from basePosition keeps
    // repeated calls from adding up.
    if (Alignment == SpriteDigitAlignment::CENTER)
        transform().SetLocalPosition(basePosition + rightVector * (digitSpriteWidth * static_cast<float>(slots - count) * 0.5f));
}

TQ_REGISTER(SpriteDigit);
