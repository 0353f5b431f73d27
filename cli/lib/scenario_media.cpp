// Scenario conditions about what is drawn and heard:
//   expect material ADDRESS|sky [float|colour|texture|matrix] PROPERTY VALUE
//                                                  a float, colour, texture, matrix (rows) or NAME.offset,
//                                                  or a part of one (NAME.offset.x, _Color.a)
//   expect played ADDRESS CLIP [count N]           a clip an audio source played (one-shots included)
//   expect sprite ADDRESS NAME                     an image's or sprite renderer's sprite
//   expect particles ADDRESS playing|stopped
#include "cli/lib/scenario_internal.h"
#include "engine/audio.h"
#include "engine/render.h"
#include "engine/ui/text.h"

namespace tq::scenario {

namespace {

// Registers four script conditions on rendering and sound at static initialisation, through the
// initialiser of the registered constant. Each registered function reads its arguments while the
// script is parsed and returns a closure that holds them by value, because the check runs later,
// against a Runtime. A check resolves its address to a material, sound source, image or particle
// system, reads the current state and compares it with the expectation. Fail reports that the
// question could not be answered, such as an address that names nothing suitable, while Mismatch
// reports an answer other than the wanted one.
std::string Quoted(const std::string& s) { return Value(s).ToText(); }

// Either the sky or an address. When sky is true the address is left empty and MaterialAt returns
// before it would resolve it.
struct MaterialSource {
    bool sky = false;
    Address address;
};

// The material an address stands for: a material asset, or the first material of the renderer
// on an object (its own copy once it has one), or the active scene's sky.
const Material* MaterialAt(Runtime& rt, const MaterialSource& src, std::string& what, std::string& error) {
    // The description in what is filled for the caller's message. Each null return comes with an
    // error text, since the caller passes that text on unchanged.
    if (src.sky) {
        what = "the sky";
        const Material* m = SceneSky::skyMaterialNow();
        if (m == nullptr) error = "the active scene has no sky material";
        return m;
    }
    Place p;
    if (!rt.Resolve(src.address, p, error)) return nullptr;
    // The null tests must come before the type is looked into. Comparing the record with
    // Material's own registry entry lets an asset of another type fall through to the renderer
    // lookup below, which then gives the error.
    if (p.kind == Place::Kind::Value && p.data != nullptr && p.type != nullptr && p.type->kind == TypeDesc::Kind::Asset &&
        p.type->record == &Registry::Of<Material>()) {
        const auto* m = static_cast<const Material*>(p.type->derefAsset(p.data));
        if (m == nullptr) error = src.address.text + " is an empty material";
        what = src.address.text;
        return m;
    }
    // The static cast does no check of its own. It relies on ComponentOf having been asked for
    // Visual, and on a null result being returned before the pointer is used.
    auto* r = static_cast<Visual*>(p.ComponentOf(Registry::Of<Visual>(), error));
    if (r == nullptr) return nullptr;
    what = "the material of " + DescribeObject(r);
    const Material* m = r->commonMaterial().get();
    if (m == nullptr) error = DescribeObject(r) + " has no material";
    return m;
}

// The order red, green, blue, alpha matters: MaterialProperty finds a part by its position in
// "rgba", and an expected colour written as text is turned into the same list before the
// comparison.
Value ColorValue(const Color& c) { return Value(ValueList{c.r, c.g, c.b, c.a}); }

// Joins a table's names for the error message, in the map's own order: names a and b give "a, b",
// and an empty table gives "none", so the message never shows a blank list.
template <typename Map>
std::string Keys(const Map& m) {
    std::string out;
    for (const auto& [k, v] : m) out += (out.empty() ? "" : ", ") + k;
    return out.empty() ? "none" : out;
}

// Which of the material's tables a property is looked up in: any (floats, colours, textures, then
// matrices), or one that the script names because two tables hold the same name.
enum class PropertyKind { Any, Float, Colour, Texture, Matrix };

// Declared ahead because MaterialProperty calls it, once for the full name and once more for the
// name without its last part.
bool WholeProperty(const Material& m, PropertyKind kind, const std::string& name, Value& out, bool& isColor);

// The property's value as a script compares it, or one part of a vector or a colour ("_MainTex.offset.x",
// "_Color.a"); false when the material has no such property.
bool MaterialProperty(const Material& m, PropertyKind kind, const std::string& name, Value& out, bool& isColor) {
    // The full name is tried first, so a property whose own name ends in something like ".x" is
    // found as itself and not taken for a part of another one.
    if (WholeProperty(m, kind, name, out, isColor)) return true;
    const std::size_t dot = name.rfind('.');
    // Exactly one character may follow the last dot. "_Color.a" has its dot at 6 and a length of
    // 8, so 6 + 2 fits and "_Color" is looked up. "_MainTex.offset.x" leads to "_MainTex.offset"
    // in the same way. A property that is a plain number or a texture has no parts and is refused
    // by the list test.
    if (dot == std::string::npos || dot + 2 != name.size() || !WholeProperty(m, kind, name.substr(0, dot), out, isColor) ||
        !out.IsList())
        return false;
    const std::string parts = isColor ? "rgba" : "xyzw";
    // For "_Color.a" the letter a is at 3 in "rgba", so the fourth number is taken. The size test
    // refuses z and w on an offset, which has two numbers, and x on a colour is refused because it
    // is not in "rgba".
    const std::size_t i = parts.find(name.back());
    if (i == std::string::npos || i >= out.AsList().size()) return false;
    out = Value(out.AsList()[i]);
    // A single channel is a plain number, so the caller must not try to read the expected value as
    // a colour text.
    isColor = false;
    return true;
}

// Looks up a full name without splitting off a part. The material's own color and baseTexture are
// tried before the tables, so a float that is also named "color" is reached only when the script
// names the kind float.
bool WholeProperty(const Material& m, PropertyKind kind, const std::string& name, Value& out, bool& isColor) {
    isColor = false;
    const auto is = [kind](PropertyKind k) { return kind == PropertyKind::Any || kind == k; };
    const std::string suffix = ".offset";
    // Offsets belong to no named kind, so they are found only when the script gives none. The size
    // test keeps a bare ".offset" from being read as the offset of a nameless texture. Once a name
    // ends this way, the offsets table alone decides the result.
    if (kind == PropertyKind::Any && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        auto it = m.textureOffsets.find(name.substr(0, name.size() - suffix.size()));
        if (it == m.textureOffsets.end()) return false;
        out = Value(ValueList{it->second.x, it->second.y});
        return true;
    }
    if (name == "color" && is(PropertyKind::Colour)) {
        isColor = true;
        out = ColorValue(m.color);
        return true;
    }
    if (name == "baseTexture" && is(PropertyKind::Texture)) {
        out = Value(m.baseTexture);
        return true;
    }
    if (auto it = m.floats.find(name); it != m.floats.end() && is(PropertyKind::Float)) {
        out = Value(it->second);
        return true;
    }
    if (auto it = m.colors.find(name); it != m.colors.end() && is(PropertyKind::Colour)) {
        isColor = true;
        out = ColorValue(it->second);
        return true;
    }
    if (auto it = m.textures.find(name); it != m.textures.end() && is(PropertyKind::Texture)) {
        out = Value(it->second);
        return true;
    }
    if (auto it = m.matrices.find(name); it != m.matrices.end() && is(PropertyKind::Matrix)) {
        ValueList rows;
        // The first index of the stored matrix is the column and the second the row, so each pass
        // gathers one row across four columns. A translation of 5 along x, stored at [3][0], thus
        // appears as the last number of the first row.
        for (int r = 0; r < 4; ++r) rows.push_back(ValueList{it->second[0][r], it->second[1][r], it->second[2][r], it->second[3][r]});
        out = Value(std::move(rows));
        return true;
    }
    return false;
}

// The audio sources an address names: the one it is, or every one on its object.
std::vector<const SoundSource*> SourcesAt(const Place& p, std::string& error) {
    // Naming one source checks that source alone, even if its object has several. A component of
    // another type goes on to the object lookup below. An empty result is always paired with an
    // error text, which the played condition relies on.
    if (p.kind == Place::Kind::Component)
        if (const auto* s = dynamic_cast<const SoundSource*>(p.component)) return {s};
    const SceneObject* g = p.ObjectOf();
    if (g == nullptr) {
        error = "expected an object with an SoundSource, found " + Describe(p.Read());
        return {};
    }
    std::vector<const SoundSource*> out;
    for (const SoundSource* s : g->ComponentsOn<SoundSource>()) out.push_back(s);
    if (out.empty()) error = "no SoundSource on " + g->Path() + " (components: " + ComponentNames(*g) + ")";
    return out;
}

// The lambda's true only serves to initialise the constant; the registrations are its side effect.
const bool registered = [] {
    RegisterExpect("material", "expect material ADDRESS|sky [float|colour|texture|matrix] PROPERTY VALUE", [](Args& a) -> Condition {
        MaterialSource src;
        if (a.PeekWord("sky"))
            src.sky = a.Accept("sky");
        else
            src.address = a.Addr("ADDRESS");
        PropertyKind kind = PropertyKind::Any;
        // The kind is optional, so the number of remaining tokens decides. With "_Glow 0.5" two
        // are left and the first is the property; with "float _Glow 0.5" three are left and the
        // first must be one of the four kinds.
        if (a.Left() > 2) {
            const std::string k = a.OneOf("float|colour|texture|matrix", {"float", "colour", "texture", "matrix"});
            kind = k == "float" ? PropertyKind::Float : k == "colour" ? PropertyKind::Colour : k == "texture" ? PropertyKind::Texture
                                                                                                                : PropertyKind::Matrix;
        }
        const std::string property = a.Text("PROPERTY");
        const Expected want = a.ExpectedValue("VALUE");
        return [src, kind, property, want](Runtime& rt) {
            std::string what, error;
            const Material* m = MaterialAt(rt, src, what, error);
            if (m == nullptr) return Outcome::Fail(error);
            Value got;
            bool isColor = false;
            if (!MaterialProperty(*m, kind, property, got, isColor))
                return Outcome::Fail(what + " (" + Quoted(m->name) + ") has no property " + Quoted(property) + " (floats: " +
                                     Keys(m->floats) + "; colours: color, " + Keys(m->colors) + "; textures: baseTexture, " +
                                     Keys(m->textures) + "; matrices: " + Keys(m->matrices) + "; offsets: " + Keys(m->textureOffsets) +
                                     ")");
            // A colour may be written "#RRGGBB" or "#RRGGBBAA".
            if (isColor && !want.var && want.value.IsString()) {
                // The property is held as four numbers, so a literal string is first converted by
                // Color's own assign and then compared as a list. The change is made on a copy, as
                // the captured expectation is const. A variable skips this step and is compared as
                // it is.
                Color c;
                std::string colourError;
                if (!DescOf<Color>().assign(&c, want.value, AssignContext{}, colourError))
                    return Outcome::Fail("the expected colour " + want.text + ": " + colourError);
                Expected asList = want;
                asList.value = ColorValue(c);
                return asList.Check(got);
            }
            return want.Check(got);
        };
    });
    RegisterExpect("played", "expect played ADDRESS CLIP [count N]", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const std::string clip = a.Text("CLIP");
        std::optional<Expected> count;
        if (a.Accept("count")) count = a.ExpectedValue("N");
        return [addr, clip, count](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            const auto sources = SourcesAt(p, error);
            if (sources.empty()) return Outcome::Fail(error);
            int n = 0;
            // Plays are summed by name over all sources. If one source played a clip twice and
            // another once, n is 3. The full table is kept to show what was heard when the clip
            // was not.
            std::map<std::string, int> all;
            for (const SoundSource* s : sources)
                for (const auto& [name, times] : s->plays) {
                    all[name] += times;
                    if (name == clip) n += times;
                }
            // With a count, zero is compared like any other number, so "count 0" can check that a
            // clip has not played. Names are compared exactly, which means a misspelt clip also
            // counts as 0. Without a count, one play is enough.
            if (count) {
                Expected now;
                // The expected count is worked out when the check runs, and the result is used
                // both for the match and for the message, so the two agree.
                if (!count->Now(now, error)) return Outcome::Fail(error);
                if (now.Matches(Value(n))) return Outcome::Pass();
                return Outcome::Mismatch(Quoted(clip) + " played " + now.text + " time(s)", std::to_string(n));
            }
            if (n > 0) return Outcome::Pass();
            std::string heard;
            for (const auto& [name, times] : all) heard += (heard.empty() ? "" : ", ") + Quoted(name) + " " + std::to_string(times);
            return Outcome::Mismatch(Quoted(clip) + " played", heard.empty() ? "nothing played" : "played: " + heard);
        };
    });
    RegisterExpect("sprite", "expect sprite ADDRESS NAME", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Expected want = a.ExpectedValue("NAME");
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            // An address that names an Image or a SpriteVisual directly is answered from that
            // component. Otherwise the object is searched and an Image wins over a SpriteVisual,
            // so on an object with both, the renderer's sprite is checked by addressing that
            // component.
            if (p.kind == Place::Kind::Component) {
                if (const auto* im = dynamic_cast<const Image*>(p.component)) return want.Check(Value(im->sprite));
                if (const auto* sr = dynamic_cast<const SpriteVisual*>(p.component)) return want.Check(Value(sr->sprite));
            }
            const SceneObject* g = p.ObjectOf();
            if (g == nullptr) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ", not an object");
            if (const auto* im = g->ComponentOn<Image>()) return want.Check(Value(im->sprite));
            if (const auto* sr = g->ComponentOn<SpriteVisual>()) return want.Check(Value(sr->sprite));
            return Outcome::Fail("no Image or SpriteVisual on " + g->Path() + " (components: " + ComponentNames(*g) + ")");
        };
    });
    RegisterExpect("particles", "expect particles ADDRESS playing|stopped", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool playing = a.OneOf("playing|stopped", {"playing", "stopped"}) == "playing";
        return [addr, playing](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            const auto* ps = static_cast<const Particles*>(p.ComponentOf(Registry::Of<Particles>(), error));
            if (ps == nullptr) return Outcome::Fail(error);
            // The state is compared as it is at this moment. The play count in the message helps
            // to tell a system that has never started from one that has already finished.
            if (ps->isPlaying() == playing) return Outcome::Pass();
            return Outcome::Mismatch(playing ? "playing" : "stopped",
                                     std::string(ps->isPlaying() ? "playing" : "stopped") + " (played " + std::to_string(ps->playCount) +
                                         " time(s))");
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
