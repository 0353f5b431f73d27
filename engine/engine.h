#pragma once
// The engine: owns the scenes, runs the frame loop in its fixed order, keeps time, the delayed
// calls and routines, and holds the log, the random generator, the device and the store.
//
// One frame, in order:
//   1. app events and the main-thread queue
//   2. physics steps while the scaled time holds a fixed step: physics-step callbacks, each
//      module's step (simulation and contact callbacks), routines waiting for the physics step
//   3. first-frame calls, then each-frame updates
//   4. routines whose wait is over, delayed calls that are due, then modules (tweens)
//   5. after-all-updates callbacks
//   6. rendering (modules)
//   7. routines waiting for the end of the frame, deferred destruction, pending scene loads
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/device.h"
#include "engine/event.h"
#include "engine/kv_store.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene.h"

namespace tq {

// A subsystem that plugs into the frame loop (physics worlds, tweens, audio, rendering).
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void PhysicsStep(float /*dt*/) {}      // step 2, after the physics-step callbacks
    virtual void RealTimeStep(float /*dt*/) {}     // step 2, fixed steps of real time after those of game time
    virtual void AfterRoutines() {}                // step 4, after routines and delayed calls
    virtual void Render() {}                       // step 6
    virtual void ObjectDestroyed(SceneObject& /*o*/) {}  // before an object is freed
    virtual void SceneUnloading(Scene& /*s*/) {}   // before a scene's objects are freed
};

struct TimeState {
    double time = 0;           // game time since start (scaled)
    double frameTime = 0;      // this frame's game time
    double realTime = 0;       // real time since start
    double realFrameTime = 0;  // this frame's real length
    double stepClock = 0;
    float gameTimeScale = 1;
    float stepTime = 0.02f;
    long long frameNumber = 0;
    bool inFixedStep = false;
    bool inFrame = false;      // a frame is running (false between frames)
    double maxFirstFrameAfterResume = 1.0 / 3.0;

    // The length of the step game code is in: the fixed step inside a physics step, else this
    // frame's game time.
    float FrameTime() const { return inFixedStep ? stepTime : static_cast<float>(frameTime); }
    // The game time game code sees: the physics clock inside a physics step, else the frame's.
    float Now() const { return static_cast<float>(inFixedStep ? stepClock : time); }
    float RealNow() const { return static_cast<float>(realTime); }
    float RealFrameTime() const { return static_cast<float>(realFrameTime); }
    // A negative scale stops time rather than running it backwards.
    void SetScale(float scale) { gameTimeScale = scale < 0 ? 0 : scale; }
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // ---- scenes
    void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
    const std::vector<SceneEntry>& RegisteredScenes() const { return sceneEntries_; }
    // Requests are carried out at the end of the frame, in the order made.
    void LoadScene(int buildIndex);
    void LoadScene(const std::string& name);
    void LoadSceneAlongside(int buildIndex);
    void LoadSceneAlongside(const std::string& name);
    void UnloadScene(const std::string& name);
    void UnloadScene(int buildIndex);
    // Loads at once, outside the frame (start-up, tests). False with the builder's error.
    bool LoadSceneNow(int buildIndex, bool additive, std::string& error);
    bool LoadSceneNow(const std::string& name, bool additive, std::string& error);
    // An empty scene, loaded and active at once (tests and tools).
    Scene& CreateScene(const std::string& name, int buildIndex = -1);
    Scene* ActiveScene() const { return activeScene_; }
    void MakeSceneActive(Scene* s);
    std::vector<Scene*> LoadedScenes() const;  // the persistent scene last
    Scene* FindLoadedScene(const std::string& name) const;
    Scene* FindLoadedScene(int buildIndex) const;
    Scene& PersistentScene() { return *persistent_; }
    // Templates loaded from template files live here: never active, never found by searches, only copied.
    Scene& TemplateScene() { return *templates_; }
    Event<Scene*, Scene*> activeSceneChanged;  // previous, next
    Event<Scene*> sceneLoaded;
    Event<Scene*> sceneUnloaded;

    // ---- objects
    // A new empty object, active, under parent (or a root of the active scene).
    SceneObject* CreateObject(const std::string& name, Transform* parent = nullptr, Scene* scene = nullptr);
    // A copy of a template (its components' fields copied, references inside the template pointing
    // into the copy), placed under parent or at the root of the active scene.
    SceneObject* CopyObject(const SceneObject& original, Transform* parent = nullptr);
    SceneObject* CopyObject(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
    // Deferred to the end of the frame. Destroying a component removes only it.
    void Destroy(SceneObject* o);
    void Destroy(Component* c);
    void KeepAcrossLoads(SceneObject* o);
    SceneObject* FindTagged(const std::string& tag) const;
    std::vector<SceneObject*> FindAllTagged(const std::string& tag) const;
    // "/Canvas/Panel" in any loaded scene, or "Scene:/Canvas/Panel"; active or not.
    SceneObject* FindPath(const std::string& path) const;
    // Every component of a type in the loaded scenes, in scene order.
    std::vector<Component*> FindComponents(const TypeInfo& type, bool includeInactive) const;
    // The first live component of type T in the loaded scenes (active objects only unless asked).
    template <typename T>
    T* FindComponent(bool includeInactive = false) const {
        auto all = FindComponents(Registry::Of<T>(), includeInactive);
        return all.empty() ? nullptr : static_cast<T*>(all.front());
    }
    template <typename T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (Component* c : FindComponents(Registry::Of<T>(), includeInactive)) out.push_back(static_cast<T*>(c));
        return out;
    }
    // Starts the lifecycle of objects built while "constructing" (the loader, template copies).
    void Activate(SceneObject& root);

