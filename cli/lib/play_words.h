#pragma once
// Words for the numbers and pictures of the terminal view: what a bare number on a panel is, which
// icon a picture is, and what the menu's garage has on show. They come from the scene's own roles
// (the components that fill a text) and names (of sprites and objects), never from where a text
// happens to sit on the screen.
#include <map>
#include <set>
#include <string>

#include "engine/engine.h"

namespace tq::play {

struct Words {
    // An object drawn as this one line instead of its texts and those under it.
    std::map<const SceneObject*, std::string> lines;
    // Objects whose texts another line already says.
    std::set<const SceneObject*> said;
    // A line under the canvases written over the world: the car on show and the mode (empty: none).
    std::string caption;
    // The scene the caption is about: it is shown only while no other scene's canvas is on show.
    const Scene* captionScene = nullptr;
};

Words FindWords(Engine& engine);

// A picture's word from its sprite's name ("icon_gold" -> "gold", "slot_cherry" -> "cherry"), for the
// sprites that stand for a thing (icons, slot symbols, a key); empty for frames, backdrops and bars.
std::string IconWord(const std::string& sprite);
// A control's picture of what its own label says (the menu's icons, "menu_..."): said by the
// label alone, neither a word nor a mark.
bool LabelPicture(const std::string& sprite);

}  // namespace tq::play
