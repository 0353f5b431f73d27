// Saves as the game may find them after a crash, a full disk, a bad copy or a hand edit: damaged
// files, and values the game never writes. Each case prepares a data directory of its own, then the
// torquelle binary plays on it: the whole demo session where the case's values are met on its way,
// a short scenario where they are not (or where the file was replaced by a fresh save anyway).
// Every run must end as the case expects with no sanitizer report; a damaged file must be kept
// aside byte for byte with the fresh save working in its place; and every value the game could not
// use must be named, with the value, in a warning or error on standard error or in the game's log.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "engine/sqlite_store.h"
#include "menu/color_codec.h"

namespace {

namespace fs = std::filesystem;
using tq::StoredValue;

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// Runs SQL on a file directly, as another program (or a hand edit) would. Empty, or the error.
std::string RawSql(const fs::path& p, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(p.c_str(), &db) != SQLITE_OK) return "cannot open " + p.string();
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string msg = rc == SQLITE_OK ? "" : (err != nullptr ? err : "error");
    sqlite3_free(err);
    sqlite3_close(db);
    return msg;
}

// A data directory of the test's own, removed afterwards.
class DataDir {
public:
    explicit DataDir(const std::string& name)
        : path_(fs::temp_directory_path() / ("tq_hostile_" + std::to_string(getpid()) + "_" + name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~DataDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path save() const { return path_ / "save.db"; }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(path_))
            if (e.path().filename().string().rfind("save.db.corrupt-", 0) == 0) out.push_back(e.path());
        return out;
    }

private:
    fs::path path_;
};

struct Outcome {
    int status = -1;
    std::string out, err;
};

// The binary started on a data directory, its output kept in files there; several may run at once.
class Game {
public:
    Game(const DataDir& dir, const std::string& args) : dir_(dir.path()) {
        const std::string command = "cd '" + std::string(TQ_SOURCE_DIR) + "' && exec '" + TQ_TORQUELLE_BIN + "' --data-dir '" +
                                    dir_.string() + "' " + args + " >'" + (dir_ / "stdout.txt").string() + "' 2>'" +
                                    (dir_ / "stderr.txt").string() + "' </dev/null";
        pipe_ = popen(command.c_str(), "r");
    }
    ~Game() {
        if (pipe_ != nullptr) pclose(pipe_);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    Outcome Finish() {
        Outcome o;
        if (pipe_ == nullptr) return o;
        const int status = pclose(pipe_);
        pipe_ = nullptr;
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = ReadBytes(dir_ / "stdout.txt");
        o.err = ReadBytes(dir_ / "stderr.txt");
        fs::remove(dir_ / "stdout.txt");
        fs::remove(dir_ / "stderr.txt");
        return o;
    }

private:
    fs::path dir_;
    FILE* pipe_ = nullptr;
};

std::unique_ptr<Game> Demo(const DataDir& dir) { return std::make_unique<Game>(dir, "demo --content content"); }

// A scenario script run on the data directory's save; it passes or fails on its own expectations.
std::unique_ptr<Game> Scenario(const DataDir& dir, const std::string& script) {
    const fs::path file = dir.path() / "case.tqs";
    WriteBytes(file, script);
    return std::make_unique<Game>(dir, "run '" + file.string() + "' --content content");
}

// The boot of a fresh save as far as the menu, and the first writes the menu makes.
const char* const kBootToMenu =
    "boot\n"
    "wait-until scene Menu timeout 30\n"
    "frames 2\n"
    "expect pref AppOpenFirstTime 1\n"
    "expect pref UnlockCar0 1\n";

void ExpectNoSanitizerReport(const Outcome& o, const std::string& what) {
    for (const char* mark : {"Sanitizer", "runtime error:"})
        EXPECT_EQ(o.err.find(mark), std::string::npos) << what << ": a sanitizer report\n" << o.err;
}

void ExpectDemoOk(const Outcome& o, const std::string& what) {
    EXPECT_EQ(o.status, 0) << what << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find("\n  result              ok\n"), std::string::npos) << what << "\n" << o.out;
}

