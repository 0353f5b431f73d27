#pragma once
// A game session: the game as the command line runs it. It owns the store (SQLite in the data
// directory, or in memory), the content folder, the seed, the frame length and the log listeners,
// and the engine of the running app.
//
// Boot() starts the app: a fresh engine on the session's store and device, the content registered,
// scene 0 loaded. A later Boot() ends the running app as a quit does (its quit notifications, the
// store saved) and starts a new one on the same store and device clock, as a new process would.
// Before the first Boot() the engine already exists, so the device, clock, seed and store can be
// set up first.
//
// Services attach themselves to every app start with a start hook, registered once from a static
// registrar in any linked source file:
//
//     static const bool registered = [] {
//         tq::GameSession::AddStartHook("analytics file", [](tq::GameSession& s) {
//             if (!s.dataDir().empty()) tq::Analytics::Get().SetFile(s.dataDir() + "/analytics.jsonl");
//         });
//         return true;
//     }();
//
// A hook runs on the new engine (it is Engine::Current()) before the content registers. Hooks that
// need state kept across app starts (the behaviour a script chose for a simulated ad network) keep it
// in session.Service<T>(). dataDir() is empty when the session writes no files (the scenario runner
// without --data-dir): hooks then write nothing to disk either.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/scene_file.h"

namespace tq {

struct SessionOptions {
    std::string contentDir;                 // the content folder that Boot registers
    std::string dataDir;                    // save and service files; empty: in-memory store, no files
    std::optional<std::uint32_t> seed;      // the random seed of every app start; none: the engine's default
    double frameLength = 1.0 / 60.0;        // the headless frame length, seconds
    // Registers the content of a folder with an engine; the scene-file loader unless set (tests
    // build scenes in code through it).
    std::function<std::vector<ContentError>(Engine&, const std::string& dir)> registerContent;
    // Tells the person running the command what the session could not use (a settings file); one
    // message a call. Standard error unless set.
    std::function<void(const std::string&)> notice;
};

// The user's data directory: $XDG_DATA_HOME/torquelle, else ~/.local/share/torquelle.
std::string DefaultDataDir();
// The shipped content: ../share/torquelle/content next to the running binary, else builtInDir.
// Empty when neither is a folder.
std::string DefaultContentDir(const std::string& builtInDir);
// The save of a data directory (DIR/save.db, created with its folder), or an in-memory store when
// dataDir is empty. Null with `message` set when it cannot be opened; `message` may also carry
// warnings for a store that did open (a damaged save moved aside, values that could not be read),
// one a line.
std::shared_ptr<KeyValueStore> OpenStore(const std::string& dataDir, std::string& message);

class GameSession;

// A session on the player's save for a command that plays: the content folder checked and the data
// directory's save opened, what the opening says written to `err`. Null, with the reason on `err`,
// when there is no content folder or the save does not open.
std::unique_ptr<GameSession> OpenPlayerSession(SessionOptions options, std::ostream& err);

class GameSession {
public:
    using Hook = std::function<void(GameSession&)>;
    // Runs `hook` at every app start of every session, in registration order.
    static void AddStartHook(std::string name, Hook hook);

    GameSession(SessionOptions options, std::shared_ptr<KeyValueStore> store);
    ~GameSession();  // ends the running app as Quit does
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    Engine& engine() { return *engine_; }
    KeyValueStore& store() { return *store_; }
    // Changes to the content folder, seed and frame length apply from the next Boot (the frame
    // length at once).
    SessionOptions& options() { return options_; }
    const std::string& dataDir() const { return options_.dataDir; }
    // Says `message` through options().notice (start hooks run before any log listener is added,
    // so what the person must hear goes here).
    void Notice(const std::string& message);

    // Starts (or restarts) the app at scene 0. False with every problem in `error`.
    bool Boot(std::string& error);
    bool booted() const { return booted_; }
    int bootCount() const { return bootCount_; }
    // The quit notifications, then the store saved; frames do nothing until the next Boot.
    void Quit();
    bool HasQuit() const { return engine_->HasQuit(); }

    // Frames of the session's frame length. A quit the game asked for (device().quitRequested)
    // ends the app after the frame. After a quit no frame runs, but the device clock goes on.
    void Frame();
    void RunFrames(int n);
    void RunFor(double seconds);

    // Every log line of every app start, as it is written.
    void AddLogListener(std::function<void(const LogLine&)> listener) { logListeners_.push_back(std::move(listener)); }
    // Called with the old engine just before an app ends for a new Boot (after its quit
    // notifications), so its records (analytics events) can be kept.
    void AddAppEndListener(std::function<void(Engine&)> listener) { appEndListeners_.push_back(std::move(listener)); }

    // Every write to the save that failed in this session (a full disk, an I/O error), as it fails:
    // the front ends tell the player at once. The count and the last reason stay for the end.
    void AddWriteFailureListener(std::function<void(const WriteStatus&)> listener) {
        writeFailureListeners_.push_back(std::move(listener));
    }
    int failedWrites() const { return failedWrites_; }
    const std::string& lastWriteFailure() const { return lastWriteFailure_; }

    // State of an attached service that lives as long as the session, created on first use.
    template <typename T>
    T& Service() {
        auto& slot = services_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    void NewEngine();
    void AttachEngine();

    SessionOptions options_;
    std::shared_ptr<KeyValueStore> store_;
    std::unique_ptr<Engine> engine_;
    bool booted_ = false;
    int bootCount_ = 0;
    std::vector<std::function<void(const LogLine&)>> logListeners_;
    std::vector<std::function<void(Engine&)>> appEndListeners_;
    std::vector<std::function<void(const WriteStatus&)>> writeFailureListeners_;
    int failureListener_ = 0;
    int failedWrites_ = 0;
    std::string lastWriteFailure_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace tq
