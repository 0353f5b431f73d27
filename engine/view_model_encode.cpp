// The wire form of the view model: a snapshot as one JSON object, and the JSON merge patch
// (RFC 7386) from one view to the next. Collections are objects keyed by the entries' ids, so a
// patch names only the entries that changed (a removed one as null); arrays are replaced whole.
// The patch is worked out on the structures, entry by entry: only an entry that differs is turned
// into JSON, and then only its changed fields are written.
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
    if (w.kind == "text" || !w.text.empty()) {
        j["text"] = w.text;
        j["size"] = w.size;
        j["align"] = w.align;
    }
    if (!w.sprite.empty() || w.kind == "image" || w.fill != 1) {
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
            {"orthoSize", c.orthoSize}, {"depth", c.depth}, {"is2d", c.is2d}};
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
              {"time", {{"scale", v.timeScale}, {"paused", v.paused}}},
              {"screen", {{"w", v.screenW}, {"h", v.screenH}}},
              {"audio", {{"music", v.musicVolume}, {"effects", v.effectsVolume}, {"listener", v.listenerVolume}}}};
    if (v.hasSky) j["sky"] = {{"rotation", v.skyRotation}};
    return j;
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
                json d = Diff(ToJson(before[i]), ToJson(after[k]));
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

std::string EncodeSnapshot(const ViewModel& view) { return ViewToJson(view).dump(); }

json DeltaJson(const ViewModel& before, const ViewModel& after) {
    json patch = json::object();
    if (before.scene != after.scene || before.scenes != after.scenes || before.timeScale != after.timeScale ||
        before.paused != after.paused || before.screenW != after.screenW || before.screenH != after.screenH ||
        before.musicVolume != after.musicVolume || before.effectsVolume != after.effectsVolume ||
        before.listenerVolume != after.listenerVolume || before.hasSky != after.hasSky || before.skyRotation != after.skyRotation)
        patch = Diff(Head(before), Head(after));
    DiffCollection(before.canvases, after.canvases, "canvases", patch);
    DiffCollection(before.widgets, after.widgets, "widgets", patch);
    DiffCollection(before.objects, after.objects, "objects", patch);
    DiffCollection(before.cameras, after.cameras, "cameras", patch);
    if (before.sounds != after.sounds) patch["sounds"] = Sounds(after);
    if (before.sections != after.sections) DiffMap(before.sections, after.sections, patch);
    if (before.facts != after.facts) {
        json facts = json::object();
        DiffMap(before.facts, after.facts, facts);
        if (!facts.empty()) patch["facts"] = std::move(facts);
    }
    return patch;
}

std::string EncodeDelta(const ViewModel& before, const ViewModel& after) {
    const json patch = DeltaJson(before, after);
    return patch.empty() ? std::string() : patch.dump();
}

}  // namespace tq