void ExpectScenarioPassed(const Outcome& o, const std::string& what) {
    EXPECT_EQ(o.status, 0) << what << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find("1 passed, 0 failed"), std::string::npos) << what << "\n" << o.out;
}

// A save in mid-game as the game leaves it: levels open in two modes, the calendar at day 2 with
// the next day long due, a paint job, the wheel's timer, mini-game totals, and a long note of a
// later version that spills over several pages.
const std::vector<std::pair<std::string, StoredValue>>& MidGameValues() {
    static const std::vector<std::pair<std::string, StoredValue>> values = {
        {"Coins", 5000},
        {"SoundOnOff", 1},
        {"music", 0.5f},
        {"sfx", 0.8f},
        {"SelectedGraphics", 1},
        {"selectedMode", 1},
        {"Mode0Level", 1},
        {"Mode0UnlockLevels", 2},
        {"Mode1Level", 0},
        {"Mode1UnlockLevels", 1},
        {"SelectedCar", 2},
        {"UnlockCar0", 1},
        {"UnlockCar2", 1},
        {"FirstTime", 1},
        {"AppOpenFirstTime", 1},
        {"LastClaimed", std::string("1/2/2020 10:00:00 AM")},
        {"lastClaimedDay", 2},
        {"Day0", 1},
        {"Day1", 1},
        {"Day2", 1},
        {"clicked", 0},
        {"CarColor", tq::EncodeColor({0.9f, 0.1f, 0.1f, 1})},
        {"DecalID", 1},
        {"TotalFreeSpins", 3},
        {"COINS_COUNT", 900},
        {"TIMER_KEY", std::string("1/2/2020 9:00:00 AM")},
        {"totalGold", 150},
        {"totalEnergy", 2},
        {"totalCoin", 300},
        {"LaterVersionNote", std::string(3000, 'n')},
    };
    return values;
}

// Writes a save of these values with the game's own store, closed cleanly (no write-ahead log left).
void WriteSave(const fs::path& file, const std::vector<std::pair<std::string, StoredValue>>& values) {
    std::string warning;
    auto store = tq::SqliteStore::Open(file.string(), warning);
    ASSERT_NE(store, nullptr) << warning;
    for (const auto& [key, value] : values) store->Set(key, value);
    store->Save();
    store.reset();
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
}

// Whether the game's store keeps the file or moves it aside, found on a copy in a scratch folder.
bool StoreKeeps(const std::string& bytes, const std::string& wal) {
    DataDir scratch("probe");
    WriteBytes(scratch.save(), bytes);
    if (!wal.empty()) WriteBytes(scratch.save().string() + "-wal", wal);
    std::string warning;
    auto store = tq::SqliteStore::Open(scratch.save().string(), warning);
    return store != nullptr && scratch.AsideFiles().empty();
}

// ---- damaged files

struct Damage {
    enum Expect { Aside, Fresh, Either };
    using Make = std::function<std::string(const std::string& good)>;
    Damage(std::string n, Make m, Expect e, std::string w = "")
        : name(std::move(n)), make(std::move(m)), expect(e), wal(std::move(w)) {}

    std::string name;
    Make make;  // the damaged bytes, from the good save's
    Expect expect;
    std::string wal;  // a write-ahead log left beside the file, when not empty
};

std::string Truncated(const std::string& good, std::size_t at) { return good.substr(0, std::min(at, good.size())); }

