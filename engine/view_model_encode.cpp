// The wire form of the view model: a snapshot as one JSON object, and the JSON merge patch
// (RFC 7386) from one view to the next. Collections are objects keyed by the entries' ids, so a
// patch names only the entries that changed (a removed one as null); arrays are replaced whole.
// The patch is worked out on the structures, entry by entry: only an entry that differs is turned
// into JSON, and then only its changed fields are written.
#include <charconv>
#include <cmath>
#include <string>

#include "engine/view_model.h"

namespace tq {

namespace {

using json = nlohmann::json;

json Arr(const ViewVec2& v) { return json::array({v[0], v[1]}); }
json Arr(const ViewVec3& v) { return json::array({v[0], v[1], v[2]}); }
json Arr(const ViewVec4& v) { return json::array({v[0], v[1], v[2], v[3]}); }

std::string Id(std::uint64_t id) { return id == 0 ? std::string() : std::to_string(id); }

json ToJson(const ViewCanvas& c) { return {{"name", c.name}, {"order", c.order}, {"shown", c.shown}}; }

json ToJson(const ViewWidget& w) {
    json j = {{"canvas", Id(w.canvas)}, {"parent", Id(w.parent)}, {"name", w.name},
              {"order", w.order},       {"rect", Arr(w.rect)},    {"kind", w.kind},
              {"color", Arr(w.color)},  {"interactable", w.interactable}, {"raycast", w.raycast}};
    if (w.kind == "text" || !w.text.empty()) {  // as HasText below
        j["text"] = w.text;
        j["size"] = w.size;
        j["align"] = w.align;
    }
    if (!w.sprite.empty() || w.kind == "image" || w.fill != 1) {  // as HasImage below
        j["sprite"] = w.sprite;
        j["fill"] = w.fill;
    }
    if (!w.category.empty()) j["category"] = w.category;
    if (w.hasValue) {
        j["value"] = w.value;
        j["min"] = w.min;
        j["max"] = w.max;
    }
    return j;
}

json ToJson(const ViewObject& o) {
    json j = {{"name", o.name},        {"scene", o.scene},   {"pos", Arr(o.pos)},     {"rot", Arr(o.rot)},
              {"scale", Arr(o.scale)}, {"shape", o.shape},   {"size", Arr(o.size)},   {"center", Arr(o.center)},
              {"color", Arr(o.color)}, {"glyph", o.glyph},   {"solid", o.solid},      {"tag", o.tag},
              {"role", o.role},        {"is2d", o.is2d}};
    if (!o.points.empty()) {
        json pts = json::array();
        for (const ViewVec2& p : o.points) pts.push_back(Arr(p));
        j["points"] = std::move(pts);
    }
    if (!o.sprite.empty()) j["sprite"] = o.sprite;
    return j;
}

json ToJson(const ViewCamera& c) {
    return {{"pos", Arr(c.pos)}, {"rot", Arr(c.rot)}, {"fov", c.fov},     {"ortho", c.ortho},
            {"orthoSize", c.orthoSize}, {"depth", c.depth}, {"is2d", c.is2d}, {"main", c.main}};
}

// ---- field by field: the patch of one entry that changed, without making either side's JSON

json J(const std::string& v) { return v; }
json J(std::uint64_t id) { return Id(id); }
json J(int v) { return v; }
json J(bool v) { return v; }
json J(double v) { return v; }
json J(const ViewVec3& v) { return Arr(v); }
json J(const ViewVec4& v) { return Arr(v); }
json J(const std::vector<ViewVec2>& pts) {
    json a = json::array();
    for (const ViewVec2& p : pts) a.push_back(Arr(p));
    return a;
}

template <typename V>
void Field(json& out, const char* key, const V& a, const V& b) {
    if (!(a == b)) out[key] = J(b);
}
// A field written only when `has` says so: added, changed, or removed (null).
template <typename V>
void Field(json& out, const char* key, bool hasA, bool hasB, const V& a, const V& b) {
    if (hasB && (!hasA || !(a == b)))
        out[key] = J(b);
    else if (hasA && !hasB)
        out[key] = nullptr;
}

bool HasText(const ViewWidget& w) { return w.kind == "text" || !w.text.empty(); }
bool HasImage(const ViewWidget& w) { return !w.sprite.empty() || w.kind == "image" || w.fill != 1; }

void DiffFields(const ViewCanvas& a, const ViewCanvas& b, json& out) {
    Field(out, "name", a.name, b.name);
    Field(out, "order", a.order, b.order);
    Field(out, "shown", a.shown, b.shown);
}

void DiffFields(const ViewWidget& a, const ViewWidget& b, json& out) {
    Field(out, "canvas", a.canvas, b.canvas);
    Field(out, "parent", a.parent, b.parent);
    Field(out, "name", a.name, b.name);
    Field(out, "order", a.order, b.order);
    Field(out, "rect", a.rect, b.rect);
    Field(out, "kind", a.kind, b.kind);
    Field(out, "color", a.color, b.color);
    Field(out, "interactable", a.interactable, b.interactable);
    Field(out, "raycast", a.raycast, b.raycast);
    const bool ta = HasText(a), tb = HasText(b);
    Field(out, "text", ta, tb, a.text, b.text);
    Field(out, "size", ta, tb, a.size, b.size);
    Field(out, "align", ta, tb, a.align, b.align);
    const bool ia = HasImage(a), ib = HasImage(b);
    Field(out, "sprite", ia, ib, a.sprite, b.sprite);
    Field(out, "fill", ia, ib, a.fill, b.fill);
    Field(out, "category", !a.category.empty(), !b.category.empty(), a.category, b.category);
    Field(out, "value", a.hasValue, b.hasValue, a.value, b.value);
    Field(out, "min", a.hasValue, b.hasValue, a.min, b.min);
    Field(out, "max", a.hasValue, b.hasValue, a.max, b.max);
}

void DiffFields(const ViewObject& a, const ViewObject& b, json& out) {
    Field(out, "name", a.name, b.name);
    Field(out, "scene", a.scene, b.scene);
    Field(out, "pos", a.pos, b.pos);
    Field(out, "rot", a.rot, b.rot);
    Field(out, "scale", a.scale, b.scale);
    Field(out, "shape", a.shape, b.shape);
    Field(out, "size", a.size, b.size);
    Field(out, "center", a.center, b.center);
    Field(out, "color", a.color, b.color);
    Field(out, "glyph", a.glyph, b.glyph);
    Field(out, "solid", a.solid, b.solid);
    Field(out, "tag", a.tag, b.tag);
    Field(out, "role", a.role, b.role);
    Field(out, "is2d", a.is2d, b.is2d);
    Field(out, "points", !a.points.empty(), !b.points.empty(), a.points, b.points);
    Field(out, "sprite", !a.sprite.empty(), !b.sprite.empty(), a.sprite, b.sprite);
}

void DiffFields(const ViewCamera& a, const ViewCamera& b, json& out) {
    Field(out, "pos", a.pos, b.pos);
    Field(out, "rot", a.rot, b.rot);
    Field(out, "fov", a.fov, b.fov);
    Field(out, "ortho", a.ortho, b.ortho);
    Field(out, "orthoSize", a.orthoSize, b.orthoSize);
    Field(out, "depth", a.depth, b.depth);
    Field(out, "is2d", a.is2d, b.is2d);
    Field(out, "main", a.main, b.main);
}

json Sounds(const ViewModel& v) {
    json a = json::array();
    for (const ViewSound& s : v.sounds) a.push_back({{"id", s.id}, {"clip", s.clip}, {"volume", s.volume}, {"music", s.music}});
    return a;
}

// The small top-level values, as one object (so that their patch is worked out in one go).
json Head(const ViewModel& v) {
    json scenes = json::array();
    for (const std::string& s : v.scenes) scenes.push_back(s);
    json j = {{"scene", v.scene},
              {"scenes", std::move(scenes)},
              {"time", {{"scale", v.gameTimeScale}, {"paused", v.paused}}},
              {"screen", {{"w", v.screenW}, {"h", v.screenH}}},
              {"audio", {{"music", v.musicVolume}, {"effects", v.effectsVolume}, {"listener", v.listenerVolume}}}};
    if (v.hasSky) j["sky"] = {{"rotation", v.skyRotation}};
    return j;
}

// The patch of the small top-level values, field by field (the sky turns every frame).
void DiffHead(const ViewModel& a, const ViewModel& b, json& patch) {
    if (a.scene != b.scene) patch["scene"] = b.scene;
    if (a.scenes != b.scenes) patch["scenes"] = b.scenes;
    json time, screen, audio;
    if (a.gameTimeScale != b.gameTimeScale) time["scale"] = b.gameTimeScale;
    if (a.paused != b.paused) time["paused"] = b.paused;
    if (a.screenW != b.screenW) screen["w"] = b.screenW;
    if (a.screenH != b.screenH) screen["h"] = b.screenH;
    if (a.musicVolume != b.musicVolume) audio["music"] = b.musicVolume;
    if (a.effectsVolume != b.effectsVolume) audio["effects"] = b.effectsVolume;
    if (a.listenerVolume != b.listenerVolume) audio["listener"] = b.listenerVolume;
    if (!time.is_null()) patch["time"] = std::move(time);
    if (!screen.is_null()) patch["screen"] = std::move(screen);
    if (!audio.is_null()) patch["audio"] = std::move(audio);
    if (a.hasSky != b.hasSky || (b.hasSky && a.skyRotation != b.skyRotation)) {
        if (b.hasSky)
            patch["sky"] = {{"rotation", b.skyRotation}};
        else
            patch["sky"] = nullptr;
    }
}

template <typename T>
json Collection(const std::vector<T>& list) {
    json j = json::object();
    for (const T& e : list) j[std::to_string(e.id)] = ToJson(e);
    return j;
}

json MapJson(const std::map<std::string, json>& m) {
    json j = json::object();
    for (const auto& [k, v] : m) j[k] = v;
    return j;
}

// The merge patch that turns `a` into `b`: the keys of objects that changed, removed ones as null;
// anything else replaced whole. Views hold no nulls, so the patch is exact.
json Diff(const json& a, const json& b) {
    if (!a.is_object() || !b.is_object()) return b;
    json patch = json::object();
    for (auto it = a.begin(); it != a.end(); ++it)
        if (!b.contains(it.key())) patch[it.key()] = nullptr;
    for (auto it = b.begin(); it != b.end(); ++it) {
        auto old = a.find(it.key());
        if (old == a.end())
            patch[it.key()] = *it;
        else if (*old != *it)
            patch[it.key()] = Diff(*old, *it);
    }
    return patch;
}

// The patch of a collection: both lists are sorted by id, so one walk pairs the entries.
template <typename T>
void DiffCollection(const std::vector<T>& before, const std::vector<T>& after, const char* key, json& patch) {
    json out = json::object();
    std::size_t i = 0, k = 0;
    while (i < before.size() || k < after.size()) {
        if (k == after.size() || (i < before.size() && before[i].id < after[k].id)) {
            out[std::to_string(before[i].id)] = nullptr;
            ++i;
        } else if (i == before.size() || after[k].id < before[i].id) {
            out[std::to_string(after[k].id)] = ToJson(after[k]);
            ++k;
        } else {
            if (!(before[i] == after[k])) {
                json d = json::object();
                DiffFields(before[i], after[k], d);
                if (!d.empty()) out[std::to_string(after[k].id)] = std::move(d);
            }
            ++i;
            ++k;
        }
    }
    if (!out.empty()) patch[key] = std::move(out);
}

void DiffMap(const std::map<std::string, json>& before, const std::map<std::string, json>& after, json& into) {
    for (const auto& [k, v] : before)
        if (!after.contains(k)) into[k] = nullptr;
    for (const auto& [k, v] : after) {
        auto old = before.find(k);
        if (old == before.end())
            into[k] = v;
        else if (old->second != v)
            into[k] = Diff(old->second, v);
    }
}

// ---- writing
// The JSON text of a value. The view's numbers are already rounded, so the shortest form of each
// is short; std::to_chars finds it several times faster than the JSON library's own writer, and a
// text that is not valid UTF-8 (a game text cut in the middle of a character) is mended with
// U+FFFD here rather than refused: the view is written every frame and must not fail.

void WriteString(const std::string& s, std::string& out) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++p;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++p;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
        } else {
            // A whole UTF-8 sequence, or one replacement character for a broken one.
            int n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            if (n > 0 && (c >= 0xf5 || end - p < n)) n = 0;
            for (int i = 1; i < n; ++i)
                if ((p[i] & 0xc0) != 0x80) n = 0;
            if (n == 3 && ((c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] >= 0xa0))) n = 0;  // overlong, surrogate
            if (n == 4 && ((c == 0xf0 && p[1] < 0x90) || (c == 0xf4 && p[1] >= 0x90))) n = 0;  // overlong, past U+10FFFF
            if (n == 0) {
                out += "\xef\xbf\xbd";
                ++p;
            } else {
                out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
                p += n;
            }
        }
    }
    out += '"';
}

