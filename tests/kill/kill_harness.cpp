// The save's crash-safety harness. It plays game sessions in a child process (`torquelle run` on
// rounds of tests/kill/*.tqs put together at random, or `torquelle demo`) on one real save, kills
// each with SIGKILL at a random moment (during the start and the save's opening, right after a
// write began, or any time later), and checks the save after every kill:
//   - it opens, with sqlite3 on a copy of the files as the kill left them and with the store's own
//     Open on the files themselves, both reading the same values, PRAGMA integrity_check "ok" and
//     nothing moved aside;
//   - every write the child's journal (TQ_WRITE_JOURNAL) marks "done" is there, unless a write
//     that began later replaced it; a write in flight may have landed or not; keys the session did
//     not touch keep their value; no value is there that no write stored.
// The next session plays on the same save, so later kills hit a grown save; now and then a fresh
// save starts. Every choice comes from one seeded generator whose seed is printed: --seed replays
// the same plan (the moments of the kills follow the machine's speed, so a replay is close, not
// exact). Exits non-zero on any failure; the work folder is then kept, with each failing session's
// journal, log, scripts and save.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/kill_point_vfs.h"
#include "engine/sqlite_store.h"
#include "tests/kill/journal_check.h"

#ifndef TQ_SOURCE_DIR
// A build that does not define these two falls back to the current folder and to a file named
// torquelle in it; Prepare tests that path with fs::exists, so PATH is not searched.
#define TQ_SOURCE_DIR "."
#endif
#ifndef TQ_TORQUELLE_BIN
#define TQ_TORQUELLE_BIN "torquelle"
#endif

namespace {

namespace fs = std::filesystem;
using namespace tq;
using namespace tq::killtest;
using Clock = std::chrono::steady_clock;

struct Options {
    int kills = 50;
    std::uint64_t seed = 0;
    std::string torquelle = TQ_TORQUELLE_BIN;
    std::string content = std::string(TQ_SOURCE_DIR) + "/content";
    std::string rounds = std::string(TQ_SOURCE_DIR) + "/tests/kill";
    std::string work;
    double maxDelay = 1.5;  // seconds: the latest moment of a kill at a random time
    bool keep = false;
    bool verbose = false;
    bool exact = false;      // walk every change of the save's files instead of random kills
    bool errors = false;     // with exact: fail each change with an I/O error instead of killing at it
    bool bothSides = false;  // kill just after every change as well as just before it
    std::string exactSessions = std::string(TQ_SOURCE_DIR) + "/tests/kill/exact";
};

// How a session's kill is timed.
enum class KillMode { Boot, AfterBegin, AnyTime };
const char* ModeName(KillMode m) {
    switch (m) {
        case KillMode::Boot: return "during the start";
        case KillMode::AfterBegin: return "right after a write began";
        default: return "at a random time";
    }
}

// Sums over the whole run of Harness. The failure counts feed Ok; endedBeforeKill is no failure by
// itself, since a session may end before its moment comes, and the mostKeys and mostBytes maxima
// are there for the report.
struct Totals {
    int sessions = 0, freshSaves = 0, demoSessions = 0, scriptSessions = 0;
    int kills = 0, killsBoot = 0, killsAfterBegin = 0, killsAnyTime = 0, killsBeforeOpen = 0;
    int endedBeforeKill = 0;
    int inFlight = 0, inFlightLanded = 0;
    std::int64_t writesChecked = 0, lostWrites = 0, inventedValues = 0, failedWrites = 0;
    int integrityFailures = 0, sessionFailures = 0, journalFailures = 0;
    std::size_t mostKeys = 0;
    std::uintmax_t mostBytes = 0;

