/*
 * Drives a game from one Frame call at a time: it steps physics, sends components their callbacks,
 * resumes coroutines and runs delayed calls, over object trees owned by scenes. Scene loads and
 * destruction requested by game code are queued and carried out in EndOfFrame, after the callback
 * passes are over. Components sit in the callback lists at slots they remember; removal blanks the
 * slot, and CompactLists closes the gaps between passes. Because callbacks may create or destroy
 * objects, loops that run them work on copied Ref handles or on a count taken beforehand.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <typeinfo>
#include <unordered_map>

#include "engine/audio.h"

namespace tq {

namespace {
// Engines nest: the constructor saves this pointer in previous_ and the destructor puts it back.
// They must therefore be destroyed in reverse order of creation for Current to stay right.
Engine* gCurrent = nullptr;
// Slack for clocks summed from many frame times: something due at 1.0 still runs in the frame
// whose sum came to 0.9999999, instead of one frame late.
constexpr double kTimeEpsilon = 1e-6;
// Caps how much real time one frame hands to the game. A two-second stall moves game time on by a
// third of a second at time scale 1, while realTime advances by the full two.
constexpr double kMaxFrameTime = 1.0 / 3.0;
constexpr int kMaxPhysicsStepsPerFrame = 20;
}  // namespace

// Neither built-in scene is in scenes_. LoadedScenes appends the persistent one, so searches reach
// it, while the template scene stays out of them and CreateObject leaves its objects in the
// constructing state, without callbacks.
Engine::Engine()
    : persistent_(std::make_unique<Scene>("Persistent", -1, *this)),
      templates_(std::make_unique<Scene>("Templates", -1, *this)),
      store_(std::make_shared<MemoryStore>()) {
    persistent_->loaded_ = true;
    store_->SetLog(&log_);
    previous_ = gCurrent;
    gCurrent = this;
    // Made now rather than at the first sound: a module added while the frame loop walks the
    // modules would pull the list from under it.
    RequireModule<SoundLog>();
}

// Callbacks run during teardown, so this engine becomes the current one first, and the modules go
// last because BeforeFree and FreeSceneObjects still notify them. Template objects are dropped
// without BeforeFree.
Engine::~Engine() {
    gCurrent = this;
    while (!scenes_.empty()) UnloadNow(*scenes_.back());
    for (auto& r : persistent_->roots_) BeforeFree(*r);
    persistent_->roots_.clear();
    templates_->roots_.clear();
    // A coroutine handle does not own its frame, so frames that outlived the scenes must be
    // destroyed by hand before the entries go.
    for (auto& r : routines_)
        if (!r.dead && r.handle) r.handle.destroy();
    routines_.clear();
    moduleOrder_.clear();
    modules_.clear();
    if (store_ && store_->log() == &log_) store_->SetLog(nullptr);  // a shared store outlives this log
    gCurrent = previous_;
}

void Engine::SetStore(std::shared_ptr<KeyValueStore> store) {
    // The old store is detached only while it still logs here. If another engine sharing it has
    // since pointed it at its own log, that link must stay.
    if (store_ && store_->log() == &log_) store_->SetLog(nullptr);
    store_ = std::move(store);
    if (store_) store_->SetLog(&log_);
}

// Call this only while an engine exists; CurrentOrNull is the form for code that may also run
// without one.
Engine& Engine::Current() {
    assert(gCurrent != nullptr && "no engine is running");
    return *gCurrent;
}
Engine* Engine::CurrentOrNull() { return gCurrent; }

// ------------------------------------------------------------------ scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
    // Registering a build index of 0 or more again replaces its earlier entry. Entries with a
    // negative index are kept side by side, and a lookup by name returns the first one registered.
    std::erase_if(sceneEntries_, [&](const SceneEntry& e) { return e.buildIndex == buildIndex && buildIndex >= 0; });
    sceneEntries_.push_back({buildIndex, std::move(name), std::move(builder)});
}

// These calls just queue a request. EndOfFrame applies the requests in the order they were made,
// so the caller finishes its frame in the old scene. An empty name marks a request by build index.
void Engine::LoadScene(int i) { loadRequests_.push_back({LoadKind::Single, i, ""}); }
void Engine::LoadScene(const std::string& n) { loadRequests_.push_back({LoadKind::Single, -1, n}); }
void Engine::LoadSceneAlongside(int i) { loadRequests_.push_back({LoadKind::Additive, i, ""}); }
void Engine::LoadSceneAlongside(const std::string& n) { loadRequests_.push_back({LoadKind::Additive, -1, n}); }
void Engine::UnloadScene(const std::string& n) { loadRequests_.push_back({LoadKind::Unload, -1, n}); }
void Engine::UnloadScene(int i) { loadRequests_.push_back({LoadKind::Unload, i, ""}); }

// An empty name selects the lookup by index. The result points into sceneEntries_, so registering
// a scene invalidates it.
const SceneEntry* Engine::FindEntry(int buildIndex, const std::string& name) const {
    for (const auto& e : sceneEntries_)
        if (name.empty() ? e.buildIndex == buildIndex : e.name == name) return &e;
    return nullptr;
}

bool Engine::LoadSceneNow(int buildIndex, bool additive, std::string& error) {
    const SceneEntry* e = FindEntry(buildIndex, "");
    if (e == nullptr) {
        error = "no scene with build index " + std::to_string(buildIndex);
        return false;
    }
    return BuildScene(*e, additive, error);
}

bool Engine::LoadSceneNow(const std::string& name, bool additive, std::string& error) {
    const SceneEntry* e = FindEntry(-1, name);
    if (e == nullptr) {
        error = "no scene named \"" + name + "\"";
        return false;
    }
    return BuildScene(*e, additive, error);
}

// Builds the new scene completely before touching the running ones, so a failing builder leaves
// them as they were. During the build its objects are in the constructing state; callbacks start
// with Activate, once the whole scene exists and the replaced scenes are gone.
bool Engine::BuildScene(const SceneEntry& entry, bool additive, std::string& error) {
    auto scene = std::make_unique<Scene>(entry.name, entry.buildIndex, *this);
    Scene* raw = scene.get();
    raw->loaded_ = true;
    scenes_.push_back(std::move(scene));
    Scene* building = raw;
    // While building_ is set, CreateObject puts parentless objects into this scene. The swap keeps
    // the outer value, and the second swap restores it, so a builder may itself load another
    // scene.
    std::swap(building_, building);
    const bool ok = entry.builder(*raw, error);
    std::swap(building_, building);
    if (!ok) {
        // Nothing of a broken scene is kept: its objects never saw a callback.
        raw->roots_.clear();
        std::erase_if(scenes_, [&](const auto& s) { return s.get() == raw; });
        return false;
    }
    Scene* previous = activeScene_;
    std::vector<std::unique_ptr<Scene>> old;  // replaced scenes, kept until the notification ran
    if (!additive) {
        // Collected first because UnloadNowKeepShell erases from scenes_, which would upset a loop
        // over it.
        std::vector<Scene*> others;
        for (auto& s : scenes_)
            if (s.get() != raw) others.push_back(s.get());
        for (Scene* s : others) UnloadNowKeepShell(*s, old);
    }
    // An additive load takes over as the active scene only when there is none.
    if (!additive || activeScene_ == nullptr) activeScene_ = raw;
    // The roots are copied because activation runs OnCreate and OnEnabled, which may add roots to
    // the scene or move one out with KeepAcrossLoads.
    std::vector<SceneObject*> roots;
    for (auto& r : raw->roots_) roots.push_back(r.get());
    for (SceneObject* r : roots) Activate(*r);
    // Listeners hear of the change after the new scene's OnCreate and OnEnabled calls, but ahead
    // of OnFirstFrame, which waits for RunFirstFrames. The previous pointer may name a replaced
    // scene, which is why its shell is still held in old.
    if (activeScene_ != previous) activeSceneChanged.Invoke(previous, activeScene_);
    sceneLoaded.Invoke(raw);
    return true;
}

void Engine::UnloadNowKeepShell(Scene& s, std::vector<std::unique_ptr<Scene>>& keep) {
    // Unloads a replaced scene but keeps its shell alive until the change notification has run.
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &s; });
    if (it == scenes_.end()) return;
    // The scene leaves scenes_ before its objects are freed, so searches made from their
    // OnDisabled or OnDestroyed no longer find the dying tree. It is still activeScene_ during
    // those callbacks and stops being so just before sceneUnloaded.
    std::unique_ptr<Scene> shell = std::move(*it);
    scenes_.erase(it);
    FreeSceneObjects(*shell);
    if (activeScene_ == shell.get()) activeScene_ = nullptr;
    sceneUnloaded.Invoke(shell.get());
    keep.push_back(std::move(shell));
}

// The callbacks of the whole scene run before any of its roots is freed, so an object's
// OnDestroyed can still reach another root's memory, and modules can let go of the scene's objects
// while these exist.
void Engine::FreeSceneObjects(Scene& s) {
    for (auto& r : s.roots_) BeforeFree(*r);
    for (EngineModule* m : moduleOrder_) m->SceneUnloading(s);
    s.roots_.clear();
    s.loaded_ = false;
}

void Engine::UnloadNow(Scene& s) {
    std::vector<std::unique_ptr<Scene>> keep;
    UnloadNowKeepShell(s, keep);
    // The oldest remaining scene takes over without an activeSceneChanged event. The persistent
    // scene is not a candidate, so activeScene_ can stay null.
    if (activeScene_ == nullptr && !scenes_.empty()) activeScene_ = scenes_.front().get();
}

// Makes an empty scene that is live at once: unlike one under a builder, objects created in it
// skip the constructing state. It becomes active, without an event, if no scene was.
Scene& Engine::CreateScene(const std::string& name, int buildIndex) {
    scenes_.push_back(std::make_unique<Scene>(name, buildIndex, *this));
    Scene* s = scenes_.back().get();
    s->loaded_ = true;
    if (activeScene_ == nullptr) activeScene_ = s;
    return *s;
}

void Engine::MakeSceneActive(Scene* s) {
    Scene* previous = activeScene_;
    activeScene_ = s;
    if (previous != s) activeSceneChanged.Invoke(previous, s);
}

// The persistent scene comes last, so where a name or path exists twice, lookups prefer the
// ordinary scenes, in the order they were added.
std::vector<Scene*> Engine::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    out.push_back(persistent_.get());
    return out;
}

Scene* Engine::FindLoadedScene(const std::string& name) const {
    for (Scene* s : LoadedScenes())
        if (s->name() == name) return s;
    return nullptr;
}

Scene* Engine::FindLoadedScene(int buildIndex) const {
    // Looks through scenes_ alone, so the persistent scene, whose index is -1, is not a possible
    // answer.
    for (const auto& s : scenes_)
        if (s->buildIndex() == buildIndex) return s.get();
    return nullptr;
}

void Engine::ApplyLoad(const LoadRequest& r) {
    std::string error;
    if (r.kind == LoadKind::Unload) {
        Scene* s = r.name.empty() ? FindLoadedScene(r.buildIndex) : FindLoadedScene(r.name);
        // A lookup by name can return the persistent scene, and unloading it is refused here with
        // the same message as for an unknown scene.
        if (s == nullptr || s == persistent_.get()) {
            log_.Error("Cannot unload scene " + (r.name.empty() ? std::to_string(r.buildIndex) : r.name) + ": it is not loaded");
            return;
        }
        UnloadNow(*s);
        return;
    }
    const bool additive = r.kind == LoadKind::Additive;
    const bool ok = r.name.empty() ? LoadSceneNow(r.buildIndex, additive, error) : LoadSceneNow(r.name, additive, error);
    if (!ok) log_.Error("Cannot load scene " + (r.name.empty() ? std::to_string(r.buildIndex) : r.name) + ": " + error);
}

// ------------------------------------------------------------------ objects

SceneObject* Engine::CreateObject(const std::string& name, Transform* parent, Scene* scene) {
    auto obj = std::make_unique<SceneObject>(name);
    SceneObject* raw = obj.get();
    // A child takes over its parent's scene and constructing state, so adding to a tree under
    // construction stays silent until that tree is activated.
    if (parent != nullptr) {
        SceneObject& p = parent->object();
        raw->parent_ = &p;
        raw->scene_ = p.scene_;
        raw->constructing_ = p.constructing_;
        p.children_.push_back(std::move(obj));
    } else {
        // The target is the given scene, else the one being built, else the active one. With none
        // of these, a scene called "Untitled" is created and becomes active.
        Scene* target = scene != nullptr ? scene : (building_ != nullptr ? building_ : activeScene_);
        if (target == nullptr) target = &CreateScene("Untitled");
        raw->scene_ = target;
        raw->constructing_ = target == building_ || target == templates_.get();
        target->roots_.push_back(std::move(obj));
    }
    // Outside construction the object is live at once. A root counts as having an active parent.
    // No callbacks are due, as it has no components yet.
    if (!raw->constructing_) {
        raw->RefreshActive(raw->parent_ == nullptr || raw->parent_->activeInTree_);
    }
    return raw;
}

namespace {
// Redirects references inside one field value from the copied tree to the copy, descending into
// lists and records. If a lamp refers to its own bulb child and to a switch elsewhere, the copied
// lamp refers to the copied bulb but still to the same switch.
void RemapRefs(void* p, const TypeDesc& d, const std::unordered_map<Object*, Object*>& map) {
    using K = TypeDesc::Kind;
    if ((d.kind == K::ComponentRef || d.kind == K::ObjectRef) && d.deref && d.rebind) {
        // An empty reference looks up null, which is not a key of the map, and so stays empty.
        auto it = map.find(d.deref(p));
        if (it != map.end()) d.rebind(p, it->second);
    } else if (d.kind == K::List && d.at && d.element != nullptr) {
        const std::size_t n = d.size(p);
        for (std::size_t i = 0; i < n; ++i) RemapRefs(d.at(p, i), *d.element, map);
    } else if (d.kind == K::Record && d.record != nullptr) {
        for (const FieldInfo* f : d.record->AllFields())
            if (f->address) RemapRefs(f->address(p), *f->type, map);
    } else if (d.forEachRef) {
        d.forEachRef(p, [&](RefBase& r) {
            auto it = map.find(r.GetObject());
            if (it != map.end()) r.SetObject(it->second);
        });
    }
}
}  // namespace

// Works in two passes: the first copies the tree and records which copy stands for which source,
// the second remaps references. They cannot be merged, since a field may refer to an object that
// is copied later.
SceneObject* Engine::CopyObject(const SceneObject& original, Transform* parent) {
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<Component*, const Component*>> copies;
    std::function<SceneObject*(const SceneObject&, Transform*, Scene*)> copy = [&](const SceneObject& src, Transform* under,
                                                                              Scene* scene) -> SceneObject* {
        auto obj = std::make_unique<SceneObject>(src.name);
        SceneObject* g = obj.get();
        g->tag = src.tag;
        g->glyph = src.glyph;
        g->layer = src.layer;
        g->activeOwn_ = src.activeOwn_;
        // Holds back callbacks until the references are remapped; otherwise OnCreate could act on
        // the source's objects.
        g->constructing_ = true;
        g->transform_.localPosition_ = src.transform_.localPosition_;
        g->transform_.localRotation_ = src.transform_.localRotation_;
        g->transform_.localScale_ = src.transform_.localScale_;
        if (under != nullptr) {
            g->parent_ = &under->object();
            g->scene_ = g->parent_->scene_;
            g->parent_->children_.push_back(std::move(obj));
        } else {
            g->scene_ = scene;
            scene->roots_.push_back(std::move(obj));
        }
        map[const_cast<SceneObject*>(&src)] = g;
        for (const auto& c : src.components_) {
            // A component whose type cannot be cloned is left out with an error and the rest is
            // still copied. It gets no map entry, so copied references to it keep pointing at the
            // source's component.
            if (!c->type_ || !c->type_->clone) {
                log_.Error("Cannot copy component " + (c->type_ ? c->type_->name : std::string("?")) + " of " + src.Path());
                continue;
            }
            std::unique_ptr<Component> cc(c->type_->clone(*c));
            cc->owner_ = g;
            map[c.get()] = cc.get();
            copies.emplace_back(cc.get(), c.get());
            // Makes the empty results remembered by FindComponents lapse, as this component may
            // now match one of those searches.
            ++SceneObject::searchVersion_;
            g->components_.push_back(std::move(cc));
        }
        for (const auto& ch : src.children_) copy(*ch, &g->transform_, nullptr);
        return g;
    };
    // Without a parent the copy goes into the active scene, even while a builder runs; building_
    // is not consulted here as it is in CreateObject.
    Scene* scene = parent != nullptr ? parent->object().scene_ : (activeScene_ != nullptr ? activeScene_ : &CreateScene("Untitled"));
    SceneObject* root = copy(original, parent, scene);
    root->name = original.name + "(Clone)";
    for (auto& [c, src] : copies)
        for (const FieldInfo* f : c->type_->AllFields())
            if (f->address) RemapRefs(f->address(c), *f->type, map);
    // Under a parent still being constructed, the copy stays silent too and starts when Activate
    // runs on the tree that holds it.
    if (parent == nullptr || !parent->object().constructing_) Activate(*root);
    return root;
}

SceneObject* Engine::CopyObject(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    // Place before the lifecycle starts, so OnCreate sees the final pose.
    const bool wasActive = original.activeOwn();
    auto& src = const_cast<SceneObject&>(original);
    // The flag is turned off directly, without callbacks on the source, just so that the copy is
    // born inactive and Activate sends it nothing. Once the pose is set, SetActiveFlag gives the
    // copy the source's real state.
    src.activeOwn_ = false;
    SceneObject* g = CopyObject(original, parent);
    src.activeOwn_ = wasActive;
    g->transform().SetPositionAndRotation(position, rotation);
    g->SetActiveFlag(wasActive);
    return g;
}

void Engine::Activate(SceneObject& root) {
    std::vector<SceneObject*> all{&root};
    root.CollectChildren(all);
    // The whole tree leaves the constructing state before the first callback, since
    // ComponentEnabledChanged ignores objects still in it. If the root is inactive, nothing is
    // called until it is switched on.
    for (SceneObject* g : all) g->constructing_ = false;
    root.RefreshActive(root.parent_ == nullptr || root.parent_->activeInTree_);
    if (root.activeInTree_) ObjectActiveChanged(root, false);
}

// The object works on until EndOfFrame and is just marked; the mark stops its components from
// being newly enabled. A repeated call is ignored.
void Engine::Destroy(SceneObject* o) {
    if (o == nullptr || o->destroyPending_) return;
    o->destroyPending_ = true;
    o->transform_.Touch();  // caches of the tree (the physics' shapes) see the mark
    destroyObjects_.emplace_back(o);
}

void Engine::Destroy(Component* c) {
    // Repeated requests do no harm: the first one processed kills the component, and EndOfFrame
    // skips a Ref that has become empty.
    if (c != nullptr) destroyComponents_.emplace_back(c);
}

// Moves the whole tree that holds the object, not the object alone, into the persistent scene.
// That scene is not in scenes_, so a load that replaces the others passes it by.
void Engine::KeepAcrossLoads(SceneObject* o) {
    if (o == nullptr) return;
    while (o->parent_ != nullptr) o = o->parent_;
    Scene* from = o->scene_;
    if (from == nullptr || from == persistent_.get()) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](const auto& p) { return p.get() == o; });
    if (it == from->roots_.end()) return;
    // Ownership is taken out before the erase, which would otherwise free the tree.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from->roots_.erase(it);
    std::vector<SceneObject*> all{o};
    o->CollectChildren(all);
    for (SceneObject* g : all) g->scene_ = persistent_.get();
    ++SceneObject::searchVersion_;
    persistent_->roots_.push_back(std::move(self));
}

namespace {
// Visits a parent before its children, and siblings in list order. The loop runs over the live
// child lists, so the visitor must not add or remove objects.
template <typename F>
void WalkTree(SceneObject& g, F& f) {
    f(g);
    for (const auto& c : g.children()) WalkTree(*c, f);
}

// Answers "is a component of this class an instance of the type" once per class during one
// search: a scene holds many components of few classes, and the cast is the costly part.
class InstanceMemo {
public:
    explicit InstanceMemo(const TypeInfo& type) : type_(type) {}
    // The address of the class's type_info picks a starting slot, and a taken slot passes the
    // search on to the next. If two classes both start at 5, the second is kept at 6. Slots are
    // not cleared, so an empty one proves that the class is new.
    bool Test(const Component& c) {
        const std::type_info* cls = &typeid(c);
        const std::size_t start = std::hash<const void*>{}(cls) % kSlots;
        for (std::size_t i = 0; i < kSlots; ++i) {
            Slot& s = slots_[(start + i) % kSlots];
            if (s.cls == cls) return s.instance;
            if (s.cls == nullptr) {
                s.cls = cls;
                s.instance = type_.isInstance(&c);
                return s.instance;
            }
        }
        return type_.isInstance(&c);  // more classes than slots: no memo for the rest
    }

private:
    static constexpr std::size_t kSlots = 128;
    struct Slot {
        const std::type_info* cls = nullptr;
        bool instance = false;
    };
    const TypeInfo& type_;
    Slot slots_[kSlots];
};
}  // namespace

// Also visits inactive objects, but not templates. Pause and Quit gather Refs with it first and
// send callbacks afterwards, because the tree must not change during the walk.
void Engine::ForEachObject(const std::function<void(SceneObject&)>& f) const {
    for (Scene* s : LoadedScenes())
        for (const auto& r : s->roots_) WalkTree(*r, f);
}

SceneObject* Engine::FindTagged(const std::string& tag) const {
    SceneObject* found = nullptr;
    ForEachObject([&](SceneObject& g) {
        // The walk cannot be stopped early, so the first match is kept and later ones are passed
        // over.
        if (found == nullptr && g.activeInTree_ && g.tag == tag) found = &g;
    });
    return found;
}

std::vector<SceneObject*> Engine::FindAllTagged(const std::string& tag) const {
    std::vector<SceneObject*> out;
    ForEachObject([&](SceneObject& g) {
        if (g.activeInTree_ && g.tag == tag) out.push_back(&g);
    });
    return out;
}

// A scene prefix limits the search: "Main:/UI/Button" is split into the scene "Main" and the path
// "/UI/Button", leading slash included. Without a prefix the first scene that has the path wins.
SceneObject* Engine::FindPath(const std::string& path) const {
    const std::size_t colon = path.find(":/");
    if (colon != std::string::npos) {
        Scene* s = FindLoadedScene(path.substr(0, colon));
        return s != nullptr ? s->Find(path.substr(colon + 1)) : nullptr;
    }
    for (Scene* s : LoadedScenes())
        if (SceneObject* g = s->Find(path)) return g;
    return nullptr;
}

// Whatever can make a fruitless search succeed must raise SceneObject::searchVersion_, as
// CopyObject and KeepAcrossLoads do, or this keeps answering with nothing. Searches with and
// without inactive objects are remembered separately.
std::vector<Component*> Engine::FindComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    // A search that found nothing is not repeated while nothing that could add to it changed:
    // shared-instance lookups on a scene without the instance ask every frame.
    auto& empty = emptySearches_[includeInactive ? 1 : 0];
    const auto it = empty.find(&type);
    if (it != empty.end() && it->second == SceneObject::SearchVersion()) return out;
    InstanceMemo memo(type);
    auto visit = [&](SceneObject& g) {
        if (!includeInactive && !g.activeInTree_) return;
        for (const auto& c : g.components_)
            if (memo.Test(*c)) out.push_back(c.get());
    };
    for (Scene* s : LoadedScenes())
        for (const auto& r : s->roots_) WalkTree(*r, visit);
    if (out.empty())
        empty[&type] = SceneObject::SearchVersion();
    else if (it != empty.end())
        empty.erase(it);
    return out;
}

// ------------------------------------------------------------------ lifecycle

void Engine::ListAdd(std::vector<Component*>& list, int& slot, Component* c) {
    // The slot is the component's own index in the list, and a negative one means it is not
    // listed. Adding it twice therefore has no effect.
    if (slot >= 0) return;
    slot = static_cast<int>(list.size());
    list.push_back(c);
}

void Engine::ListRemove(std::vector<Component*>& list, int& slot) {
    if (slot < 0) return;
    // The entry is blanked, not erased, because a pass may be walking the list by index and
    // erasing would shift later components past it.
    list[static_cast<std::size_t>(slot)] = nullptr;
    slot = -1;
    listsDirty_ = true;
}

// Must run between passes, since it moves entries. Order is kept and each survivor learns its new
// index: from A, null, B it makes A, B, and B's slot goes from 2 to 1.
void Engine::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    auto compact = [](std::vector<Component*>& list, int Component::*slot) {
        std::size_t w = 0;
        for (Component* c : list)
            if (c != nullptr) {
                c->*slot = static_cast<int>(w);
                list[w++] = c;
            }
        list.resize(w);
    };
    compact(updateList_, &Component::updateSlot_);
    compact(afterUpdatesList_, &Component::afterUpdatesSlot_);
    compact(physicsStepList_, &Component::physicsStepSlot_);
}

// Brings one component in line with its state: it compares whether the component should run with
// enabledCalled_, which says whether OnEnabled was the last call, and makes the missing call. With
// nothing changed it does nothing, so callers may use it freely after a switch.
void Engine::ComponentEnabledChanged(Component& c) {
    Ref<Component> self(&c);
    SceneObject* owner = c.owner_;
    if (owner == nullptr || owner->constructing_) return;
    // OnCreate comes once, when the owner is first active, even if the component itself is
    // disabled. The flag is set ahead of the call so that a nested pass through here does not
    // repeat it.
    if (!c.created_ && owner->activeInTree_) {
        c.created_ = true;
        c.OnCreate();
        if (!self) return;
    }
    // Worked out after OnCreate, which may have switched the component or its object off.
    const bool run = c.enabled_ && owner->activeInTree_ && !owner->destroyPending_;
    if (run && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnabled();
        // OnEnabled may have destroyed the component or disabled it again. In the second case a
        // nested call has already done the disabling, and listing it now would undo that.
        if (!self || !c.enabledCalled_) return;
        // A component that has not had OnFirstFrame is queued instead of listed, so Update cannot
        // come before it. RunFirstFrames does the listing later.
        if (!c.started_) {
            if (!c.firstFrameQueued_) {
                c.firstFrameQueued_ = true;
                pendingFirstFrame_.emplace_back(&c);
            }
        } else {
            if (c.type_->hasUpdate) ListAdd(updateList_, c.updateSlot_, &c);
            if (c.type_->hasAfterUpdates) ListAdd(afterUpdatesList_, c.afterUpdatesSlot_, &c);
            if (c.type_->hasPhysicsStep) ListAdd(physicsStepList_, c.physicsStepSlot_, &c);
        }
    } else if (!run && c.enabledCalled_) {
        c.enabledCalled_ = false;
        ListRemove(updateList_, c.updateSlot_);
        ListRemove(afterUpdatesList_, c.afterUpdatesSlot_);
        ListRemove(physicsStepList_, c.physicsStepSlot_);
        c.OnDisabled();
    }
}

void Engine::ObjectActiveChanged(SceneObject& o, bool wasActive) {
    std::vector<SceneObject*> all;
    o.CollectChildren(all);
    // Refs are taken up front because a callback may destroy or move objects of the tree. Entries
    // that turn empty are skipped.
    std::vector<Ref<SceneObject>> objs;
    objs.reserve(all.size() + 1);
    objs.emplace_back(&o);
    for (SceneObject* g : all) objs.emplace_back(g);
    const bool nowActive = o.activeInTree_;
    (void)wasActive;
    std::vector<Ref<Component>> comps;  // one object's at a time; the storage serves them all
    for (auto& ref : objs) {
        SceneObject* g = ref.get();
        if (g == nullptr) continue;
        comps.clear();
        for (auto& c : g->components_) comps.emplace_back(c.get());
        for (auto& cr : comps)
            if (Component* c = cr.get()) ComponentEnabledChanged(*c);
        // Routines stop when their object goes inactive. Disabling just the component leaves them
        // running.
        if (!nowActive && ref) StopRoutinesOf(*g);
    }
}

void Engine::RunFirstFrames() {
    // OnFirstFrame may enable further components, whose first frames then run in the next round of
    // this same call. After 16 rounds the rest wait for the next frame, so components that keep
    // spawning others cannot hang it.
    for (int guard = 0; guard < 16 && !pendingFirstFrame_.empty(); ++guard) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingFirstFrame_);
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (c == nullptr) continue;
            c->firstFrameQueued_ = false;
            // Switched off since it was queued: it is passed over and, with its queued flag
            // cleared, can be queued again when next enabled.
            if (c->started_ || !c->enabledCalled_) continue;
            c->started_ = true;
            c->OnFirstFrame();
            if (!ref || !c->enabledCalled_) continue;
            if (c->type_->hasUpdate) ListAdd(updateList_, c->updateSlot_, c);
            if (c->type_->hasAfterUpdates) ListAdd(afterUpdatesList_, c->afterUpdatesSlot_, c);
            if (c->type_->hasPhysicsStep) ListAdd(physicsStepList_, c->physicsStepSlot_, c);
        }
        // The list keeps its storage for the next queued starts (a component switched on and off
        // again before its first frame is queued anew each time).
        batch.clear();
        if (pendingFirstFrame_.empty()) pendingFirstFrame_.swap(batch);
    }
}

// Runs the closing callbacks for a tree, a parent's components before its children's, and frees
// nothing; the caller does that next. Kill comes after an object's callbacks, so references to it
// still work inside them.
void Engine::BeforeFree(SceneObject& o) {
    for (auto& c : o.components_) {
        Component& comp = *c;
        if (comp.enabledCalled_) {
            comp.enabledCalled_ = false;
            comp.OnDisabled();
        }
        ListRemove(updateList_, comp.updateSlot_);
        ListRemove(afterUpdatesList_, comp.afterUpdatesSlot_);
        ListRemove(physicsStepList_, comp.physicsStepSlot_);
        // Pairs with OnCreate: a component whose object was never active gets neither.
        if (comp.created_) comp.OnDestroyed();
        StopRoutines(comp);
    }
    for (auto& ch : o.children_) BeforeFree(*ch);
    for (EngineModule* m : moduleOrder_) m->ObjectDestroyed(o);
    o.Kill();
    for (auto& c : o.components_) c->Kill();
}

void Engine::DestroyNow(SceneObject& o) {
    BeforeFree(o);
    auto& list = o.parent_ != nullptr ? o.parent_->children_ : o.scene_->roots_;
    std::unique_ptr<SceneObject> doomed;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &o) {
            // Moved out of the list first, so the tree is freed on return, when the list is whole
            // again.
            doomed = std::move(*it);
            list.erase(it);
            break;
        }
}

void Engine::DestroyComponentNow(Component& c) {
    SceneObject* o = c.owner_;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisabled();
    }
    ListRemove(updateList_, c.updateSlot_);
    ListRemove(afterUpdatesList_, c.afterUpdatesSlot_);
    ListRemove(physicsStepList_, c.physicsStepSlot_);
    if (c.created_) c.OnDestroyed();
    StopRoutines(c);
    c.Kill();
    // Frees the component, so c must not be used from here on.
    std::erase_if(o->components_, [&](const auto& p) { return p.get() == &c; });
}

void Engine::MarkDestroyed(Object& o) { o.Kill(); }

// ------------------------------------------------------------------ delayed calls and routines

void Engine::AddDelayedCall(Component& c, const std::string& op, double delay, double rate) {
    // A negative rate marks a call that runs once; a rate of 0 repeats it every frame.
    delayedCalls_.push_back({Ref<Component>(&c), op, time_.time + delay, rate});
}

void Engine::CancelDelayedCalls(Component& c, const std::string* op) {
    // Marked rather than erased, because this may be called from an operation while
    // RunDelayedCalls holds indices into the list. A null op cancels every call of the component.
    for (auto& e : delayedCalls_)
        if (e.target.get() == &c && (op == nullptr || e.op == *op)) e.cancelled = true;
}

bool Engine::HasDelayedCall(const Component& c, const std::string& op) const {
    for (const auto& e : delayedCalls_)
        if (!e.cancelled && e.target.get() == &c && e.op == op) return true;
    return false;
}

void Engine::RunDelayedCalls() {
    // Due calls run in the order of their due time; a repeating call runs once a frame at most.
    // Mostly none or one is due: their indices stay on the stack, in a sort that allocates nothing.
    constexpr std::size_t kLocal = 16;
    std::size_t local[kLocal];
    std::vector<std::size_t> many;
    std::size_t count = 0;
    for (std::size_t i = 0; i < delayedCalls_.size(); ++i) {
        if (delayedCalls_[i].cancelled || !(time_.time + kTimeEpsilon >= delayedCalls_[i].due)) continue;
        if (count < kLocal) {
            local[count] = i;
        } else {
            // The seventeenth due call moves the sixteen on the stack into the vector, which from
            // then on holds the full set.
            if (many.empty()) many.assign(local, local + kLocal);
            many.push_back(i);
        }
        ++count;
    }
    std::size_t* const first = count <= kLocal ? local : many.data();
    std::size_t* const last = first + count;
    auto earlier = [&](std::size_t a, std::size_t b) { return delayedCalls_[a].due < delayedCalls_[b].due; };
    if (count > kLocal) {
        std::stable_sort(first, last, earlier);
    } else {
        for (std::size_t* p = first + 1; p < last; ++p)  // insertion sort: stable
            for (std::size_t* q = p; q > first && earlier(*q, *(q - 1)); --q) std::swap(*q, *(q - 1));
    }
    for (const std::size_t* p = first; p < last; ++p) {
        const std::size_t i = *p;
        // A copy, because the operation may add calls and make the vector reallocate. The indices
        // stay good since entries are just appended until the erase below; calls added now wait
        // for a later frame, even with no delay.
        DelayedCall e = delayedCalls_[i];
        // An earlier call in this pass may have cancelled this one.
        if (delayedCalls_[i].cancelled) continue;
        // The entry is settled before the operation runs, so the operation can cancel or
        // reschedule itself. A positive rate counts from the due time, not from now: due at 1.0
        // with rate 0.5 and run at 1.2, it is next due at 1.5.
        if (e.rate < 0)
            delayedCalls_[i].cancelled = true;
        else
            delayedCalls_[i].due =
                std::max(delayedCalls_[i].due + e.rate, e.rate > 0 ? delayedCalls_[i].due + e.rate : time_.time + 1e-9);
        if (Component* c = e.target.get()) c->CallOperation(e.op);
    }
    std::erase_if(delayedCalls_, [](const DelayedCall& e) { return e.cancelled || !e.target; });
}

// Takes over the coroutine and runs it at once up to its first wait. Returns -1 for an empty
// routine or when the owner is missing or inactive; otherwise the id that StopRoutine expects.
int Engine::AddRoutine(Component& c, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return -1;
    const int id = ++nextRoutineId_;
    if (!c.owner_ || !c.owner_->activeInTree_) {
        log_.Warning("A routine cannot start on the inactive object '" + (c.owner_ ? c.owner_->name : "") + "'");
        h.destroy();
        return -1;
    }
    routines_.push_back({Ref<Component>(&c), h, id});
    ResumeRoutine(routines_.size() - 1);
    return id;
}

void Engine::ResumeRoutine(std::size_t index) {
    Routine::Handle h = routines_[index].handle;
    // Clears the finished wait, so what is read after the resume is what the routine set at its
    // new stop.
    h.promise().wait = {};
    h.resume();
    if (!h.done()) {
        // The wait it stopped at starts now, on this engine's clocks.
        WaitState& w = h.promise().wait;
        w.frame = time_.frameNumber;
        // Waits store a length and become a deadline here: two game seconds begun at time 10 end
        // at 12.
        if (w.kind == WaitKind::GameSeconds) w.until = time_.time + w.seconds;
        if (w.kind == WaitKind::RealSeconds) w.until = time_.realTime + w.seconds;
    }
    // The vector may have grown while the routine ran.
    RoutineEntry& e = routines_[index];
    if (!e.dead && h.done()) {
        e.dead = true;
        h.destroy();
        e.handle = {};
    }
}

// The id must belong to a routine of this component. The entry is only marked dead, which keeps
// the indices used by RunRoutines valid; that function erases it later.
void Engine::StopRoutine(Component& c, int id) {
    for (auto& r : routines_)
        if (!r.dead && r.id == id && r.owner.get() == &c) {
            r.dead = true;
            r.handle.destroy();
            r.handle = {};
        }
}

void Engine::StopRoutines(const Component& c) {
    for (auto& r : routines_)
        if (!r.dead && r.owner.get() == &c) {
            r.dead = true;
            r.handle.destroy();
            r.handle = {};
        }
}

void Engine::StopRoutinesOf(SceneObject& o) {
    for (auto& c : o.components_) StopRoutines(*c);
}

void Engine::RunRoutines(WaitKind phase) {
    if (routines_.empty()) return;  // it runs four times a frame, mostly with nothing to resume
    // Routines started during this pass have already run to their first wait in AddRoutine, so
    // they are not looked at again until a later pass.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& r = routines_[i];
        if (r.dead) continue;
        if (!r.owner) {
            r.dead = true;
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        const WaitState& w = r.handle.promise().wait;
        bool ready = false;
        // The physics and end-of-frame phases wake only their own kind of wait. The default phase,
        // once a frame after the updates, handles the others.
        switch (phase) {
            case WaitKind::EndOfFrame: ready = w.kind == WaitKind::EndOfFrame; break;
            case WaitKind::PhysicsStep: ready = w.kind == WaitKind::PhysicsStep; break;
            default:
                switch (w.kind) {
                    // A routine that began waiting during Update in frame 7 is not resumed later
                    // in frame 7 but in frame 8.
                    case WaitKind::NextFrame: ready = w.frame < time_.frameNumber; break;
                    case WaitKind::GameSeconds: ready = time_.time + kTimeEpsilon >= w.until; break;
                    case WaitKind::RealSeconds: ready = time_.realTime + kTimeEpsilon >= w.until; break;
                    case WaitKind::Until: ready = w.condition && w.condition(); break;
                    default: break;
                }
        }
        if (ready) ResumeRoutine(i);
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return r.dead; });
}

// ------------------------------------------------------------------ the frame

void Engine::RunPhysicsSteps() {
    // Frame time is saved up and spent in whole steps, the rest carrying over. With steps of 0.02
    // a frame of 0.05 runs two and leaves 0.01 for the next frame.
    physicsAccumulator_ += time_.frameTime;
    int steps = 0;
    while (physicsAccumulator_ + 1e-9 >= time_.stepTime && steps < kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ -= time_.stepTime;
        ++steps;
        time_.inFixedStep = true;
        time_.stepClock += time_.stepTime;
        // The count is taken before the loop, so a component added by a callback first takes part
        // in the next step. Within a step the components go first, then the modules, then the
        // waiting routines.
        const std::size_t n = physicsStepList_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = physicsStepList_[i]) c->OnPhysicsStep();
        for (EngineModule* m : moduleOrder_) m->PhysicsStep(time_.stepTime);
        RunRoutines(WaitKind::PhysicsStep);
        time_.inFixedStep = false;
    }
    // At the limit the backlog is dropped, so a slow frame does not burden later ones. With steps
    // of 0.01, a frame of a third of a second runs 20 and forgets the remaining 13.
    if (steps == kMaxPhysicsStepsPerFrame) physicsAccumulator_ = 0;
    // Then the same fixed steps on real time, for what must run at any time scale (2D worlds set
    // to real time). No physics-step callbacks run in them.
    realStepAccumulator_ += std::min(time_.realFrameTime, kMaxFrameTime);
    steps = 0;
    while (realStepAccumulator_ + 1e-9 >= time_.stepTime && steps < kMaxPhysicsStepsPerFrame) {
        realStepAccumulator_ -= time_.stepTime;
        ++steps;
        for (EngineModule* m : moduleOrder_) m->RealTimeStep(time_.stepTime);
    }
    if (steps == kMaxPhysicsStepsPerFrame) realStepAccumulator_ = 0;
}

// Routines get their last turn before anything is destroyed, and destruction comes before loads.
// Each queue is swapped out before it is processed: a load requested by the new scene's OnCreate
// waits for the end of the next frame.
void Engine::EndOfFrame() {
    RunRoutines(WaitKind::EndOfFrame);
    // Most frames destroy and load nothing.
    if (!destroyComponents_.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(destroyComponents_);
        for (auto& r : comps)
            if (Component* c = r.get()) DestroyComponentNow(*c);
    }
    if (!destroyObjects_.empty()) {
        std::vector<Ref<SceneObject>> objs;
        objs.swap(destroyObjects_);
        for (auto& r : objs)
            if (SceneObject* g = r.get()) DestroyNow(*g);
    }
    if (!loadRequests_.empty()) {
        std::vector<LoadRequest> loads;
        loads.swap(loadRequests_);
        for (const auto& l : loads) ApplyLoad(l);
    }
    CompactLists();
    // A player's action stores its changes within its frame: a transaction still open now is a
    // scope held past its frame (a routine waiting inside one, say). Its writes are committed here.
    if (store_ && store_->InTransaction()) {
        log_.Error("A save transaction was still open at the end of frame " + std::to_string(time_.frameNumber) +
                   "; its writes are committed now (a transaction must not outlive its frame)");
        store_->Report(store_->CloseTransaction());
    }
}

void Engine::Frame(double realDt) {
    if (quit_) return;
    time_.realFrameTime = realDt;
    time_.realTime += realDt;
    device_.localClockSeconds += realDt;
    // While paused, real time and the local clock move on but game time and the frame number do
    // not. Waits on real seconds can thus be over by the first frame after resuming.
    if (paused_) {
        // No frame runs while the app is paused; service threads may still resume it.
        mainThread_.Drain();
        return;
    }
    ++time_.frameNumber;
    time_.inFrame = true;
    // The cap comes before the scale: a 0.5 second frame at time scale 2 gives two thirds of a
    // second of game time.
    time_.frameTime = std::min(realDt, kMaxFrameTime) * time_.gameTimeScale;
    time_.time += time_.frameTime;

    mainThread_.Drain();
    // Physics runs before the first frames, so a component enabled in a physics step gets
    // OnFirstFrame and its first Update in this same frame.
    RunPhysicsSteps();
    RunFirstFrames();
    CompactLists();
    {
        // The list may grow or lose entries while callbacks run: indexing survives a reallocation,
        // the null check skips removed components, and those added now wait for the next frame.
        const std::size_t n = updateList_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = updateList_[i]) c->Update();
    }
    RunRoutines(WaitKind::NextFrame);
    RunDelayedCalls();
    for (EngineModule* m : moduleOrder_) m->AfterRoutines();
    {
        const std::size_t n = afterUpdatesList_.size();
        for (std::size_t i = 0; i < n; ++i)
            if (Component* c = afterUpdatesList_[i]) c->AfterUpdates();
    }
    for (EngineModule* m : moduleOrder_) m->Render();
    EndOfFrame();
    time_.inFrame = false;
}

void Engine::RunFrames(int n, double frameLength) {
    for (int i = 0; i < n && !quit_; ++i) Frame(frameLength);
}

void Engine::RunFor(double seconds, double frameLength) {
    // The small margin absorbs rounding: ten frames of 0.1 add up to slightly less than 1, and
    // without it RunFor(1, 0.1) would run an eleventh. The frame length must be positive, or the
    // clock never reaches the end.
    const double end = time_.realTime + seconds - 1e-9;
    while (time_.realTime < end && !quit_) Frame(frameLength);
}

// ------------------------------------------------------------------ app

void Engine::Pause(bool paused) {
    // Callbacks go out only on a real change, and only to components that are enabled on active
    // objects at the moment their turn comes.
    if (paused_ == paused) return;
    paused_ = paused;
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject& g) {
        if (g.activeInTree_)
            for (auto& c : g.components_) all.emplace_back(c.get());
    });
    for (auto& r : all)
        if (Component* c = r.get(); c != nullptr && c->enabledCalled_) c->OnAppPause(paused);
}

void Engine::Quit() {
    if (quit_) return;
    std::vector<Ref<Component>> all;
    ForEachObject([&](SceneObject& g) {
        if (g.activeInTree_)
            for (auto& c : g.components_) all.emplace_back(c.get());
    });
    for (auto& r : all)
        if (Component* c = r.get(); c != nullptr && c->enabledCalled_) c->OnAppQuit();
    // From here on Frame returns at once. The scenes stay loaded, and their closing callbacks come
    // from the destructor.
    quit_ = true;
}

}  // namespace tq