// Offsets of one seed: inside the 100-byte header, in the middle of a page past the first, and in
// the middle of the last page.
std::vector<Damage> Truncations() {
    std::vector<Damage> out;
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 rng(seed);
        const std::size_t header = 1 + rng() % 99, page = 1 + rng() % 3, inPage = 1 + rng() % 1022, last = 1 + rng() % 1022;
        out.push_back({"truncated in the header at " + std::to_string(header),
                       [header](const std::string& g) { return Truncated(g, header); }, Damage::Aside});
        out.push_back({"truncated in page " + std::to_string(page + 1) + " at " + std::to_string(page * 1024 + inPage),
                       [page, inPage](const std::string& g) { return Truncated(g, page * 1024 + inPage); }, Damage::Either});
        out.push_back({"truncated in the last page, " + std::to_string(last) + " bytes short",
                       [last](const std::string& g) { return Truncated(g, g.size() - last); }, Damage::Either});
    }
    return out;
}

// Eight bytes anywhere past the header changed to other values.
std::vector<Damage> Flips() {
    std::vector<Damage> out;
    for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u}) {
        out.push_back({"eight bytes changed, seed " + std::to_string(seed),
                       [seed](const std::string& g) {
                           std::mt19937 rng(seed);
                           std::string b = g;
                           for (int i = 0; i < 8; ++i) b[100 + rng() % (b.size() - 100)] ^= static_cast<char>(1 + rng() % 255);
                           return b;
                       },
                       Damage::Either});
    }
    return out;
}

// A database of another program, or of ours with its table not in its form.
std::string DatabaseFile(const std::string& sql) {
    DataDir scratch("database");
    const fs::path file = scratch.path() / "made.db";
    const std::string error = RawSql(file, sql);
    EXPECT_EQ(error, "") << sql;
    return ReadBytes(file);
}