    bool Ok() const {
        return lostWrites == 0 && inventedValues == 0 && failedWrites == 0 && integrityFailures == 0 && sessionFailures == 0 &&
               journalFailures == 0;
    }
};

// Gives an empty string for a file that cannot be opened, so a journal the child did not make
// reads as a session with no writes.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Steps back from the end one line break at a time and returns what follows the last one reached,
// or the whole text when the breaks run out.
std::string Tail(const std::string& text, std::size_t lines) {
    std::size_t pos = text.size();
    while (lines-- > 0 && pos > 0) {
        pos = text.rfind('\n', pos - 1);
        if (pos == std::string::npos) return text;
    }
    return text.substr(pos + 1);
}

// ---------------------------------------------------------------- reading the save

// A row as the store's format defines it; false when the row is not one the store could write.
bool RowValue(sqlite3_stmt* st, StoredValue& out, std::string& problem) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const std::string type = t != nullptr ? t : "";
    // Read before the column getters below touch column 2, because SQLite leaves the reported type
    // undefined after a conversion.
    const int col = sqlite3_column_type(st, 2);
    if (type == "int" && col == SQLITE_INTEGER) {
        const long long v = sqlite3_column_int64(st, 2);
        // The type int is 32 bits wide here; a stored 3000000000 fails this test, falls through to
        // the message below and is refused.
        if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
    } else if (type == "float" && (col == SQLITE_FLOAT || col == SQLITE_INTEGER || col == SQLITE_NULL)) {
        const double d = sqlite3_column_double(st, 2);
        if (col == SQLITE_NULL) {
            // SQLite stores a NaN as NULL, so NULL in a float row is read back as NaN.
            out = std::numeric_limits<float>::quiet_NaN();
            return true;
        }
        // Infinities convert to float as they are, but a finite double beyond FLT_MAX, such as
        // 1e39, has no defined conversion and is refused.
        if (!std::isfinite(d) || std::fabs(d) <= FLT_MAX) {
            out = static_cast<float>(d);
            return true;
        }
    } else if (type == "string" && (col == SQLITE_TEXT || col == SQLITE_BLOB)) {
        // SQLite returns a null pointer for an empty blob, and the explicit byte count keeps any
        // zero bytes inside the text.
        const auto* s = static_cast<const char*>(sqlite3_column_blob(st, 2));
        out = std::string(s != nullptr ? s : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        return true;
    }
    problem = fmt::format("a row of type \"{}\" holds a value of SQLite type {}", type, col);
    return false;
}

// The save read with plain sqlite3, as another program would. Empty `problem` when it is sound.
SaveState ReadRaw(const fs::path& db, std::string& problem) {
    SaveState state;
    problem.clear();
    if (!fs::exists(db)) return state;  // killed before the file was made
    sqlite3* h = nullptr;
    // Opened for writing because SQLite may have to replay a log, but without the create flag, so
    // the check cannot make the file it is looking for.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        problem = std::string("sqlite3 cannot open it: ") + (h != nullptr ? sqlite3_errmsg(h) : "out of memory");
        // Even a failed open can return a handle that must be closed; closing a null one does
        // nothing.
        sqlite3_close_v2(h);
        return state;
    }
    // Runs one statement and hands each row to the callback. Anything but SQLITE_DONE at the end
    // is an error, and only the first problem is kept, since later ones often follow from it.
    auto query = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
        }
        if (rc != SQLITE_DONE && problem.empty()) problem = fmt::format("{}: {}", sql, sqlite3_errmsg(h));
        sqlite3_finalize(st);
    };
    std::string integrity;
    query("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A sound database answers with the single row ok; otherwise each row names a fault, and
        // they are joined with semicolons.
        integrity += std::string(integrity.empty() ? "" : "; ") + (t != nullptr ? t : "");
    });
    if (problem.empty() && integrity != "ok") problem = "PRAGMA integrity_check: " + integrity;
    // A kill can come after the file exists but before the prefs table does. tables is then 0, and
    // the save counts as sound and empty.
    long long tables = 0, appId = 0;
    query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", [&](sqlite3_stmt* st) { tables = sqlite3_column_int64(st, 0); });
    query("PRAGMA application_id", [&](sqlite3_stmt* st) { appId = sqlite3_column_int64(st, 0); });
    if (problem.empty() && tables == 1 && appId != SqliteStore::kApplicationId) problem = fmt::format("application_id is {:#x}", appId);
    if (problem.empty() && tables == 1) {
        query("SELECT key, type, value FROM prefs", [&](sqlite3_stmt* st) {
            const auto* k = static_cast<const char*>(sqlite3_column_blob(st, 0));
            const std::string key(k != nullptr ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            StoredValue v;
            std::string why;
            if (RowValue(st, v, why))
                state[key] = std::move(v);
            else if (problem.empty())
                problem = "key " + JournalQuote(key) + ": " + why;
        });
    }
    sqlite3_close_v2(h);
    return state;
}

// The save read by the store itself, the way the game opens it.
SaveState ReadWithStore(const fs::path& db, std::string& problem) {
    problem.clear();
    std::string warning;
    auto store = SqliteStore::Open(db.string(), warning);
    if (!store) {
        problem = "the store cannot open it: " + warning;
        return {};
    }
    // An opening that succeeds with a warning still counts as a problem, though the rows are read
    // and returned.
    if (!warning.empty()) problem = "the store opened it with a warning: " + warning;
    SaveState state;
    for (auto& [k, v] : store->All()) state[k] = std::move(v);
    return state;
}

// Two passes: the first finds keys of a that b lacks or holds differently, the second the keys
// that b alone has. Empty means equal.
std::string FirstDifference(const SaveState& a, const SaveState& b) {
    for (const auto& [k, v] : a) {
        auto it = b.find(k);
        if (it == b.end()) return "key " + JournalQuote(k) + " only in the first";
        if (!SameValue(v, it->second)) return "key " + JournalQuote(k) + ": " + Describe(v) + " vs " + Describe(it->second);
    }
    for (const auto& [k, v] : b)
        if (a.count(k) == 0) return "key " + JournalQuote(k) + " only in the second";
    return "";
}

// The save in `data` as a kill left it: read with sqlite3 on a copy of its files in `copyDir`
// (sqlite3's open replays the log) and with the store's own open on the files themselves. Both
// must read the same sound save with nothing moved aside; `integrity` is false otherwise, with the
// problems added.
SaveState ReadKilledSave(const fs::path& data, const fs::path& copyDir, std::vector<std::string>& problems, bool& integrity) {
    const fs::path db = data / "save.db";
    std::error_code ec;
    // The copy is emptied first, so a -wal file from an earlier kill cannot be replayed into this
    // save.
    fs::remove_all(copyDir, ec);
    fs::create_directories(copyDir);
    // The side files go along with the database, since changes that had returned may still be in
    // the log alone.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path from = db.string() + suffix;
        if (fs::exists(from)) fs::copy_file(from, copyDir / ("save.db" + std::string(suffix)));
    }
    std::string rawProblem, storeProblem;
    const SaveState raw = ReadRaw(copyDir / "save.db", rawProblem);
    // The store opens the real files, which may change them, so this has to come after the copy
    // was made.
    const SaveState stored = ReadWithStore(db, storeProblem);
    integrity = true;
    if (!rawProblem.empty()) {
        problems.push_back("sqlite3: " + rawProblem);
        integrity = false;
    }
    if (!storeProblem.empty()) {
        problems.push_back(storeProblem);
        integrity = false;
    }
    // The two readings are compared only when both succeeded; after a failed one the difference
    // would repeat the problem already added.
    if (const std::string d = FirstDifference(raw, stored); !d.empty() && rawProblem.empty() && storeProblem.empty()) {
        problems.push_back("sqlite3 and the store read different saves: " + d);
        integrity = false;
    }
    // The scan follows the store's own open, so a save put aside by either the child or that open
    // is found.
    if (fs::exists(data))
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
                problems.push_back("the store moved the save aside: " + e.path().string());
                integrity = false;
            }
    return raw;
}

// ---------------------------------------------------------------- the child

class Harness {
public:
    // o_ is declared before rng_, so it already holds the moved options when rng_ takes its seed
    // from it; swapping the two members would seed from an unset value.
    explicit Harness(Options o) : o_(std::move(o)), rng_(o_.seed) {}