    // ---- the frame loop
    void Frame(double realDeltaSeconds);       // one frame of the given real length
    void RunFrames(int n, double frameLength);  // n frames
    void RunFor(double realSeconds, double frameLength);  // frames until that much real time passed
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    // ---- app
    void Pause(bool paused);  // pause and resume notifications; no frame runs while paused
    bool IsPaused() const { return paused_; }
    void Quit();              // quit notifications; the app then ends
    bool HasQuit() const { return quit_; }

    // ---- services
    Log& log() { return log_; }
    RandomGenerator& random() { return random_; }
    Device& device() { return device_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    KeyValueStore& store() { return *store_; }
    // The store as game code writes it: a failed write is logged and play goes on.
    Saves saves() { return Saves(*store_); }
    // The store's warnings and failures go to this engine's log.
    void SetStore(std::shared_ptr<KeyValueStore> store);
    std::shared_ptr<KeyValueStore> SharedStore() const { return store_; }

    template <typename M>
    M* GetModule() const {
        auto it = modules_.find(std::type_index(typeid(M)));
        return it == modules_.end() ? nullptr : static_cast<M*>(it->second.get());
    }
    template <typename M>
    M& RequireModule() {
        if (M* m = GetModule<M>()) return *m;
        auto m = std::make_unique<M>();
        M* raw = m.get();
        modules_[std::type_index(typeid(M))] = std::move(m);
        moduleOrder_.push_back(raw);
        return *raw;
    }

    // ---- internals used by components and objects
    void ComponentEnabledChanged(Component& c);
    void ObjectActiveChanged(SceneObject& o, bool wasActive);
    void AddDelayedCall(Component& c, const std::string& op, double delay, double rate);
    void CancelDelayedCalls(Component& c, const std::string* op);
    bool HasDelayedCall(const Component& c, const std::string& op) const;
    int AddRoutine(Component& c, Routine r);
    void StopRoutine(Component& c, int id);
    void StopRoutines(const Component& c);
    void StopRoutinesOf(SceneObject& o);
    void ResumeRoutine(std::size_t index);
    void MarkDestroyed(Object& o);

private:
    // Per type, the search version at which a search of the loaded scenes found nothing (without
    // and with inactive objects).
    mutable std::unordered_map<const TypeInfo*, std::uint64_t> emptySearches_[2];
    struct DelayedCall {
        Ref<Component> target;
        std::string op;
        double due;
        double rate;  // < 0: one-shot
        bool cancelled = false;
    };
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
        int id;
        bool dead = false;
    };
    enum class LoadKind { Single, Additive, Unload };
    struct LoadRequest {
        LoadKind kind;
        int buildIndex;
        std::string name;
    };

    void CreateAndEnable(SceneObject& o);
    void CallDisable(SceneObject& o);
    void ListAdd(std::vector<Component*>& list, int& slot, Component* c);
    void ListRemove(std::vector<Component*>& list, int& slot);
    void CompactLists();
    void RunFirstFrames();
    void RunPhysicsSteps();
    void RunRoutines(WaitKind phase);
    void RunDelayedCalls();
    void EndOfFrame();
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void BeforeFree(SceneObject& o);
    void ApplyLoad(const LoadRequest& r);
    void UnloadNow(Scene& s);
    void UnloadNowKeepShell(Scene& s, std::vector<std::unique_ptr<Scene>>& keep);
    void FreeSceneObjects(Scene& s);
    const SceneEntry* FindEntry(int buildIndex, const std::string& name) const;
    bool BuildScene(const SceneEntry& e, bool additive, std::string& error);
    void ForEachObject(const std::function<void(SceneObject&)>& f) const;

    TimeState time_;
    Log log_;
    RandomGenerator random_;
    Device device_;
    MainThreadQueue mainThread_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> templates_;
    std::shared_ptr<KeyValueStore> store_;

    std::vector<SceneEntry> sceneEntries_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // loaded scenes, in load order
    Scene* activeScene_ = nullptr;
    Scene* building_ = nullptr;  // the scene a builder is filling: its objects wait for Activate
    std::vector<LoadRequest> loadRequests_;
    double physicsAccumulator_ = 0;
    double realStepAccumulator_ = 0;  // real time not yet stepped by the real-time steps

    std::vector<Component*> updateList_, afterUpdatesList_, physicsStepList_;
    bool listsDirty_ = false;
    std::vector<Ref<Component>> pendingFirstFrame_;
    std::vector<DelayedCall> delayedCalls_;
    std::vector<RoutineEntry> routines_;
    int nextRoutineId_ = 0;
    std::vector<Ref<SceneObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;

    std::unordered_map<std::type_index, std::unique_ptr<EngineModule>> modules_;
    std::vector<EngineModule*> moduleOrder_;

    bool paused_ = false;
    bool resumedThisFrame_ = false;
    bool quit_ = false;
    Engine* previous_ = nullptr;
};

}  // namespace tq