std::vector<Damage> ForeignFiles() {
    const std::string ours = "PRAGMA application_id=" + std::to_string(tq::SqliteStore::kApplicationId) +
                             "; PRAGMA user_version=" + std::to_string(tq::SqliteStore::kSchemaVersion) + ";";
    return {
        {"a zero-length file", [](const std::string&) { return std::string(); }, Damage::Fresh},
        // A crash may leave a log whose frames never made it to the disk whole: it is not replayed.
        {"a good file beside a log of garbage", [](const std::string& g) { return g; }, Damage::Either,
         std::string(4096, '\x5a')},
        {"a file that is not SQLite",
         [](const std::string&) { return std::string("Coins=5000\nSelectedCar=2\n") + std::string(2000, '\x7f'); },
         Damage::Aside},
        {"another program's database",
         [](const std::string&) {
             return DatabaseFile("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
         },
         Damage::Aside},
        {"our format with the table of values missing",
         [ours](const std::string&) { return DatabaseFile(ours + "CREATE TABLE settings (key TEXT PRIMARY KEY, value);"); },
         Damage::Aside},
        {"our format with the table of values in another form",
         [ours](const std::string&) {
             return DatabaseFile(
                 ours +
                 "CREATE TABLE prefs (name TEXT PRIMARY KEY, kind TEXT, data); INSERT INTO prefs VALUES ('Coins', 'int', 9);");
         },
         Damage::Aside},
        {"our format with a table of values without its key",
         [ours](const std::string&) { return DatabaseFile(ours + "CREATE TABLE prefs (key TEXT, type TEXT, value);"); },
         Damage::Aside},
    };
}

TEST(HostileSave, ADamagedFileIsKeptAsideOrPlayedAndNeverBreaksTheGame) {
    DataDir goodDir("good");
    WriteSave(goodDir.save(), MidGameValues());
    const std::string good = ReadBytes(goodDir.save());
    ASSERT_GE(good.size(), 5u * 1024) << "the save should span several pages";

    std::vector<Damage> cases = Truncations();
    for (auto& list : {Flips(), ForeignFiles()}) cases.insert(cases.end(), list.begin(), list.end());

    struct Running {
        const Damage* damage;
        std::string bytes;
        bool kept;
        std::unique_ptr<DataDir> dir;
        std::unique_ptr<Game> game;
    };
    std::vector<Running> runs;
    int asides = 0, played = 0;
    for (const auto& d : cases) {
        Running r{&d, d.make(good), false, std::make_unique<DataDir>("damaged" + std::to_string(runs.size())), nullptr};
        r.kept = StoreKeeps(r.bytes, d.wal);
        if (d.expect == Damage::Aside) {
            EXPECT_FALSE(r.kept) << d.name << ": the store should not take this file";
        } else if (d.expect == Damage::Fresh) {
            EXPECT_TRUE(r.kept) << d.name << ": the store should start a fresh save in it";
        }
        WriteBytes(r.dir->save(), r.bytes);
        if (!d.wal.empty()) WriteBytes(r.dir->save().string() + "-wal", d.wal);
        // A file the store keeps with values in it is played through; a replaced one is a fresh
        // save, for which a boot to the menu shows that it works.
        const bool withValues = r.kept && !r.bytes.empty();
        r.game = withValues ? Demo(*r.dir) : Scenario(*r.dir, kBootToMenu);
        (withValues ? played : asides) += 1;
        runs.push_back(std::move(r));
    }
    // The seeds give both kinds; a change of the save's layout that made all of them one kind
    // would leave half of the cases untested.
    EXPECT_GE(played, 3);
    EXPECT_GE(asides, 8);

    for (auto& r : runs) {
        const std::string& what = r.damage->name;
        const Outcome o = r.game->Finish();
        ExpectNoSanitizerReport(o, what);
        const auto aside = r.dir->AsideFiles();
        if (r.kept) {
            EXPECT_TRUE(aside.empty()) << what;
            if (r.bytes.empty()) {
                ExpectScenarioPassed(o, what);
            } else {
                ExpectDemoOk(o, what);
            }
        } else {
            ExpectScenarioPassed(o, what);
            ASSERT_EQ(aside.size(), 1u) << what;
            EXPECT_TRUE(ReadBytes(aside[0]) == r.bytes) << what << ": the file kept aside is not the damaged file as it was";
            EXPECT_NE(o.err.find("it was moved to \"" + aside[0].string() + "\" and a fresh save was started"), std::string::npos)
                << what << "\n"
                << o.err;
        }
        // Whatever happened, what is at the path now is a save that opens as it is.
        std::string warning;
        auto store = tq::SqliteStore::Open(r.dir->save().string(), warning);
        ASSERT_NE(store, nullptr) << what << ": " << warning;
        EXPECT_EQ(warning, "") << what;
        EXPECT_EQ(store->GetInt("AppOpenFirstTime"), 1) << what;
    }
}

// ---- values the game never writes

// Whether one line of the text holds every part.
bool SaidOnOneLine(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        bool all = true;
        for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
        if (all) return true;
        start = end + 1;
    }
    return false;
}

struct BadValue {
    std::string key;
    StoredValue value;
    std::vector<std::string> said;  // what one line of standard error must hold; empty: nothing to say
};

// A row the store itself cannot read as its type says (the save keeps a type beside each value).
struct BadRow {
    std::string key, type, valueSql;
    std::vector<std::string> said;
};

const std::string kLongKey(1 << 20, 'K');
const std::string kLongValue(1 << 20, 'v');