    // Plays sessions until the wanted number of kills is reached; a session that ends first adds
    // none. Returns 0 when all checks held, 1 on a failure and 2 when the set-up failed before a
    // session could start.
    int Run() {
        unsetenv(WriteJournal::kEnvironmentVariable);  // the harness's own store keeps no journal
        if (!Prepare()) return 2;
        std::cout << fmt::format("kill test: {} kills, seed {} (replay: --seed {}), work folder {}\n", o_.kills, o_.seed, o_.seed,
                                 work_.string());
        std::cout.flush();
        const auto start = Clock::now();
        int cleanInARow = 0;
        while (totals_.kills < o_.kills) {
            const bool killed = Session();
            // A kill resets the count. Twenty misses in a row stop a loop that would otherwise run
            // on without gaining kills.
            cleanInARow = killed ? 0 : cleanInARow + 1;
            if (cleanInARow >= 20) {
                std::cout << "20 sessions in a row ended before their kill: the sessions do not start or end at once\n";
                ++totals_.sessionFailures;
                break;
            }
            if (!o_.verbose && killed && totals_.kills % 10 == 0) {
                std::cout << fmt::format("  {} kills, {} writes checked, save of {} keys\n", totals_.kills, totals_.writesChecked,
                                         before_.size());
                std::cout.flush();
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Report(seconds);
        const bool ok = totals_.Ok();
        // A failure keeps the folder whatever the options say, because it holds the evidence.
        if (ok && !o_.keep) {
            std::error_code ec;
            fs::remove_all(work_, ec);
        } else {
            std::cout << "work folder kept: " << work_.string() << "\n";
        }
        return ok ? 0 : 1;
    }

private:
    bool Prepare() {
        if (o_.work.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tq-kill-XXXXXX";
            // mkdtemp replaces the six X characters in place, so tmpl holds the folder's real name
            // from here on.
            if (mkdtemp(tmpl.data()) == nullptr) {
                std::cerr << "cannot make a work folder under " << tmpl << "\n";
                return false;
            }
            work_ = tmpl;
        } else {
            work_ = o_.work;
            fs::create_directories(work_);
        }
        data_ = work_ / "data";
        if (!fs::exists(o_.torquelle)) {
            std::cerr << "no torquelle binary at " << o_.torquelle << "\n";
            return false;
        }
        for (const auto& e : fs::directory_iterator(o_.rounds))
            if (e.path().extension() == ".tqs") rounds_.push_back(e.path());
        // A directory lists its files in no fixed order; sorting makes the same random draw pick
        // the same round on a replay.
        std::sort(rounds_.begin(), rounds_.end());
        if (rounds_.empty()) {
            std::cerr << "no rounds (*.tqs) in " << o_.rounds << "\n";
            return false;
        }
        return true;
    }

    // The draws of all sessions come from one rng_, so adding, removing or reordering a draw
    // changes the plan that an existing seed gives. Uniform leaves its upper end out, while
    // Between includes both ends.
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int Between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool Chance(double p) { return Uniform(0, 1) < p; }

    // How often each round is drawn: the whole-save reset seldom, so the save keeps growing.
    double Weight(const fs::path& round) const {
        const std::string stem = round.stem().string();
        // The weights are relative. With this round, kill_wheel and one round of weight 2 in the
        // folder, the reset has 0.15 of 3.15, just under 5% of the draws.
        if (stem == "kill_reset") return 0.15;
        if (stem == "kill_wheel" || stem == "kill_settings" || stem == "kill_prefs") return 1;
        return 2;
    }

    // A scenario file of several rounds drawn at random, written into the work folder.
    fs::path ComposeScript(int index) {
        std::vector<double> weights;
        for (const auto& r : rounds_) weights.push_back(Weight(r));
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        const int n = Between(3, 8);
        std::string text, names;
        for (int i = 0; i < n; ++i) {
            const fs::path& r = rounds_[pick(rng_)];
            text += "# ---- " + r.filename().string() + "\n" + ReadFile(r) + "\n";
            names += (names.empty() ? "" : "+") + r.stem().string();
        }
        const fs::path file = work_ / fmt::format("session-{}.tqs", index);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the child reads it.
        std::ofstream(file, std::ios::binary) << text;
        plan_ += " " + names;
        return file;
    }

    // Starts torquelle with its journal in `journal` and its output in `log`.
    pid_t Spawn(const std::vector<std::string>& args, const fs::path& journal, const fs::path& log) {
        return SpawnChild(args, journal, log, "");
    }

public:
    // Starts torquelle with its journal in `journal`, its output in `log` and, unless empty, the
    // counting file layer set to `killAt`.
    static pid_t SpawnChild(const std::vector<std::string>& args, const fs::path& journal, const fs::path& log,
                            const std::string& killAt) {
        // The environment and both pointer arrays are built before fork, so the child has only
        // open, dup2 and execve left to do and allocates nothing.
        std::vector<std::string> env;
        // Drops inherited values of the two variables, so the child sees the ones set below or,
        // for the kill point, possibly none.
        const auto ours = [](const std::string& e) {
            for (const char* name : {WriteJournal::kEnvironmentVariable, KillPointVfs::kEnvironmentVariable})
                if (e.rfind(std::string(name) + "=", 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e)
            if (!ours(*e)) env.emplace_back(*e);
        env.push_back(std::string(WriteJournal::kEnvironmentVariable) + "=" + journal.string());
        if (!killAt.empty()) env.push_back(std::string(KillPointVfs::kEnvironmentVariable) + "=" + killAt);
        std::vector<char*> argv, envp;
        // The arrays point into args and env, so neither may change from here until execve has
        // run.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
            execve(argv[0], argv.data(), envp.data());
            // Reached only when execve failed. The parent sees status 127, which counts as a
            // session that failed on its own, and _exit skips the exit handlers and buffered
            // output inherited from the parent.
            _exit(127);
        }
        return pid;
    }

private:
    // Follows the journal as the child writes it: the "begin" lines and the first "open".
    struct JournalWatch {
        int fd = -1;
        std::string partial;
        int begins = 0;
        bool opened = false;
        // Reads what the child has appended since the last call. At the end of the file read
        // returns 0 and the descriptor keeps its place, so the next call goes on from there.
        void Poll() {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) return;
                partial.append(buf, static_cast<std::size_t>(n));
                std::size_t start = 0, end;
                while ((end = partial.find('\n', start)) != std::string::npos) {
                    // Only whole lines are looked at; a line cut by the end of the read waits in
                    // partial for its rest.
                    if (partial.compare(start, 6, "begin ") == 0) ++begins;
                    if (partial.compare(start, 5, "open ") == 0) opened = true;
                    start = end + 1;
                }
                partial.erase(0, start);
            }
        }
    };

    // One session: plays, is killed (or ends), and is checked. True when it was killed.
    bool Session() {
        const int index = ++totals_.sessions;
        plan_.clear();
        // The first session must start fresh: before_ is empty, and a --work folder may hold a
        // save from an earlier run. Later sessions do so with a chance of 7%.
        if (index == 1 || Chance(0.07)) {
            std::error_code ec;
            fs::remove_all(data_, ec);
            // Emptied together with the folder, or each old key would be reported as a lost write.
            before_.clear();
            ++totals_.freshSaves;
            plan_ += " fresh save;";
        }
        const std::uint32_t childSeed = static_cast<std::uint32_t>(rng_());
        std::vector<std::string> args = {o_.torquelle, "--data-dir", data_.string(), "--content", o_.content, "--seed",
                                         std::to_string(childSeed)};
        std::vector<fs::path> scripts;
        if (Chance(0.2)) {
            args.push_back("demo");
            plan_ += " demo";
            ++totals_.demoSessions;
        } else {
            args.push_back("run");
            const int files = Between(1, 3);
            for (int f = 0; f < files; ++f) {
                // A session has at most three files, so index * 10 + f gives each its own name:
                // session 12 writes 120, 121 and 122.
                scripts.push_back(ComposeScript(index * 10 + f));
                args.push_back(scripts.back().string());
            }
            ++totals_.scriptSessions;
        }

        // One draw splits the modes: below 0.15 Boot, from there to 0.45 AfterBegin (30%), the
        // rest AnyTime (55%).
        const double r = Uniform(0, 1);
        const KillMode mode = r < 0.15 ? KillMode::Boot : r < 0.45 ? KillMode::AfterBegin : KillMode::AnyTime;
        double delay = 0;
        int afterBegins = 0;
        // Spread over three times the usual opening time, so kills can fall before, during and
        // just after the opening.
        if (mode == KillMode::Boot) delay = Uniform(0, 3 * openSeconds_);
        if (mode == KillMode::AnyTime) delay = Uniform(0, o_.maxDelay);
        if (mode == KillMode::AfterBegin) {
            // Up to the writes a session makes in about twice the longest random delay, at the rate
            // this machine and build write at, so a slow build does not play for long.
            const double most = std::clamp(writesPerSecond_ * 2 * o_.maxDelay, 10.0, 400.0);
            // The logarithm spreads the draw evenly over orders of magnitude, so early writes come
            // up often: with most at 400, half the draws give fewer than 20. The result is at
            // least 1.
            afterBegins = static_cast<int>(std::exp(Uniform(0, std::log(most))));
        }
        plan_ += fmt::format("; kill {}", ModeName(mode));
        if (mode == KillMode::AfterBegin) plan_ += fmt::format(" (write {})", afterBegins);
        else plan_ += fmt::format(" ({:.3f} s)", delay);

        const fs::path journal = work_ / "journal.txt";
        const fs::path log = work_ / "session.log";
        // The old journal has to go, or its lines would be read as this session's writes.
        fs::remove(journal);
        { std::ofstream(journal, std::ios::binary); }  // there to be followed from the start
        JournalWatch watch;
        watch.fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);

        const auto start = Clock::now();
        const pid_t pid = Spawn(args, journal, log);
        if (pid < 0) {
            std::cout << "cannot start torquelle\n";
            ++totals_.sessionFailures;
            ::close(watch.fd);
            return false;
        }
        int status = 0;
        bool exited = false, opened = false;
        for (;;) {
            // WNOHANG makes this a glance: 0 while the child runs, its pid once it has ended,
            // which also takes its status.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            watch.Poll();
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            if (watch.opened && !opened) {
                opened = true;
                // A moving average with a fifth of its weight on the newest start: 0.02 s followed
                // by a start of 0.07 s gives 0.03 s. Boot delays and the write rate below follow
                // it.
                openSeconds_ = 0.8 * openSeconds_ + 0.2 * t;
            }
            const bool due = mode == KillMode::AfterBegin ? watch.begins >= afterBegins : t >= delay;
            if (due) break;
            // The short sleep for AfterBegin keeps the kill close behind the begin line that
            // triggers it; the timed modes need no such precision.
            std::this_thread::sleep_for(std::chrono::microseconds(mode == KillMode::AfterBegin ? 50 : 500));
        }
        if (!exited) {
            kill(pid, SIGKILL);
            // The child may have ended between the last look and the kill. The status then shows
            // its own exit, and the session counts as ended before its kill.
            waitpid(pid, &status, 0);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A last read after the death picks up lines written since the loop's last poll, so begins
        // and opened are final.
        watch.Poll();
        ::close(watch.fd);
        // Sessions with under ten writes, or no time past the opening, say too little about the
        // rate. From 200 a second, 120 writes in the 0.3 s after the opening give 0.7 * 200 + 0.3
        // * 400 = 260.
        if (opened && watch.begins >= 10 && seconds > openSeconds_)
            writesPerSecond_ = 0.7 * writesPerSecond_ + 0.3 * watch.begins / (seconds - openSeconds_);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        bool sessionOk = true;
        if (killed) {
            ++totals_.kills;
            ++(mode == KillMode::Boot ? totals_.killsBoot : mode == KillMode::AfterBegin ? totals_.killsAfterBegin : totals_.killsAnyTime);
            if (!watch.opened) ++totals_.killsBeforeOpen;
        } else {
            ++totals_.endedBeforeKill;
            // Ending early is fine with status 0; another status, or a signal other than SIGKILL,
            // is a failure of the session.
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                sessionOk = false;
                ++totals_.sessionFailures;
            }
        }
        const std::string what = killed ? fmt::format("killed after {:.3f} s", seconds)
                                 : WIFEXITED(status) ? fmt::format("ended by itself after {:.3f} s with status {}", seconds, WEXITSTATUS(status))
                                                     : fmt::format("died of signal {} after {:.3f} s", WTERMSIG(status), seconds);
        std::vector<std::string> problems;
        if (!sessionOk) problems.push_back("the session failed on its own:\n" + Tail(ReadFile(log), 12));
        Check(journal, problems);
        if (o_.verbose || !problems.empty())
            std::cout << fmt::format("session {}:{}; {}; save {} keys\n", index, plan_, what, before_.size());
        if (!problems.empty()) {
            for (const auto& p : problems) std::cout << "  FAIL " << p << "\n";
            KeepEvidence(index, journal, log, scripts);
        }
        std::cout.flush();
        return killed;
    }

