#pragma once
// What a canvas of the terminal view shows and how its lines are laid out: its texts, controls,
// bars and icons in scene order (Collect), flowed into lines of a given width (Flow); and the
// plain terminal text they are written in.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lib/play_words.h"
#include "engine/scene_object.h"

namespace tq::play {

// Terminal text: ASCII, one line. Common typographic characters become their ASCII forms, other
// characters outside ASCII a '?'.
std::string Plain(std::string_view s);
// "PaintColors" -> "Paint Colors", "music_slider" -> "music slider".
std::string Humanize(const std::string& name);
// Cut to `width` columns, a '~' marking the cut.
std::string Truncate(const std::string& s, int width);
// A short decimal: 1, 0.5, 0.25.
std::string Short(double v);

enum class ItemKind { Text, Button, Slider, Scrollbar, Bar };

struct Item {
    ItemKind kind = ItemKind::Text;
    std::string text;
    const SceneObject* group = nullptr;  // the parent object: buttons of one parent share lines
    Component* target = nullptr;
    bool interactable = true;
    bool marked = false;  // a picture on show inside the button (a selection highlight)
    bool icon = false;    // a picture said by its word
    bool oneLine = true;  // a text of one line
    float value = 0, min = 0, max = 1;
    bool whole = false;
};

// The items of a canvas (root) or an object under it, in scene order, with the words of `words`.
void Collect(const SceneObject& o, bool root, std::vector<Item>& items, const Words& words);

struct Seg {
    int col = 0;
    std::string text;
    std::uint8_t attr = 0;
    int item = -1;  // the control's item
};

struct Line {
    std::vector<Seg> segs;
    int width = 0;
    void Add(int col, std::string text, std::uint8_t attr, int item) {
        width = std::max(width, col + static_cast<int>(text.size()));
        segs.push_back({col, std::move(text), attr, item});
    }
};

// Lays a canvas's items out in lines of at most `width` columns. Buttons of one parent flow along
// shared lines; when several parents hold buttons, each one's line starts with its name.
std::vector<Line> Flow(const std::vector<Item>& items, const SceneObject* canvasObject, int width);

}  // namespace tq::play