// Values of the wrong type and out of range, each in a key that the demo session reads on its way.
const std::vector<BadValue>& SessionValues() {
    static const std::vector<BadValue> values = {
        {"Coins", std::string("lots"), {"\"Coins\"", "(\"lots\")", "not a int"}},
        {"music", std::string("loud"), {"\"music\"", "(\"loud\")", "not a float"}},
        {"totalEnergy", 2.5f, {"\"totalEnergy\"", "(2.5)", "not a int"}},
        {"SelectedGraphics", 7, {"Graphics level 7", "SelectedGraphics"}},
        {"SoundOnOff", 5, {"stored SoundOnOff 5"}},
        {"SelectedCar", 999, {"\"SelectedCar\" 999", "showing car 0"}},
        {"Day0", 1, {}},
        {"lastClaimedDay", 42, {"\"lastClaimedDay\" 42", "day 0"}},
        {"LastClaimed", std::string("the day before yesterday"), {"\"LastClaimed\"", "\"the day before yesterday\"", "no claim"}},
        {"TIMER_KEY", std::string(1 << 20, 't'), {"\"TIMER_KEY\"", "(1048576 bytes)", "not a date"}},
        {"CarColor", std::string("%%% not base64 %%%"), {"\"CarColor\"", "\"%%% not base64 %%%\"", "not a valid colour"}},
        {"DecalColor", tq::EncodeFloatList({0.5f, 0.5f}), {"\"DecalColor\"", "not a valid colour"}},
        {"DecalID", 99, {"DecalID 99"}},
        {"TotalFreeSpins", -5, {"\"TotalFreeSpins\" -5", "0 free spins"}},
        {"totalGold", -50, {}},  // read as stored: the mini-games refuse a play they cannot pay for
        {"Mode0UnlockLevels", -3, {"UnlockedLevels -3", "only level 0"}},
        {"Mode1UnlockLevels", INT32_MAX, {}},
        {"Notifications.Scheduled",
         std::string(R"([{"id":"x"},5,{"id":2147483647,"title":7}])"),
         {"\"Notifications.Scheduled\" has \"id\" \"x\"", "not a whole number"}},
        {"Notifications.Channels", std::string("not json"), {"\"Notifications.Channels\"", "does not read"}},
        // Keys of a later version: nothing to say about them, and they stay as they are.
        {"SomeLaterKey", -1, {}},
        {kLongKey, kLongValue, {}},
    };
    return values;
}

const std::vector<BadRow>& SessionRows() {
    static const std::vector<BadRow> rows = {
        {"Golds", "int", "'abc'", {"\"Golds\"", "not a 32-bit integer: \"abc\""}},
        {"Mode2UnlockLevels", "int", "4294967296", {"\"Mode2UnlockLevels\"", "not a 32-bit integer: 4294967296"}},
        {"sfx", "float", "1e300", {"\"sfx\"", "not a 32-bit float: 1e+300"}},
        {"SelectedControl", "string", "NULL", {"\"SelectedControl\"", "not a string: NULL"}},
        {"UnlockCar0", "date", "1", {"\"UnlockCar0\"", "unknown type \"date\", value 1"}},
    };
    return rows;
}

void WriteRows(const fs::path& save, const std::vector<BadRow>& rows) {
    for (const auto& r : rows)
        ASSERT_EQ(
            RawSql(save, "INSERT INTO prefs (key, type, value) VALUES ('" + r.key + "', '" + r.type + "', " + r.valueSql + ")"),
            "");
}

std::optional<StoredValue> StoredAfter(const fs::path& save, const std::string& key) {
    std::string warning;
    auto store = tq::SqliteStore::Open(save.string(), warning);
    return store ? store->Get(key) : std::nullopt;
}

TEST(HostileSave, ValuesTheGameNeverWritesAreNamedAndTheSessionPlaysOn) {
    DataDir dir("values");
    std::vector<std::pair<std::string, StoredValue>> values;
    for (const auto& v : SessionValues()) values.emplace_back(v.key, v.value);
    WriteSave(dir.save(), values);
    WriteRows(dir.save(), SessionRows());

    const Outcome o = Demo(dir)->Finish();
    ExpectNoSanitizerReport(o, "values");
    ExpectDemoOk(o, "values");
    for (const auto& v : SessionValues()) {
        if (v.said.empty()) continue;
        EXPECT_TRUE(SaidOnOneLine(o.err, v.said)) << v.key.substr(0, 40) << " is not named with its value:\n" << o.err;
    }
    for (const auto& r : SessionRows())
        EXPECT_TRUE(SaidOnOneLine(o.err, r.said)) << r.key << " is not named with its value:\n" << o.err;
    // A megabyte value is named by its length, not repeated.
    EXPECT_LT(o.err.size(), 64u * 1024);

    // What the session did not write anew is still there as it was: the values it could not use
    // and the keys it does not know.
    for (const std::string& key : std::vector<std::string>{"DecalID", "CarColor", "DecalColor", "SomeLaterKey", kLongKey}) {
        StoredValue was;
        for (const auto& v : SessionValues())
            if (v.key == key) was = v.value;
        const auto now = StoredAfter(dir.save(), key);
        ASSERT_TRUE(now.has_value()) << key.substr(0, 40);
        EXPECT_TRUE(*now == was) << key.substr(0, 40);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.save().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, value FROM prefs WHERE key = 'Golds'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "the unreadable row was dropped";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))), "abc");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Balances, counters and totals at the limits of 32 bits: every reward the session pays is held at