    // Checks the save against the state before the session and the session's journal; the state
    // found becomes the next session's "before".
    void Check(const fs::path& journalFile, std::vector<std::string>& problems) {
        Journal journal;
        std::string error;
        // An unreadable line ends the reading but not the check: the entries before it are still
        // compared with the save.
        if (!ReadJournal(ReadFile(journalFile), journal, error)) {
            ++totals_.journalFailures;
            problems.push_back("the journal does not read: " + error);
        }

        const fs::path db = data_ / "save.db";
        if (fs::exists(db)) {
            // Measured before the save is read, as the store's open may fold the log into the
            // database and change both sizes.
            totals_.mostBytes = std::max(totals_.mostBytes, fs::file_size(db) + (fs::exists(db.string() + "-wal") ? fs::file_size(db.string() + "-wal") : 0));
        }
        bool integrity = true;
        const SaveState raw = ReadKilledSave(data_, work_ / "copy", problems, integrity);
        if (!integrity) ++totals_.integrityFailures;

        const CheckResult r = CheckSave(before_, journal, raw);
        totals_.writesChecked += r.writesChecked;
        totals_.lostWrites += r.lostWrites;
        totals_.inventedValues += r.inventedValues;
        totals_.failedWrites += r.failedWrites;
        totals_.inFlight += r.inFlight;
        totals_.inFlightLanded += r.inFlightLanded;
        for (const auto& p : r.problems) problems.push_back(p);
        // Problems without any lost, invented or failed write come from the journal's own lines,
        // so they need a count here for Ok to turn false.
        if (r.problems.size() > 0 && r.lostWrites == 0 && r.inventedValues == 0 && r.failedWrites == 0) ++totals_.journalFailures;
        // Taken over even after a failure, so one loss is reported once and not again by each
        // later session.
        before_ = raw;
        totals_.mostKeys = std::max(totals_.mostKeys, raw.size());
    }

