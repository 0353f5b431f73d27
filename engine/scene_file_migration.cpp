/*
 * Holds one fixed table of old and new names and answers lookups in it with a ready hint for an
 * error message. A type name is matched on its own. A field or operation also has to belong to the
 * type it was asked of, which is tested through the type registry. The table is constant once
 * built, so lookups share no changing state, and a lookup without a match yields an empty string.
 */
#include "engine/scene_file_migration.h"

#include "engine/registry.h"

namespace tq {

const std::vector<RenamedName>& RenamedNames() {
    using K = RenamedName::Kind;
    // Built on the first call, so a static initialiser elsewhere may use it. Owners are written
    // with new names because they are looked up in the registry.
    static const std::vector<RenamedName> names = {
        {K::Type, "RectTransform", "LayoutRect", {}},
        {K::Type, "Renderer", "Visual", {}},
        {K::Type, "MeshRenderer", "MeshVisual", {}},
        {K::Type, "SpriteRenderer", "SpriteVisual", {}},
        {K::Type, "Rigidbody", "Body", {}},
        {K::Type, "Rigidbody2D", "Body2D", {}},
        {K::Type, "Collider", "Shape", {}},
        {K::Type, "BoxCollider", "BoxShape", {}},
        {K::Type, "SphereCollider", "SphereShape", {}},
        {K::Type, "Collider2D", "Shape2D", {}},
        {K::Type, "BoxCollider2D", "BoxShape2D", {}},
        {K::Type, "CircleCollider2D", "CircleShape2D", {}},
        {K::Type, "PolygonCollider2D", "PolygonShape2D", {}},
        {K::Type, "Physics2DSettings", "World2DSettings", {}},
        {K::Type, "ParticleSystem", "Particles", {}},
        {K::Type, "AudioSource", "SoundSource", {}},
        {K::Type, "Animator", "AnimationStates", {}},
        {K::Type, "TweenAnimation", "PlayRewind", {}},
        {K::Field, "isTrigger", "touchOnly", {"Shape", "Shape2D"}},
        {K::Field, "useGravity", "fallsWithGravity", {"Body"}},
        {K::Field, "drag", "damping", {"Body", "Body2D"}},
        {K::Field, "angularDrag", "angularDamping", {"Body", "Body2D"}},
        {K::Field, "sortingOrder", "drawOrder", {"Visual", "Canvas"}},
        {K::Field, "playOnAwake", "playOnCreate", {"Particles", "SoundSource"}},
        {K::Field, "sizeDelta", "size", {"LayoutRect"}},
        {K::Field, "raycastTarget", "catchesTouches", {"Image"}},
        {K::Operation, "DOPlay", "Play", {"PlayRewind"}},
        {K::Operation, "DORewind", "Rewind", {"PlayRewind"}},
        {K::Operation, "DORestart", "Restart", {"PlayRewind"}},
    };
    return names;
}

namespace {
std::string Hint(const RenamedName& r) { return r.oldName + " is now " + r.newName; }

// Takes the first row whose kind and old name match and one of whose owners is `type` or a base of
// it: "drag" asked of Body gives "drag is now damping".
std::string MemberHint(RenamedName::Kind kind, const TypeInfo& type, const std::string& name) {
    for (const RenamedName& r : RenamedNames()) {
        if (r.kind != kind || r.oldName != name) continue;
        // An owner that is not registered is passed over.
        for (const std::string& owner : r.owners)
            if (const TypeInfo* t = Registry::Find(owner); t != nullptr && type.IsA(*t)) return Hint(r);
    }
    // Also reached when the name is an old one, but of unrelated types.
    return "";
}
}  // namespace

std::string RenamedTypeHint(const std::string& name) {
    for (const RenamedName& r : RenamedNames())
        if (r.kind == RenamedName::Kind::Type && r.oldName == name) return Hint(r);
    return "";
}

std::string RenamedFieldHint(const TypeInfo& type, const std::string& name) {
    return MemberHint(RenamedName::Kind::Field, type, name);
}

std::string RenamedOperationHint(const TypeInfo& type, const std::string& name) {
    return MemberHint(RenamedName::Kind::Operation, type, name);
}

}  // namespace tq