// the limit instead of wrapping round. The demo then finds that the coins grew by less than it paid,
// and says so: that is the one thing it may report.
TEST(HostileSave, RewardsOnBalancesAtTheLimitAreHeldThere) {
    DataDir dir("limits");
    WriteSave(dir.save(), {{"Coins", INT32_MAX - 300},
                           {"COINS_COUNT", INT32_MAX},
                           {"TotalFreeSpins", INT32_MAX},
                           {"TIMER_KEY", std::string("1/2/2020 9:00:00 AM")},
                           {"totalGold", INT32_MAX},
                           {"totalEnergy", INT32_MAX},
                           {"totalLife", INT32_MAX},
                           {"totalMoney", INT32_MAX},
                           {"totalGem1", INT32_MAX},
                           {"totalCoin", INT32_MAX},
                           {"Mode0UnlockLevels", INT32_MAX}});
    const Outcome o = Demo(dir)->Finish();
    ExpectNoSanitizerReport(o, "limits");
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_TRUE(SaidOnOneLine(o.out, {"  result              FAILED: the coins grew by 300, the rewards paid "})) << o.out;
    EXPECT_TRUE(SaidOnOneLine(o.out, {"  coins after         2147483647"})) << o.out;
    EXPECT_NE(o.out.find("  levels completed    3 (mode 0, mode 1, mode 2)"), std::string::npos) << o.out;
    for (const char* key : {"Coins", "COINS_COUNT", "TotalFreeSpins", "totalGold", "totalEnergy", "totalLife", "totalMoney",
                            "totalGem1", "totalCoin"}) {
        const auto v = StoredAfter(dir.save(), key);
        ASSERT_TRUE(v && std::holds_alternative<std::int32_t>(*v)) << key;
        EXPECT_GT(std::get<std::int32_t>(*v), INT32_MAX - 1000) << key << " wrapped round";
    }
}

// Values the demo overwrites before it meets them, or never reaches: a short scenario each, on the
// prepared save, that expects what the game says and what it leaves stored.
struct ScenarioCase {
    std::string name;
    std::vector<std::pair<std::string, StoredValue>> values;
    std::string script;
};