    // Has to run before the next session, which overwrites the journal, the log and the copy. Copy
    // errors go to ec and are ignored, so keeping evidence does not stop the run.
    void KeepEvidence(int index, const fs::path& journal, const fs::path& log, const std::vector<fs::path>& scripts) {
        const fs::path dir = work_ / fmt::format("failure-{}", index);
        std::error_code ec;
        fs::create_directories(dir, ec);
        fs::copy_file(journal, dir / "journal.txt", ec);
        fs::copy_file(log, dir / "session.log", ec);
        for (const auto& s : scripts) fs::copy_file(s, dir / s.filename(), ec);
        fs::copy(work_ / "copy", dir / "save-as-killed", fs::copy_options::recursive, ec);
        std::cout << "  evidence kept in " << dir.string() << "\n";
    }

    void Report(double seconds) {
        const auto line = [](const std::string& name, const std::string& value) { std::cout << fmt::format("  {:<38}{}\n", name, value); };
        std::cout << fmt::format("\nKill test report (seed {})\n", o_.seed);
        line("sessions", fmt::format("{} ({} demo, {} scripted; {} fresh saves)", totals_.sessions, totals_.demoSessions,
                                     totals_.scriptSessions, totals_.freshSaves));
        line("kills", fmt::format("{} ({} during the start, {} right after a write began, {} at a random time)", totals_.kills,
                                  totals_.killsBoot, totals_.killsAfterBegin, totals_.killsAnyTime));
        line("kills before the save was open", std::to_string(totals_.killsBeforeOpen));
        line("sessions that ended before the kill", std::to_string(totals_.endedBeforeKill));
        line("kills with a write in flight", fmt::format("{} (landed {}, not landed {})", totals_.inFlight, totals_.inFlightLanded,
                                                         totals_.inFlight - totals_.inFlightLanded));
        line("writes checked", std::to_string(totals_.writesChecked));
        line("lost writes", std::to_string(totals_.lostWrites));
        line("invented values", std::to_string(totals_.inventedValues));
        line("failed writes", std::to_string(totals_.failedWrites));
        line("integrity failures", std::to_string(totals_.integrityFailures));
        line("journal failures", std::to_string(totals_.journalFailures));
        line("session failures", std::to_string(totals_.sessionFailures));
        line("largest save", fmt::format("{} keys, {} bytes with its log", totals_.mostKeys, totals_.mostBytes));
        line("wall time", fmt::format("{:.1f} s", seconds));
        line("result", totals_.Ok() ? "ok" : "FAILED");
    }

    Options o_;
    std::mt19937_64 rng_;
    fs::path work_, data_;
    std::vector<fs::path> rounds_;
    SaveState before_;
    Totals totals_;
    std::string plan_;
    double openSeconds_ = 0.02;       // how long a start takes to open the save, as the last ones took
    double writesPerSecond_ = 200.0;  // how fast the last sessions wrote once the save was open
};