template <typename N>
void WriteNumber(N v, std::string& out) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Write(const json& j, std::string& out) {
    switch (j.type()) {
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, value] : j.get_ref<const json::object_t&>()) {
                if (!first) out += ',';
                first = false;
                WriteString(key, out);
                out += ':';
                Write(value, out);
            }
            out += '}';
            break;
        }
        case json::value_t::array: {
            out += '[';
            bool first = true;
            for (const json& e : j.get_ref<const json::array_t&>()) {
                if (!first) out += ',';
                first = false;
                Write(e, out);
            }
            out += ']';
            break;
        }
        case json::value_t::string: WriteString(j.get_ref<const std::string&>(), out); break;
        case json::value_t::boolean: out += j.get_ref<const json::boolean_t&>() ? "true" : "false"; break;
        case json::value_t::number_integer: WriteNumber(j.get_ref<const json::number_integer_t&>(), out); break;
        case json::value_t::number_unsigned: WriteNumber(j.get_ref<const json::number_unsigned_t&>(), out); break;
        case json::value_t::number_float: {
            const double d = j.get_ref<const json::number_float_t&>();
            if (std::isfinite(d))
                WriteNumber(d, out);
            else
                out += '0';
            break;
        }
        default: out += "null"; break;
    }
}

std::string Text(const json& j) {
    std::string out;
    out.reserve(256);
    Write(j, out);
    return out;
}

}  // namespace

