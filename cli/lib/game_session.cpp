#include "cli/lib/game_session.h"

#ifndef TQ_NO_SQLITE
#include "engine/sqlite_store.h"
#endif

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace tq {

namespace {

struct NamedHook {
    std::string name;
    GameSession::Hook hook;
};

// A static inside the function is built on first use, so static initialisers in other source files
// can add hooks before this file's own globals would be ready.
std::vector<NamedHook>& Hooks() {
    static std::vector<NamedHook> hooks;
    return hooks;
}

// With the error code, a path that cannot be examined counts as no folder instead of throwing.
bool IsDir(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}

}  // namespace

std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is passed over like an empty one. With HOME unset or empty too, the
    // result is ./.local/share/torquelle.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') return std::string(xdg) + "/torquelle";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home != '\0' ? home : ".") + "/.local/share/torquelle";
}

std::string DefaultContentDir(const std::string& builtInDir) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A binary at /opt/t/bin/torquelle looks in /opt/t/share/torquelle/content.
        const auto shipped = exe.parent_path() / ".." / "share" / "torquelle" / "content";
        if (IsDir(shipped)) return std::filesystem::weakly_canonical(shipped, ec).string();
    }
    if (!builtInDir.empty() && IsDir(builtInDir)) return builtInDir;
    return "";
}

void GameSession::Notice(const std::string& message) {
    if (options_.notice)
        options_.notice(message);
    else
        std::cerr << message << "\n";
}

void GameSession::AddStartHook(std::string name, Hook hook) { Hooks().push_back({std::move(name), std::move(hook)}); }

GameSession::GameSession(SessionOptions options, std::shared_ptr<KeyValueStore> store)
    : options_(std::move(options)), store_(std::move(store)) {
    if (!store_) store_ = std::make_shared<MemoryStore>();
    failureListener_ = store_->AddFailureListener([this](const WriteStatus& status) {
        ++failedWrites_;
        lastWriteFailure_ = status.reason();
        for (auto& l : writeFailureListeners_) l(status);
    });
    engine_ = std::make_unique<Engine>();
    // A session on a real save lives on the host's local clock, so the daily reward, the lucky
    // wheel's hourly spin and the reminders count real days; in-memory sessions keep the
    // simulated clock (starting at 1970-01-01) that scripts set as they need.
    if (!options_.dataDir.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        engine_->device().localClockSeconds = static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
        engine_->device().utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    }
    AttachEngine();
}

GameSession::~GameSession() {
    Quit();
    engine_.reset();
    store_->RemoveFailureListener(failureListener_);
}

void GameSession::AttachEngine() {
    Engine& e = *engine_;
    e.SetStore(store_);
    if (options_.seed) e.random().Seed(*options_.seed);
    // The session's listeners keep every line; the engine itself keeps a bounded window.
    e.log().limit = 20000;
    e.log().sink = [this](const LogLine& line) {
        for (auto& l : logListeners_) l(line);
    };
    for (auto& h : Hooks()) h.hook(*this);
}

void GameSession::NewEngine() {
    // What belongs to the device outlives the app; what the app set (quality, links opened) does not.
    const Device old = engine_->device();
    for (auto& l : appEndListeners_) l(*engine_);
    // Without this reset the new engine would be constructed while the old one still existed, and
    // the old destructor would run after it. The listeners above need the old engine, so they come
    // first.
    engine_.reset();
    engine_ = std::make_unique<Engine>();
    Device& d = engine_->device();
    d.memoryMB = old.memoryMB;
    d.internetReachable = old.internetReachable;
    d.packageId = old.packageId;
    d.localClockSeconds = old.localClockSeconds;
    d.utcOffsetMinutes = old.utcOffsetMinutes;
    d.screenWidth = old.screenWidth;
    d.screenHeight = old.screenHeight;
    AttachEngine();
}

bool GameSession::Boot(std::string& error) {
    if (booted_) {
        Quit();
        NewEngine();
    }
    // Set ahead of the checks: a Boot that fails still counts, and the next one starts on a new
    // engine instead of one with content partly registered.
    booted_ = true;
    ++bootCount_;
    if (options_.contentDir.empty()) {
        error = "no content folder: give one with --content";
        return false;
    }
    if (!IsDir(options_.contentDir)) {
        error = "content folder " + options_.contentDir + " does not exist";
        return false;
    }
    const auto problems = options_.registerContent ? options_.registerContent(*engine_, options_.contentDir)
                                                   : RegisterContent(*engine_, options_.contentDir);
    if (!problems.empty()) {
        error = "the content in " + options_.contentDir + " has " + std::to_string(problems.size()) + " problem(s):";
        for (const auto& p : problems) error += "\n  " + p.ToString();
        return false;
    }
    return engine_->LoadSceneNow(0, false, error);
}

void GameSession::Quit() {
    // The engine quits first, so what its quit notifications write to the store is included in the
    // save. A repeated call leaves the engine alone but saves again.
    if (!engine_->HasQuit()) engine_->Quit();
    store_->Report(store_->Save());
}

void GameSession::Frame() {
    if (engine_->HasQuit()) {
        // No app runs, but the device's clock goes on (a script waiting before the next start).
        engine_->time().realTime += options_.frameLength;
        engine_->device().localClockSeconds += options_.frameLength;
        return;
    }
    engine_->Frame(options_.frameLength);
    // The frame itself may already have ended the app, so HasQuit is asked again.
    if (engine_->device().quitRequested && !engine_->HasQuit()) Quit();
}

void GameSession::RunFrames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void GameSession::RunFor(double seconds) {
    // The 1e-9 absorbs rounding in the summed frame lengths: sixty frames of 1/60 s may add up to
    // just under 1.0, which would otherwise cost a 61st. After a quit the loop still ends, because
    // Frame keeps advancing realTime.
    const double end = engine_->time().realTime + seconds - 1e-9;
    while (engine_->time().realTime < end) Frame();
}

std::shared_ptr<KeyValueStore> OpenStore(const std::string& dataDir, std::string& message) {
    message.clear();
    if (dataDir.empty()) return std::make_shared<MemoryStore>();
#ifdef TQ_NO_SQLITE
    // A build without SQLite (the WebAssembly one) has no save file: only the in-memory store.
    message = "this build keeps no save file (no --data-dir): " + dataDir;
    return nullptr;
#else
    std::string warning;
    auto store = SqliteStore::Open((std::filesystem::path(dataDir) / "save.db").string(), warning);
    message = warning;
    // Opened before any game log exists: the values it could not read are said here.
    if (store)
        for (const auto& w : store->openWarnings()) message += (message.empty() ? "" : "\n") + w;
    return store;
#endif
}

std::unique_ptr<GameSession> OpenPlayerSession(SessionOptions options, std::ostream& err) {
    if (options.contentDir.empty()) {
        err << "no content folder found: give one with --content\n";
        return nullptr;
    }
    std::string message;
    auto store = OpenStore(options.dataDir, message);
    if (!message.empty()) err << message << "\n";
    if (!store) return nullptr;
    return std::make_unique<GameSession>(std::move(options), std::move(store));
}

}  // namespace tq