// ---------------------------------------------------------------- the walk of every kill point

// What a player must never lose, checked on the save a kill left (`after`) against the save before
// the session (`before`) and the one the session leaves when nothing kills it (`full`).
struct Rule {
    enum class Kind {
        Paid,       // any of `marks` holds its new value exactly when every one of `paid` holds its new value
        Worth,      // `coins` plus the price of the car `car` (when owned) stays what it was before
        SpinsPaid,  // every spin spent but the last one has its winnings in `coins`
    };
    Kind kind;
    std::string what;
    std::vector<std::string> marks;
    std::vector<std::string> paid;
    std::string coins, car, spins;
    int spinsInSession = 0;
    // Paid: a later action of the session pays `paid` again (a doubled reward), so a kill between
    // the two leaves it short of the full session's: only a payment for nothing is a breach.
    bool followedUp = false;
};

// One script and the rules its kills are held to; with no rules a session still gets the integrity
// and write checks.
struct ExactSession {
    std::string file;  // in the sessions folder; its lines up to kExactMarker set the save up
    std::vector<Rule> rules;
};

// Walk searches for this exact text and refuses a session without it; the part before it runs once
// as set-up, the part from it on runs again for every kill.
constexpr const char* kExactMarker = "# kill points from here";

const std::vector<ExactSession>& ExactSessions() {
    const auto paid = [](std::string what, std::vector<std::string> marks, std::vector<std::string> paidKeys) {
        return Rule{Rule::Kind::Paid, std::move(what), std::move(marks), std::move(paidKeys), "", "", "", 0};
    };
    static const std::vector<ExactSession> sessions = {
        {"daily_claim.tqs", {paid("a claimed day was paid", {"Day0", "clicked", "LastClaimed", "lastClaimedDay"}, {"Coins"})}},
        {"level_win.tqs", {paid("a won level's reward is in Coins", {"Mode0UnlockLevels"}, {"Coins"})}},
        {"level_win_double.tqs", {[&] {
             Rule r = paid("a doubled reward is paid only for a win stored", {"Mode0UnlockLevels"}, {"Coins"});
             r.followedUp = true;
             return r;
         }()}},
        {"garage_purchase.tqs",
         {Rule{Rule::Kind::Worth, "coins plus the price of owned cars never drop", {}, {}, "Coins", "UnlockCar1", "", 0},
          paid("a car bought was paid", {"UnlockCar1"}, {"Coins"})}},
        {"store_pack.tqs", {paid("a pack's last ad was paid", {"pack0"}, {"Coins"})}},
        {"wheel_spin.tqs", {Rule{Rule::Kind::SpinsPaid, "wheel winnings are stored", {}, {}, "COINS_COUNT", "", "TotalFreeSpins", 2}}},
        {"minigame_claim.tqs", {}},
    };
    return sessions;
}

std::optional<std::int32_t> IntAt(const SaveState& s, const std::string& key) {
    auto it = s.find(key);
    if (it == s.end()) return std::nullopt;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    return std::nullopt;
}

std::string SlotText(const SaveState& s, const std::string& key) {
    auto it = s.find(key);
    return it == s.end() ? "absent" : Describe(it->second);
}

// Absent in both counts as the same, absent in one as different.
bool SameAt(const SaveState& a, const SaveState& b, const std::string& key) {
    auto x = a.find(key), y = b.find(key);
    if (x == a.end() || y == b.end()) return (x == a.end()) == (y == b.end());
    return SameValue(x->second, y->second);
}

// The rule's breach on `after`, or "" when it holds. `setupProblem` is set instead when the session
// itself does not do what the rule is about.
// With `failedWrite` the session played on past a write that failed: a later action may then
// rightly be missing, so only what matters there is checked, that nothing was paid for an action
// that was not stored.
std::string Breach(const Rule& r, const SaveState& before, const SaveState& full, const SaveState& after, std::string& setupProblem,
                   bool failedWrite = false) {
    switch (r.kind) {
        case Rule::Kind::Paid: {
            std::vector<std::string> marks;
            for (const auto& k : r.marks)
                if (!SameAt(before, full, k)) marks.push_back(k);
            if (marks.empty()) {
                setupProblem = "the session changes none of " + r.marks.front() + "...";
                return "";
            }
            std::string landed;
            for (const auto& k : marks)
                if (SameAt(after, full, k)) landed = k;
            if (landed.empty()) {
                // Paid with nothing to show for it: the same claim would pay again. After a failed
                // write any payment at all is one (a follow-up of the action that was not stored).
                for (const auto& k : r.paid)
                    if ((failedWrite || r.followedUp) && !SameAt(after, before, k))
                        return fmt::format("{} holds {}, not the {} before, but none of {}... changed: paid for an action that "
                                           "was not stored",
                                           k, SlotText(after, k), SlotText(before, k), marks.front());
                for (const auto& k : r.paid)
                    if (!SameAt(before, full, k) && SameAt(after, full, k))
                        return fmt::format("{} holds {} but none of {}... changed: paid for nothing, or paid again by the next claim", k, SlotText(after, k), marks.front());
                return "";
            }
            if (failedWrite || r.followedUp) return "";
            for (const auto& k : r.paid)
                if (!SameAt(after, full, k))
                    return fmt::format("{} holds {} but {} holds {}, not {}", landed, SlotText(after, landed), k, SlotText(after, k),
                                       SlotText(full, k));
            return "";
        }
        case Rule::Kind::Worth: {
            const auto b = IntAt(before, r.coins), f = IntAt(full, r.coins), a = IntAt(after, r.coins);
            if (!b || !f || *f >= *b || IntAt(full, r.car).value_or(0) != 1) {
                setupProblem = "the session buys no car with " + r.coins;
                return "";
            }
            const std::int64_t price = std::int64_t{*b} - *f;
            const std::int64_t worth = std::int64_t{a.value_or(0)} + (IntAt(after, r.car).value_or(0) == 1 ? price : 0);
            if (worth < *b) return fmt::format("{} {} and the car's price {} make {}, less than the {} before", r.coins, a.value_or(0), price, worth, *b);
            if (worth > *b) return fmt::format("{} owns the car with {} {}: the car was not paid", r.car, r.coins, a.value_or(0));
            return "";
        }
        case Rule::Kind::SpinsPaid: {
            const auto b = IntAt(before, r.coins), f = IntAt(full, r.coins), a = IntAt(after, r.coins);
            const auto sb = IntAt(before, r.spins), sf = IntAt(full, r.spins), sa = IntAt(after, r.spins);
            if (!b || !f || !sb || !sf || *sb - *sf != r.spinsInSession || *f <= *b) {
                setupProblem = fmt::format("the session does not spend {} spins that pay", r.spinsInSession);
                return "";
            }
            const std::int64_t prize = (std::int64_t{*f} - *b) / r.spinsInSession;
            const std::int64_t spent = std::int64_t{*sb} - sa.value_or(*sb);
            const std::int64_t owed = std::int64_t{*b} + prize * std::max<std::int64_t>(spent - 1, 0);
            if (failedWrite) {
                if (a.value_or(0) > std::int64_t{*b} + prize * spent)
                    return fmt::format("{} spins spent and {} holds {}: more than their winnings ({} each), a spin not paid for paid",
                                       spent, r.coins, a.value_or(0), prize);
                return "";
            }
            if (a.value_or(0) < owed)
                return fmt::format("{} spins spent and {} holds {}: the winnings of the spins before the last ({} each) are lost", spent,
                                   r.coins, a.value_or(0), prize);
            return "";
        }
    }
    return "";
}

