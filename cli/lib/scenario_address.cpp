// Addresses: reading them from scripts and resolving them in the running app through the registry.
#include <algorithm>

#include "cli/lib/scenario_internal.h"
#include "engine/component.h"

namespace tq::scenario {

namespace {

// Names in messages use Value's own text form, so they look the same as the strings Describe
// prints.
std::string Quoted(const std::string& s) { return Value(s).ToText(); }

// The two characters that can begin a step. ParseAddress and Resolve cut an address at them, and
// ParseSteps ends a field name there.
bool IsStepStart(char c) { return c == '.' || c == '['; }

// "Text" matches Text, "MiniGameController" also matches SlotMachine.MiniGameController.
bool TypeNameMatches(const TypeInfo& t, const std::string& name) {
    if (t.name == name) return true;
    // The longer size guarantees there is a character before the suffix to test. That character
    // must be a dot, so "Controller" does not match SlotMachine.MiniGameController.
    return t.name.size() > name.size() && t.name.compare(t.name.size() - name.size(), name.size(), name) == 0 &&
           t.name[t.name.size() - name.size() - 1] == '.';
}

std::string FieldNames(const TypeInfo& t) {
    std::string out;
    for (const FieldInfo* f : t.AllFields()) out += (out.empty() ? "" : ", ") + f->name;
    return out.empty() ? "none" : out;
}

std::string ChildNames(const std::vector<std::unique_ptr<SceneObject>>& children) {
    std::string out;
    for (const auto& c : children) out += (out.empty() ? "" : ", ") + c->name;
    return out.empty() ? "none" : out;
}

// The transform's places and turns, read and written as fields of the object (and of its
// components): world space, or the local ones.
const FieldInfo* TransformField(const std::string& name) {
    using Get = Vec3 (*)(const Transform&);
    using Put = void (*)(Transform&, const Vec3&);
    // Builds a property-like FieldInfo: with a getter and a setter but no `address`, FieldPlace
    // reads it as a copy and writes go through the setter.
    auto make = [](const char* n, Get get, Put put) {
        FieldInfo f;
        f.name = n;
        f.type = &DescOf<Vec3>();
        // `obj` must point to a SceneObject, since the cast from void* is unchecked. A caller that
        // starts from a component passes the component's object instead.
        f.get = [get](void* obj) {
            const Vec3 v = get(static_cast<SceneObject*>(obj)->transform());
            return DescOf<Vec3>().read(&v);
        };
        // The value is converted into a local first, so one that cannot be read as a Vec3 returns
        // false and leaves the transform as it was.
        f.set = [put](void* obj, const Value& v, const AssignContext& ctx, std::string& error) {
            Vec3 x;
            if (!DescOf<Vec3>().assign(&x, v, ctx, error)) return false;
            put(static_cast<SceneObject*>(obj)->transform(), x);
            return true;
        };
        return f;
    };
    // Static because a Place keeps a pointer to its FieldInfo in `field`; the entries must outlive
    // this call, and the const vector never moves them.
    static const std::vector<FieldInfo> fields = {
        make("position", [](const Transform& t) { return t.position(); }, [](Transform& t, const Vec3& v) { t.SetPosition(v); }),
        make("localPosition", [](const Transform& t) { return t.localPosition(); },
             [](Transform& t, const Vec3& v) { t.SetLocalPosition(v); }),
        make("angles", [](const Transform& t) { return t.rotationAngles(); }, [](Transform& t, const Vec3& v) { t.SetRotationAngles(v); }),
        make("localAngles", [](const Transform& t) { return t.localRotationAngles(); },
             [](Transform& t, const Vec3& v) { t.SetLocalRotationAngles(v); }),
        make("scale", [](const Transform& t) { return t.localScale(); }, [](Transform& t, const Vec3& v) { t.SetLocalScale(v); }),
    };
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

// "Item#2": the name and the pick (2); false when the segment picks nothing.
bool SplitPick(const std::string& segment, std::string& name, std::size_t& pick) {
    // The last '#' counts, so "Row#a#2" gives the name "Row#a" and the pick 2.
    const std::size_t hash = segment.rfind('#');
    // "#2" (no name) and "Item#" (no number) pick nothing. The length test allows at most nine
    // digits, which keeps std::stoul below within range.
    if (hash == std::string::npos || hash == 0 || hash + 1 >= segment.size() || segment.size() - hash > 10) return false;
    for (std::size_t i = hash + 1; i < segment.size(); ++i)
        if (segment[i] < '0' || segment[i] > '9') return false;
    name = segment.substr(0, hash);
    pick = std::stoul(segment.substr(hash + 1));
    return true;
}

// The object among `objects` that a path segment names: the first with that exact name, else the
// k-th (from 0) of the same-named ones for "Name#k".
template <typename List>
SceneObject* PickNamed(const List& objects, const std::string& segment) {
    // The exact name is tried first over the whole list, so an object really called "Item#2" is
    // reachable and wins over the third "Item".
    for (const auto& o : objects)
        if (o->name == segment) return &*o;
    std::string name;
    std::size_t pick = 0;
    if (!SplitPick(segment, name, pick)) return nullptr;
    // `pick` is counted down only on objects whose name matches, because && skips the right side
    // otherwise. For "Item#2" the first two Items lower it from 2 to 0 and the third is returned.
    for (const auto& o : objects)
        if (o->name == name && pick-- == 0) return &*o;
    return nullptr;
}

// "/Canvas/Coins" gives "Canvas" and "Coins"; the leading slash is optional. The result holds at
// least one segment, even for an empty path, and MissingPath relies on that when it reads segs[0].
std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> segs;
    for (std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;;) {
        const std::size_t next = path.find('/', start);
        segs.push_back(path.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    return segs;
}

// Goes down one level per segment, with a null `at` standing for the scene's root. Each level
// settles on one object and never goes back: if only the second of two "Panel" siblings has a
// "Button", "/Panel/Button" finds nothing and "/Panel#1/Button" is needed.
SceneObject* FindInScene(const Scene& scene, const std::string& path) {
    SceneObject* at = nullptr;
    for (const std::string& seg : PathSegments(path)) {
        at = at == nullptr ? PickNamed(scene.roots(), seg) : PickNamed(at->children(), seg);
        if (at == nullptr) return nullptr;
    }
    return at;
}

// Why "Name#k" picks nothing among objects: how many of that name there are.
template <typename List>
std::string PickReason(const List& objects, const std::string& segment) {
    std::string name;
    std::size_t pick = 0;
    if (!SplitPick(segment, name, pick)) return "";
    std::size_t n = 0;
    for (const auto& o : objects) n += o->name == name ? 1 : 0;
    // With three Items, "Item#5" gives a text ending in "(#0 to #2)". Empty when the segment has
    // no pick or nothing bears the name; MissingPath then lists the existing names instead.
    return n == 0 ? "" : ": there " + std::string(n == 1 ? "is " : "are ") + std::to_string(n) + " named " + Quoted(name) +
                             " (#0" + (n > 1 ? " to #" + std::to_string(n - 1) : std::string()) + ")";
}

Place ObjectPlace(SceneObject* g) {
    Place p;
    p.kind = Place::Kind::Object;
    p.object = g;
    return p;
}

// `object` is filled in as well, so ObjectOf and ComponentOf can use the owner without looking at
// the kind again.
Place ComponentPlace(Component* c) {
    Place p;
    p.kind = Place::Kind::Component;
    p.component = c;
    p.object = &c->object();
    return p;
}

Place PlaceOfObject(Object* o) {
    if (auto* c = dynamic_cast<Component*>(o)) return ComponentPlace(c);
    return ObjectPlace(dynamic_cast<SceneObject*>(o));
}

// Makes the place for one field of `owner`. The result is built in a local because callers pass
// the very place they are about to overwrite as `from`.
Place FieldPlace(void* owner, const FieldInfo& f, const Place& from) {
    Place p;
    p.kind = Place::Kind::Value;
    p.type = f.type;
    p.owner = owner;
    p.field = &f;
    // A restriction on the containing place carries over to its fields, and the first reason found
    // is the one kept.
    if (!from.readOnlyReason.empty()) p.readOnlyReason = from.readOnlyReason;
    if (f.address) {
        p.data = f.address(owner);
    } else {
        // A property has no storage to point to: its value is read once, here, and `data` stays
        // null. Writing needs `owner` and `field`, so a property without a setter is marked
        // read-only.
        p.value = f.get(owner);
        if (!f.set && p.readOnlyReason.empty()) p.readOnlyReason = "the property " + f.name + " is read-only";
    }
    return p;
}

// A part taken out of a copied value. It has no storage, owner or field to write through, so the
// caller must supply the reason.
Place DetachedValue(Value v, const std::string& reason) {
    Place p;
    p.kind = Place::Kind::Value;
    p.value = std::move(v);
    p.readOnlyReason = reason;
    return p;
}

// The object or component a reference place points to; null with `error` when empty.
bool Follow(const Place& p, const std::string& where, Place& out, std::string& error) {
    // There are three results: false when the place is no reference at all, true with `error` set
    // when the reference is empty, and true with `out` filled. `error` is not cleared here, so
    // callers pass an empty string and test it after a true result.
    Object* target = nullptr;
    if (p.data != nullptr && p.type != nullptr && p.type->deref) {
        target = p.type->deref(p.data);
    } else if (p.data == nullptr && p.value.IsObject()) {
        // A reference obtained through a property exists only as a value, so the object is taken
        // from the copy rather than from storage.
        target = p.value.AsObject();
    } else {
        return false;
    }
    if (target == nullptr) {
        error = where + " is an empty reference";
        return true;
    }
    out = PlaceOfObject(target);
    return true;
}

bool StepObject(Place& p, const AddressStep& s, const std::string& where, std::string& error) {
    SceneObject& g = *p.object;
    if (s.isIndex) {
        error = where + " is the object " + g.Path() + ": an index needs a list";
        return false;
    }
    // The transform's names come before the components, so "/Cube.position" is the object's
    // position even if a component has a `position` field. That field is reached by naming its
    // component first, as StepRecord looks at a component's own fields before the transform's.
    if (const FieldInfo* t = TransformField(s.name)) {
        p = FieldPlace(&g, *t, p);
        return true;
    }
    // All component types are compared before any field, so a type name wins over a field of the
    // same name on an earlier component. Of several components that match, the first is taken.
    for (const auto& c : g.components())
        if (TypeNameMatches(c->typeInfo(), s.name)) {
            p = ComponentPlace(c.get());
            return true;
        }
    // A field may be named without its component; the first component that has it supplies it.
    for (const auto& c : g.components())
        if (const FieldInfo* f = c->typeInfo().FindField(s.name)) {
            p = FieldPlace(c.get(), *f, p);
            return true;
        }
    std::string known = "transform: position, localPosition, angles, localAngles, scale";
    for (const auto& c : g.components()) known += "; " + c->typeInfo().name + ": " + FieldNames(c->typeInfo());
    error = "no component or field " + Quoted(s.name) + " on " + g.Path() + " (" + known + ")";
    return false;
}

// Takes a field step on a component, a record held in a field, or an asset's record. `record` is
// the address that `info` describes, and it becomes the owner of the resulting field.
bool StepRecord(Place& p, void* record, const TypeInfo& info, const AddressStep& s, const std::string& where,
                std::string& error) {
    if (s.isIndex) {
        error = where + " is " + (p.component != nullptr && p.kind == Place::Kind::Component ? "a component" : "a record") +
                " of " + info.name + ": an index needs a list";
        return false;
    }
    const FieldInfo* f = info.FindField(s.name);
    // Only a component itself borrows the transform's fields, and only for names it does not
    // declare. Records and assets have no object of their own to ask.
    if (f == nullptr && p.kind == Place::Kind::Component && p.component == record) {
        if (const FieldInfo* t = TransformField(s.name)) {
            // The owner passed on is the scene object, not `record`, because the transform
            // accessors cast their argument to SceneObject.
            p = FieldPlace(&p.component->object(), *t, p);
            return true;
        }
    }
    if (f == nullptr) {
        error = info.name + " at " + where + " has no field " + Quoted(s.name) + " (fields: " + FieldNames(info) + ")";
        return false;
    }
    p = FieldPlace(record, *f, p);
    return true;
}

// Steps into a value as data, for places where typed storage offers no way in. The parts it yields
// are copies, hence DetachedValue with a reason against writing.
bool StepValue(Place& p, const AddressStep& s, const std::string& where, std::string& error) {
    const Value v = p.Read();
    // A reason found earlier in the address is kept, since it names the actual cause.
    const std::string reason = p.readOnlyReason.empty() ? where + " is a copy read through a property" : p.readOnlyReason;
    if (s.isIndex) {
        if (!v.IsList()) {
            error = where + " is " + Describe(v) + ", not a list";
            return false;
        }
        if (s.index >= v.AsList().size()) {
            error = where + " has " + std::to_string(v.AsList().size()) + " element(s): no index " + std::to_string(s.index);
            return false;
        }
        p = DetachedValue(v.AsList()[s.index], reason);
        return true;
    }
    // On a four-part list both letter sets work: "b" finds index 2 in "rgba" and "z" finds index 2
    // in "xyzw". On a three-part list "w" gives index 3, which is out of range, so it falls
    // through to the error below.
    if (v.IsList() && v.AsList().size() >= 2 && v.AsList().size() <= 4 && s.name.size() == 1) {
        // A vector's or a colour's parts by name.
        const std::string parts = v.AsList().size() == 4 && (s.name == "r" || s.name == "g" || s.name == "b" || s.name == "a")
                                      ? "rgba"
                                      : "xyzw";
        const std::size_t i = parts.find(s.name[0]);
        if (i != std::string::npos && i < v.AsList().size() && v.AsList()[i].IsNumber()) {
            p = DetachedValue(v.AsList()[i], reason);
            return true;
        }
    }
    if (!v.IsMap()) {
        error = where + " is " + Describe(v) + ": it has no field " + Quoted(s.name);
        return false;
    }
    auto it = v.AsMap().find(s.name);
    if (it == v.AsMap().end()) {
        std::string keys;
        for (const auto& [k, x] : v.AsMap()) keys += (keys.empty() ? "" : ", ") + k;
        error = where + " has no key " + Quoted(s.name) + " (keys: " + (keys.empty() ? "none" : keys) + ")";
        return false;
    }
    p = DetachedValue(it->second, reason);
    return true;
}

// Moves `p` one step on, choosing the handler by what the place is. Objects and components are
// settled at once; a value is tried as a reference, then as typed storage, and last as plain data.
bool ApplyStep(Place& p, const AddressStep& s, const std::string& where, std::string& error) {
    using K = TypeDesc::Kind;
    switch (p.kind) {
        case Place::Kind::Object: return StepObject(p, s, where, error);
        case Place::Kind::Component: return StepRecord(p, p.component, p.component->typeInfo(), s, where, error);
        case Place::Kind::Value: break;
    }
    Place target;
    std::string refError;
    // A reference is followed without using up the step, so ".target.text" looks for `text` on the
    // object that `target` points to. A true result may still mean an empty reference, which is
    // why refError is tested.
    if (Follow(p, where, target, refError)) {
        if (!refError.empty()) {
            error = refError;
            return false;
        }
        // Replacing the whole place also drops any read-only reason: a read-only reference does
        // not make the object behind it read-only. The recursion goes one level deep, as the
        // target is an object or a component.
        p = target;
        return ApplyStep(p, s, where, error);
    }
    if (p.data != nullptr && p.type != nullptr) {
        const TypeDesc& t = *p.type;
        if (t.kind == K::Record && t.record != nullptr) return StepRecord(p, p.data, *t.record, s, where, error);
        // An asset is passed through like a reference: the step applies to the record behind it,
        // and an empty asset is an error.
        if (t.kind == K::Asset && t.record != nullptr && t.derefAsset) {
            void* record = t.derefAsset(p.data);
            if (record == nullptr) {
                error = where + " is an empty " + t.record->name + " asset";
                return false;
            }
            return StepRecord(p, record, *t.record, s, where, error);
        }
        // Indexing the list in its storage keeps a pointer to the element, so the element can be
        // written. A list that came from a property has no `data` and is indexed as a copy in
        // StepValue.
        if (t.kind == K::List && s.isIndex && t.at && t.element != nullptr) {
            const std::size_t n = t.size(p.data);
            if (s.index >= n) {
                error = where + " has " + std::to_string(n) + " element(s): no index " + std::to_string(s.index);
                return false;
            }
            Place e;
            e.kind = Place::Kind::Value;
            e.data = t.at(p.data, s.index);
            e.type = t.element;
            e.readOnlyReason = p.readOnlyReason;
            p = e;
            return true;
        }
    }
    return StepValue(p, s, where, error);
}

// Writes a step back in the form ParseSteps reads.
std::string StepText(const AddressStep& s) { return s.isIndex ? "[" + std::to_string(s.index) + "]" : "." + s.name; }

// `where` is taken by value and grows with each step done, so an error names the part of the
// address already reached: a bad index in "/Shop.items[9]" is reported at "/Shop.items". On
// failure `p` stays at that last place.
bool WalkSteps(Place& p, const std::vector<AddressStep>& steps, std::string where, std::string& error) {
    for (const auto& s : steps) {
        if (!ApplyStep(p, s, where, error)) return false;
        where += StepText(s);
    }
    return true;
}

// Without a scene in the address, every loaded scene is searched. An empty result can also mean
// that no scene is loaded, so callers tell failure by `error`, not by the list.
std::vector<Scene*> ScenesOf(Engine& e, const Address& a, std::string& error) {
    if (a.scene.empty()) return e.LoadedScenes();
    if (Scene* s = e.FindLoadedScene(a.scene)) return {s};
    std::string names;
    for (Scene* s : e.LoadedScenes()) names += (names.empty() ? "" : ", ") + s->name();
    error = "no loaded scene " + Quoted(a.scene) + " (loaded: " + names + ")";
    return {};
}

// Why a path does not lead to an object: the first segment that is missing, and what is there.
std::string MissingPath(const std::vector<Scene*>& scenes, const std::vector<std::string>& segs, const Address& a) {
    SceneObject* at = nullptr;
    std::string pickReason;
    // The first scene with a matching root supplies the object that the explanation follows. The
    // loop still visits the others for a pick reason, which is used only when no root matched.
    for (Scene* s : scenes) {
        if (at == nullptr) at = PickNamed(s->roots(), segs[0]);
        if (pickReason.empty()) pickReason = PickReason(s->roots(), segs[0]);
    }
    if (at == nullptr) {
        std::string roots;
        for (Scene* s : scenes)
            for (const auto& r : s->roots()) roots += (roots.empty() ? "" : ", ") + r->name;
        return "no object " + Quoted(segs[0]) + " at the root of " +
               (a.scene.empty() ? std::string("the loaded scenes") : "scene " + a.scene) +
               (pickReason.empty() ? " (roots: " + (roots.empty() ? "none" : roots) + ")" : pickReason);
    }
    for (std::size_t i = 1; i < segs.size(); ++i) {
        SceneObject* next = PickNamed(at->children(), segs[i]);
        if (next == nullptr) {
            // A failed "Name#k" is explained by how many objects have that name; otherwise the
            // children are listed.
            const std::string why = PickReason(at->children(), segs[i]);
            return "no object " + Quoted(segs[i]) + " under " + at->Path() +
                   (why.empty() ? " (children: " + ChildNames(at->children()) + ")" : why);
        }
        at = next;
    }
    return "no object at " + a.text;
}

}  // namespace

// ".levels[0].reward" becomes three steps: the field levels, the index 0 and the field reward. An
// empty text gives no steps; anything malformed throws ParseError.
std::vector<AddressStep> ParseSteps(const std::string& steps) {
    std::vector<AddressStep> out;
    std::size_t i = 0;
    while (i < steps.size()) {
        AddressStep s;
        if (steps[i] == '.') {
            std::size_t j = i + 1;
            while (j < steps.size() && !IsStepStart(steps[j]) && steps[j] != ']') ++j;
            s.name = steps.substr(i + 1, j - i - 1);
            if (s.name.empty()) throw ParseError("a field name is missing after \".\" in " + Quoted(steps));
            i = j;
        } else if (steps[i] == '[') {
            const std::size_t close = steps.find(']', i);
            const std::string digits = steps.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            // `digits` runs to the end of the text when no ']' was found, so `close` is tested
            // here, before it is used to move on. At most nine digits are accepted, which keeps
            // std::stoul in range.
            if (close == std::string::npos || digits.empty() ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 9)
                throw ParseError("an index is written [N] with a number N, in " + Quoted(steps));
            s.isIndex = true;
            s.index = std::stoul(digits);
            i = close + 1;
        } else {
            throw ParseError("expected \".field\" or \"[index]\" at " + Quoted(steps.substr(i)));
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Checks the form of an address without looking at any scene, so a malformed one is refused before
// the app has to run. Only a component type is looked up here; object names wait for Resolve.
Address ParseAddress(const std::string& text) {
    Address a;
    a.text = text;
    if (!text.empty() && text[0] == '@') {
        // "@Type#k.steps": the k-th live component of the type.
        std::string body = text.substr(1);
        const std::size_t hash = body.find('#');
        if (hash != std::string::npos) {
            std::size_t digits = hash + 1;
            while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') ++digits;
            // The pick needs one to nine digits, followed by a step or the end: "@Coin#2.value"
            // passes, "@Coin#" and "@Coin#2x" do not.
            if (digits == hash + 1 || digits - hash > 10 || (digits < body.size() && !IsStepStart(body[digits])))
                throw ParseError("a component is picked as @Type#k with a number k, in " + Quoted(text));
            a.pick = std::stoul(body.substr(hash + 1, digits - hash - 1));
            // The pick is cut out so that the type name and the steps join up again:
            // "Coin#2.value" becomes "Coin.value" with pick 2.
            body = body.substr(0, hash) + body.substr(digits);
        }
        // The longest run of dotted names that is a registered type: "@SlotMachine.MiniGameController.x".
        std::size_t end = 0;
        while (end < body.size() && body[end] != '[') ++end;
        const std::string head = body.substr(0, end);
        // The cut positions run from longest to shortest. For "SlotMachine.MiniGameController.x"
        // the whole text is tried first, then "SlotMachine.MiniGameController", then
        // "SlotMachine"; whatever follows the cut that fits is the steps.
        std::vector<std::size_t> cuts{head.size()};
        for (std::size_t i = head.size(); i-- > 0;)
            if (head[i] == '.') cuts.push_back(i);
        for (std::size_t cut : cuts) {
            const TypeInfo* t = Registry::Find(head.substr(0, cut));
            if (t != nullptr && t->isComponent) {
                a.type = t;
                a.steps = body.substr(cut);
                break;
            }
        }
        if (a.type == nullptr) {
            const std::string first = head.substr(0, head.find('.'));
            throw ParseError("no component type " + Quoted(head.empty() ? text : first) + " in " + Quoted(text));
        }
        // The result is dropped on purpose: the call is there to throw on malformed steps now.
        // Resolve parses them again when it walks them.
        ParseSteps(a.steps);
        return a;
    }
    std::string path = text;
    const std::size_t colon = text.find(":/");
    const std::size_t slash = text.find('/');
    // The scene prefix must end before the first slash. In "Menu:/Canvas" the colon is at 4 and
    // the slash at 5, so the scene is Menu; in "/A:/B" the colon belongs to an object's name.
    if (colon != std::string::npos && colon < slash) {
        a.scene = text.substr(0, colon);
        path = text.substr(colon + 1);
    }
    if (path.empty() || path[0] != '/' || path.size() < 2)
        throw ParseError("expected an address (/Path/To/Object, Scene:/Path or @Type), got " + Quoted(text));
    const std::size_t last = path.rfind('/');
    const std::string lastSeg = path.substr(last + 1);
    // Only the last segment can carry steps; dots in earlier segments are part of the names. A cut
    // of 0 means that nothing stands before the first step, as in "/A/" or "/A/.x".
    std::size_t cut = 0;
    while (cut < lastSeg.size() && !IsStepStart(lastSeg[cut])) ++cut;
    if (cut == 0) throw ParseError("an object name is missing in " + Quoted(text));
    if (path.find("//") != std::string::npos) throw ParseError("an empty object name in " + Quoted(text));
    // Everything from the first '.' or '[' must read as steps, even where it may turn out to be
    // part of the object's name. Which of the two it is depends on the objects that exist, so the
    // path is stored unsplit.
    ParseSteps(lastSeg.substr(cut));
    a.path = path;
    return a;
}

// ------------------------------------------------------------------ resolution

std::vector<Component*> LiveComponents(Engine& e, const TypeInfo& type) {
    // This order is what the k in "@Type#k" counts. The second search adds only components whose
    // object is inactive in the tree, so the active ones are not listed twice.
    std::vector<Component*> all = e.FindComponents(type, false);
    for (Component* c : e.FindComponents(type, true))
        if (!c->object().activeInTree()) all.push_back(c);
    return all;
}

bool Runtime::Resolve(const Address& a, Place& place, std::string& error) {
    Engine& e = engine();
    // Must be cleared first: after ScenesOf, a leftover message would be taken for a missing
    // scene.
    error.clear();
    if (a.type != nullptr) {
        const std::vector<Component*> found = LiveComponents(e, *a.type);
        if (found.empty()) {
            error = "no " + a.type->name + " in the loaded scenes";
            return false;
        }
        if (a.pick >= found.size()) {
            error = "no @" + a.type->name + "#" + std::to_string(a.pick) + ": there " + (found.size() == 1 ? "is " : "are ") +
                    std::to_string(found.size()) + " (#0" + (found.size() > 1 ? " to #" + std::to_string(found.size() - 1) : "") + ")";
            return false;
        }
        place = ComponentPlace(found[a.pick]);
        const std::string where = "@" + a.type->name + (a.pick > 0 ? "#" + std::to_string(a.pick) : "");
        return WalkSteps(place, ParseSteps(a.steps), where, error);
    }
    const std::vector<Scene*> scenes = ScenesOf(e, a, error);
    if (!error.empty()) return false;
    // Object names may hold dots: the longest name that exists wins, the rest are steps.
    const std::size_t last = a.path.rfind('/');
    const std::string dir = a.path.substr(0, last + 1);
    const std::string lastSeg = a.path.substr(last + 1);
    // For "Item.1.text" the names tried are "Item.1.text", "Item.1" and "Item", in that order. The
    // loop stops at index 1, so the object name is never empty.
    std::vector<std::size_t> cuts{lastSeg.size()};
    for (std::size_t i = lastSeg.size(); i-- > 1;)
        if (IsStepStart(lastSeg[i])) cuts.push_back(i);
    for (std::size_t cut : cuts) {
        const std::string objectPath = dir + lastSeg.substr(0, cut);
        // Each candidate name is looked for in all the scenes before a shorter one is tried, so a
        // longer name in a later scene wins over a shorter one in the first.
        for (Scene* s : scenes) {
            if (SceneObject* g = FindInScene(*s, objectPath)) {
                std::vector<AddressStep> steps;
                try {
                    steps = ParseSteps(lastSeg.substr(cut));
                } catch (const ParseError&) {
                    continue;
                }
                place = ObjectPlace(g);
                const std::string where = (a.scene.empty() ? "" : a.scene + ":") + objectPath;
                // The first object found decides: if one of its steps fails, that error is
                // returned and no shorter name or other scene is tried.
                return WalkSteps(place, steps, where, error);
            }
        }
    }
    // The shortest candidate, cuts.back(), leaves the steps off, so the message speaks of the
    // object and not of "Item.text".
    error = MissingPath(scenes, PathSegments(dir.substr(1) + lastSeg.substr(0, cuts.back())), a);
    return false;
}

// A variable and an address are read now, when the step runs, while a literal was fixed when the
// script was read. An address of an object or component gives a reference to it.
bool Runtime::ValueOf(const Args::ValueArg& arg, Value& out, std::string& error) {
    if (arg.var) return arg.var->Evaluate(out, error);
    if (!arg.isAddress) {
        out = arg.value;
        return true;
    }
    Place p;
    if (!Resolve(arg.address, p, error)) return false;
    out = p.Read();
    return true;
}

AssignContext Runtime::Context() {
    AssignContext ctx;
    // Both functions capture `this`, so the context must not be used after the runtime is gone.
    ctx.resolveObject = [this](const std::string& path, std::string& error) -> Object* {
        Place p;
        try {
            if (!Resolve(ParseAddress(path), p, error)) return nullptr;
        } catch (const ParseError& e) {
            error = e.what();
            return nullptr;
        }
        // Reading the place lets the path lead to an object, a component or a field holding a
        // reference; in the last case the field's target is returned. An empty reference is
        // refused.
        const Value v = p.Read();
        if (!v.IsObject() || v.AsObject() == nullptr) {
            error = path + " is not an object";
            return nullptr;
        }
        return v.AsObject();
    };
    ctx.resolveAsset = [this](const std::string& kind, const std::string& name, std::string& error) -> std::shared_ptr<void> {
        // Scenes are searched in loaded order and the first asset of that kind and name is used.
        for (Scene* s : engine().LoadedScenes()) {
            auto k = s->assets.find(kind);
            if (k == s->assets.end()) continue;
            auto it = k->second.find(name);
            if (it != k->second.end()) return it->second;
        }
        error = "no " + kind + " asset named " + Quoted(name) + " in the loaded scenes";
        return nullptr;
    };
    return ctx;
}

// ------------------------------------------------------------------ places

Value Place::Read() const {
    switch (kind) {
        case Kind::Object: return Value(ObjectValue{object});
        case Kind::Component: return Value(ObjectValue{component});
        case Kind::Value: break;
    }
    // Storage is read afresh on each call, so later changes show up. A property's value is the
    // copy taken when the address was resolved, and resolving again is needed to see a new one.
    return data != nullptr && type != nullptr ? type->read(data) : value;
}

SceneObject* Place::ObjectOf() const {
    // Component places carry their owner in `object`, so both non-value kinds are answered here.
    if (kind != Kind::Value) return object;
    Place target;
    std::string error;
    // An empty reference and a value that is no reference both end as null; the message is
    // dropped.
    if (Follow(*this, "", target, error) && error.empty()) return target.object;
    return nullptr;
}

Component* Place::ComponentOf(const TypeInfo& t, std::string& error) const {
    Place target = *this;
    if (kind == Kind::Value) {
        std::string refError;
        if (!Follow(*this, "the reference", target, refError)) {
            error = "expected an object or a reference, found " + Describe(Read());
            return nullptr;
        }
        if (!refError.empty()) {
            error = refError;
            return nullptr;
        }
    }
    // A component that already is a `t` is returned itself, which matters when its object has
    // several. Otherwise the search moves to its object, so a place at one component can lead to
    // another beside it.
    if (target.kind == Kind::Component && t.isInstance(target.component)) return target.component;
    if (Component* c = target.object->ComponentOn(t)) return c;
    error = "no " + t.name + " on " + target.object->Path() + " (components: " + ComponentNames(*target.object) + ")";
    return nullptr;
}

// ------------------------------------------------------------------ descriptions

std::string ComponentNames(const SceneObject& o) {
    std::string out;
    for (const auto& c : o.components()) out += (out.empty() ? "" : ", ") + c->typeInfo().name;
    return out.empty() ? "none" : out;
}

std::string DescribeObject(const Object* o) {
    if (o == nullptr) return "null";
    if (const auto* c = dynamic_cast<const Component*>(o)) return c->typeInfo().name + " on " + c->object().Path();
    if (const auto* g = dynamic_cast<const SceneObject*>(o)) return g->Path();
    return "<object>";
}

std::string Describe(const Value& v) {
    // Objects are handled before anything else so that they show as paths. Lists and maps call
    // Describe on their parts for the same reason: a reference nested in them is a path too.
    if (v.IsObject()) return DescribeObject(v.AsObject());
    if (v.IsNumber() && !v.IsInt()) return FormatNumber(v.AsDouble());
    if (v.IsList()) {
        std::string out = "[";
        // The text starts with the bracket, so a size above 1 means that an element has been
        // written and a separator is due.
        for (const auto& e : v.AsList()) out += (out.size() > 1 ? ", " : "") + Describe(e);
        return out + "]";
    }
    if (v.IsMap()) {
        std::string out = "{";
        for (const auto& [k, e] : v.AsMap()) out += (out.size() > 1 ? ", " : "") + Quoted(k) + ": " + Describe(e);
        return out + "}";
    }
    return v.ToText();
}

}  // namespace tq::scenario
