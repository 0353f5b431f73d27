#pragma once
// What a course object is to the eye, for the front ends: the road and its kerbs and lane marks,
// the solid walls beside it, the drift pad and its painted line, and the scenery around the
// course (hills, trees, rocks, buildings). The object's visual gives its size and colour; this
// names the kind, which becomes the object's role in the view (gameplay/view_facts.h). Scenery
// carries no collider, so it costs the physics nothing.
#include <string>

#include "engine/component.h"

class Scenery : public tq::Component {
public:
    TQ_TYPE_NAME("Scenery")

    // "road", "kerb", "line", "wall", "pad", "tyres", "hill", "tree", "rock", "building"
    std::string kind = "tree";

    static void Bind(tq::ClassBinder<Scenery>& b) { b.Field("kind", &Scenery::kind); }
};