class ExactWalk {
public:
    explicit ExactWalk(Options o) : o_(std::move(o)) {}

    int Run() {
        unsetenv(WriteJournal::kEnvironmentVariable);
        unsetenv(KillPointVfs::kEnvironmentVariable);
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tq-kill-exact-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            std::cerr << "cannot make a work folder under " << tmpl << "\n";
            return 2;
        }
        work_ = tmpl;
        std::cout << fmt::format("exact {} walk: every change of the save's files in {} sessions, work folder {}\n",
                                 o_.errors ? "injected-error" : "kill", ExactSessions().size(), work_.string());
        const auto start = Clock::now();
        bool ok = true;
        for (const ExactSession& s : ExactSessions()) ok = Walk(s) && ok;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::cout << fmt::format("\nExact {} report\n  {:<18}{:>7}{:>7}{:>11}{:>12}{:>7}{:>11}\n", o_.errors ? "injected-error" : "kill",
                                 "session", "points", o_.errors ? "errors" : "kills",
                                 "invariants", "lost writes", "other", "writes");
        Result total;
        for (const Result& r : results_) {
            std::cout << fmt::format("  {:<18}{:>7}{:>7}{:>11}{:>12}{:>7}{:>11}\n", r.name, r.points, r.kills, r.violated, r.lost, r.other,
                                     r.writes);
            total.points += r.points, total.kills += r.kills, total.violated += r.violated, total.lost += r.lost;
            total.other += r.other, total.writes += r.writes;
        }
        std::cout << fmt::format("  {:<18}{:>7}{:>7}{:>11}{:>12}{:>7}{:>11}\n", "all", total.points, total.kills, total.violated, total.lost,
                                 total.other, total.writes);
        std::cout << fmt::format("  (invariants: violated invariants; other: integrity, journal and session failures; writes: returned "
                                 "writes checked)\n  wall time {:.1f} s\n  result {}\n",
                                 seconds, ok ? "ok" : "FAILED");
        if (ok && !o_.keep) {
            std::error_code ec;
            fs::remove_all(work_, ec);
        } else {
            std::cout << "work folder kept: " << work_.string() << "\n";
        }
        return ok ? 0 : 1;
    }