const std::vector<ScenarioCase>& ScenarioCases() {
    static const std::vector<ScenarioCase> cases = {
        {"a mode, level and car the gameplay scene has none of",
         {{"FirstTime", 1}, {"selectedMode", 99}, {"Mode99Level", 5}, {"SelectedCar", -1}},
         "load 2\nframes 2\nexpect scene Gameplay\n"
         "expect log error \"GamePlayManager on /GameManager: stored SelectedMode 99 has no level group in modelevels (4); "
         "playing mode 0\"\n"
         "expect log error \"LevelController: stored SelectedCar -1 is not one of the 10 cars; driving car 0\"\n"
         "expect log error \"VehicleSelection: the stored \\\"SelectedCar\\\" -1 is not one of the 10 cars; showing car 0\"\n"
         "expect value @LevelController.currentVehicle /Car_Hatch(Clone)\n"
         "expect pref selectedMode 99\nexpect pref SelectedCar -1\n"},
        {"a level far beyond the list",
         {{"FirstTime", 1}, {"selectedMode", 0}, {"Mode0Level", 1000000}},
         "load 2\nframes 2\nexpect scene Gameplay\n"
         "expect log warning \"LevelController on /Modes/Mode0: stored SelectedLevel 1000000 is beyond the 10 levels; playing "
         "level 0\"\n"
         "expect pref Mode0Level 1000000\n"},
        {"ad counters and rewards at the limit",
         {{"Coins", INT32_MAX - 50},
          {"RewardCar3", INT32_MAX},
          {"RewardCar4", INT32_MIN},
          {"AdsCountForUnlockVehicles", INT32_MAX},
          {"Mode0AdsCountForUnlockLevels", INT32_MAX},
          {"selectedMode", 0},
          {"pack0", INT32_MAX},
          {"AdsCountRemoveAds", INT32_MIN}},
         "set @VehicleSelection.vehicleIndex 4\ncall @VehicleSelection ShowAdToUnlockCar\n"
         "set @VehicleSelection.vehicleIndex 3\ncall @VehicleSelection AfterCarUnclockedbyRewarded_Ad\n"
         "expect pref RewardCar3 2147483647\nexpect pref UnlockCar3 1\n"
         "call @VehicleSelection BuyAllVehicles\ncall @VehicleSelection UnlockAllVehiclesOnAds\n"
         "expect pref AdsCountForUnlockVehicles 2147483647\nexpect pref UnlockCar9 1\n"
         "call @LevelSelectionManager BuyAllLevels\ncall @LevelSelectionManager UnlockAllLevelsOnAds\n"
         "expect pref Mode0AdsCountForUnlockLevels 2147483647\nexpect pref Mode0UnlockLevels 10\n"
         "call @StoreHandler ClaimPack 0\ncall @StoreHandler GiveRewardAfterCompleteAds\n"
         "expect pref Coins 2147483647\nexpect pref pack0 0\n"
         "call @UiPanelManager AddCoins 100\nexpect pref Coins 2147483647\n"
         "call @UiPanelManager ShowAdToRemoveAds\n"},
        {"a debt at the limit",
         {{"Coins", INT32_MIN + 10}},
         "call @UiPanelManager RemoveCoins 100\nexpect pref Coins -2147483648\n"
         "call @UiPanelManager AddCoins 100\nexpect pref Coins -2147483548\n"},
        {"the daily reward on a balance at the limit",
         {{"Coins", INT32_MAX - 10},
          {"LastClaimed", std::string("1/2/2020 10:00:00 AM")},
          {"lastClaimedDay", 2},
          {"Day0", 1},
          {"clicked", 0}},
         "press /Canvas/MainPanel/DailyReward\nexpect active /DailyReward/Days/Day3/Claim true\n"
         "press /DailyReward/Days/Day3/Claim\nexpect pref Coins 2147483647\nexpect pref lastClaimedDay 3\n"},
    };
    return cases;
}

TEST(HostileSave, ValuesOffTheDemosPathAreNamedAndKept) {
    struct Running {
        const ScenarioCase* c;
        std::unique_ptr<DataDir> dir;
        std::unique_ptr<Game> game;
    };
    std::vector<Running> runs;
    for (const auto& c : ScenarioCases()) {
        Running r{&c, std::make_unique<DataDir>("scenario" + std::to_string(runs.size())), nullptr};
        WriteSave(r.dir->save(), c.values);
        r.game = Scenario(*r.dir, std::string("boot\nwait-until scene Menu timeout 30\nframes 2\n") + c.script);
        runs.push_back(std::move(r));
    }
    for (auto& r : runs) {
        const Outcome o = r.game->Finish();
        ExpectNoSanitizerReport(o, r.c->name);
        ExpectScenarioPassed(o, r.c->name);
    }
}

}  // namespace