json ViewToJson(const ViewModel& v) {
    json j = Head(v);
    j["canvases"] = Collection(v.canvases);
    j["widgets"] = Collection(v.widgets);
    j["objects"] = Collection(v.objects);
    j["cameras"] = Collection(v.cameras);
    j["sounds"] = Sounds(v);
    for (const auto& [k, s] : v.sections) j[k] = s;
    j["facts"] = MapJson(v.facts);
    return j;
}

std::string EncodeSnapshot(const ViewModel& view) { return Text(ViewToJson(view)); }

json DeltaJson(const ViewModel& before, const ViewModel& after) {
    json patch = json::object();
    DiffHead(before, after, patch);
    DiffCollection(before.canvases, after.canvases, "canvases", patch);
    DiffCollection(before.widgets, after.widgets, "widgets", patch);
    DiffCollection(before.objects, after.objects, "objects", patch);
    DiffCollection(before.cameras, after.cameras, "cameras", patch);
    if (before.sounds != after.sounds) patch["sounds"] = Sounds(after);
    DiffMap(before.sections, after.sections, patch);
    json facts = json::object();
    DiffMap(before.facts, after.facts, facts);
    if (!facts.empty()) patch["facts"] = std::move(facts);
    return patch;
}

std::string EncodeDelta(const ViewModel& before, const ViewModel& after) {
    const json patch = DeltaJson(before, after);
    return patch.empty() ? std::string() : Text(patch);
}

}  // namespace tq