private:
    struct Result {
        std::string name;
        long long points = 0;
        int kills = 0, violated = 0, other = 0;
        std::int64_t lost = 0, writes = 0;
    };

    // Both flags stay false when the child could not start, died of another signal or ended with a
    // non-zero status.
    struct Outcome {
        bool killed = false, exitedOk = false;
        Journal journal;
        std::string log;
    };

    // Runs one script on data_ to its end. An empty killAt sets no kill point, "0" numbers the
    // changes and lets the session finish, "7" kills just before change 7 and "7:after" just
    // behind it.
    Outcome Play(const fs::path& script, const std::string& killAt) {
        const fs::path journal = work_ / "journal.txt", log = work_ / "session.log";
        fs::remove(journal);
        // The seed is fixed at 1 so that each run makes the same changes in the same order; change
        // 7 of one run has to be change 7 of the next.
        const std::vector<std::string> args = {o_.torquelle, "--data-dir", data_.string(), "--content", o_.content, "--seed", "1", "run",
                                               script.string()};
        Outcome out;
        const pid_t pid = Harness::SpawnChild(args, journal, log, killAt);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return out;
        out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        out.exitedOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::string error;
        if (!ReadJournal(ReadFile(journal), out.journal, error)) out.log = "the journal does not read: " + error + "\n";
        out.log += ReadFile(log);
        return out;
    }

    // Every kill starts from the same set-up save; the old folder goes first so no file of the
    // last run stays behind.
    void Restore(const fs::path& from) {
        std::error_code ec;
        fs::remove_all(data_, ec);
        fs::copy(from, data_, fs::copy_options::recursive, ec);
    }

    bool Walk(const ExactSession& session) {
        Result res;
        res.name = fs::path(session.file).stem().string();
        const fs::path dir = work_ / res.name;
        fs::create_directories(dir);
        data_ = dir / "data";
        const std::string text = ReadFile(fs::path(o_.exactSessions) / session.file);
        const std::size_t cut = text.find(kExactMarker);
        const auto fail = [&](const std::string& why) {
            std::cout << "  FAIL " << res.name << ": " << why << "\n";
            ++res.other;
            results_.push_back(res);
            return false;
        };
        if (text.empty() || cut == std::string::npos) return fail(fmt::format("no session, or no line \"{}\" in it", kExactMarker));
        const fs::path setup = dir / "setup.tqs", action = dir / "action.tqs", base = dir / "base";
        std::ofstream(setup, std::ios::binary) << text.substr(0, cut);
        std::ofstream(action, std::ios::binary) << text.substr(cut);
        if (const Outcome o = Play(setup, ""); !o.exitedOk) return fail("its set-up failed:\n" + Tail(o.log, 12));
        fs::copy(data_, base, fs::copy_options::recursive);
        std::vector<std::string> problems;
        bool integrity = true;
        const SaveState before = ReadKilledSave(data_, dir / "copy", problems, integrity);

        const Outcome counted = Play(action, "0");
        if (!counted.exitedOk) return fail("the session fails without a kill:\n" + Tail(counted.log, 12));
        const SaveState full = ReadKilledSave(data_, dir / "copy", problems, integrity);
        const CheckResult whole = CheckSave(before, counted.journal, full);
        for (const auto& p : whole.problems) problems.push_back(p);
        for (const Rule& r : session.rules) {
            std::string setupProblem;
            if (const std::string b = Breach(r, before, full, full, setupProblem); !b.empty()) problems.push_back(r.what + ": " + b);
            if (!setupProblem.empty()) problems.push_back(r.what + ": " + setupProblem);
        }
        if (!problems.empty()) {
            for (const auto& p : problems) std::cout << "  FAIL " << res.name << " without a kill: " << p << "\n";
            res.other += static_cast<int>(problems.size());
            results_.push_back(res);
            return false;
        }
        res.points = counted.journal.lastChange;

        // Just before each change, and just after the last: just after change k leaves the files as
        // just before change k+1 does, where the journal knows more of what returned.
        std::vector<std::string> points;
        for (long long k = 1; k <= res.points; ++k) {
            if (o_.errors) {
                points.push_back(std::to_string(k) + ":error");
                continue;
            }
            points.push_back(std::to_string(k));
            if (o_.bothSides || k == res.points) points.push_back(std::to_string(k) + ":after");
        }
        for (const std::string& at : points) {
            Restore(base);
            const Outcome o = Play(action, at);
            std::vector<std::string> found;
            if (o_.errors) {
                // The session plays on past the failed write: what it stored must hold together.
                if (o.killed) {
                    found.push_back(fmt::format("the session died at the failed change {}", at));
                    ++res.other;
                } else {
                    ++res.kills;
                }
            } else if (!o.killed) {
                found.push_back(fmt::format("the session was not killed at change {} (it {}): the session's changes vary from run to run",
                                            at, o.exitedOk ? "ended" : "failed"));
                ++res.other;
            } else {
                ++res.kills;
            }
            bool sound = true;
            const SaveState after = ReadKilledSave(data_, dir / "copy", found, sound);
            if (!sound) ++res.other;
            const CheckResult c = CheckSave(before, o.journal, after);
            res.lost += c.lostWrites;
            res.writes += c.writesChecked;
            // A write refused by the injected error is what the walk is about, not a fault.
            const std::int64_t failed = o_.errors ? 0 : c.failedWrites;
            if (c.inventedValues + failed > 0 || (!c.problems.empty() && c.lostWrites == 0 && !o_.errors)) ++res.other;
            if (!o_.errors)
                for (const auto& p : c.problems) found.push_back(p);
            else if (c.lostWrites + c.inventedValues > 0)
                for (const auto& p : c.problems) found.push_back(p);
            for (const Rule& r : session.rules) {
                std::string ignored;
                if (const std::string b = Breach(r, before, full, after, ignored, o_.errors); !b.empty()) {
                    ++res.violated;
                    found.push_back(r.what + ": " + b);
                }
            }
            if (o_.verbose || !found.empty())
                std::cout << fmt::format("  {} {} at change {}: {}\n", res.name, o_.errors ? "error" : "kill", at, found.empty() ? "ok" : "");
            for (const auto& f : found) std::cout << "    FAIL " << f << "\n";
        }
        std::cout.flush();
        const bool ok = res.violated == 0 && res.lost == 0 && res.other == 0;
        results_.push_back(res);
        return ok;
    }

    Options o_;
    fs::path work_, data_;
    std::vector<Result> results_;
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Kills torquelle sessions on a real save at random moments and checks the save after each kill"};
    app.add_option("--kills", o.kills, "how many kills (default 50)")->check(CLI::PositiveNumber);
    CLI::Option* seed = app.add_option("--seed", o.seed, "the seed of every random choice (default: a new one, printed)");
    app.add_option("--torquelle", o.torquelle, "the torquelle binary");
    app.add_option("--content", o.content, "the content folder");
    app.add_option("--rounds", o.rounds, "the folder of the session rounds (*.tqs)");
    app.add_option("--work", o.work, "the work folder (default: a new one under $TMPDIR, removed when all is well)");
    app.add_option("--max-delay", o.maxDelay, "the latest kill at a random time, in seconds (default 1.5)")->check(CLI::PositiveNumber);
    app.add_flag("--keep", o.keep, "keep the work folder");
    app.add_flag("--verbose,-v", o.verbose, "a line for every session");
    app.add_flag("--exact", o.exact, "kill each session of the exact folder at every change of the save's files, one run each");
    app.add_flag("--both-sides", o.bothSides, "with --exact: kill just after every change too, not only just before");
    app.add_flag("--errors", o.errors,
                 "with --exact: make each change fail with an I/O error instead, the session playing on, and check that "
                 "nothing pays for an action that was not stored");
    app.add_option("--exact-sessions", o.exactSessions, "the folder of the exact sessions");
    CLI11_PARSE(app, argc, argv);
    if (o.exact) return ExactWalk(o).Run();
    if (seed->count() == 0) o.seed = std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32);
    return Harness(o).Run();
}
