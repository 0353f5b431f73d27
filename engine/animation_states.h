/*
 * Keeps what game code tells an animator as plain data: SetFlag fills a map of flags, and Play
 * appends to a capped history whose last entry is the current state.
 */
#pragma once
// Animation stand-ins: an animator with bool parameters and played states, recorded for tests.
#include <map>
#include <string>
#include <vector>

#include "engine/component.h"

namespace tq {

class AnimationStates : public Component {
public:
    TQ_TYPE_NAME("AnimationStates")
    std::map<std::string, bool> bools;
    std::vector<std::string> played;  // states played, in order
    float speed = 1;

    void SetFlag(const std::string& name, bool v) { bools[name] = v; }
    // Looks up with find, since bools[name] would add an entry; a flag not in the map reads as
    // false.
    bool GetBool(const std::string& name) const {
        auto it = bools.find(name);
        return it != bools.end() && it->second;
    }
    void Play(const std::string& state) {
        played.push_back(state);
        // Holds the latest 64: the 65th play drops the oldest.
        if (played.size() > 64) played.erase(played.begin());
    }
    std::string CurrentState() const { return played.empty() ? std::string() : played.back(); }

    static void Bind(ClassBinder<AnimationStates>& b) {
        b.OnePerObject();
        b.Field("bools", &AnimationStates::bools);
        b.Field("played", &AnimationStates::played);
        b.Field("speed", &AnimationStates::speed);
        b.Operation("Play", &AnimationStates::Play);
    }
};

}  // namespace tq
