#pragma once
// Text labels and images: what the player reads and sees on a canvas.
#include <string>

#include "engine/component.h"

namespace tq {

class Text : public Component {
public:
    TQ_TYPE_NAME("Text")
    std::string text;
    Color color{1, 1, 1, 1};
    int fontSize = 14;

    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }

    static void Bind(ClassBinder<Text>& b) {
        b.Field("text", &Text::text);
        b.Field("color", &Text::color);
        b.Field("fontSize", &Text::fontSize);
    }
};

class Image : public Component {
public:
    TQ_TYPE_NAME("Image")
    std::string sprite;  // sprite id; empty: none
    Color color{1, 1, 1, 1};
    float fillFraction = 1;
    bool catchesTouches = true;  // catches touches
    Vec2 nativeSize{0, 0};      // the sprite's own size, applied by SizeToPicture
    int nativeSizeCalls = 0;

    float GetFillFraction() const { return fillFraction; }
    void SetFillFraction(float f) { fillFraction = f < 0 ? 0 : (f > 1 ? 1 : f); }
    // Sizes the object's rectangle to the sprite's own size.
    void SizeToPicture();

    static void Bind(ClassBinder<Image>& b) {
        b.Field("sprite", &Image::sprite);
        b.Field("color", &Image::color);
        b.Property("fillFraction", &Image::GetFillFraction, &Image::SetFillFraction);
        b.Field("catchesTouches", &Image::catchesTouches);
        b.Field("nativeSize", &Image::nativeSize);
    }
};

}  // namespace tq
