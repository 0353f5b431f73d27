#pragma once
// A shipped mini-game scene loaded from content/ into an engine of its own, with helpers to drive
// frames and read the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace minigames2 {

inline constexpr double kFrame = 1.0 / 60;

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A content folder holding one shipped scene file and the templates it uses (and theirs), so that a
// game's tests load exactly the shipped game and nothing else of the folder.
inline std::string ContentOf(const std::string& scene) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(TQ_SOURCE_DIR) / "content";
    // One folder per process: the test runner runs tests side by side.
    const fs::path dir = fs::path(::testing::TempDir()) / ("minigames2_" + scene + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    fs::copy_file(shipped / "scenes" / (scene + ".json"), dir / "scenes" / (scene + ".json"));
    const std::regex ref("\"template:([A-Za-z0-9_]+)");
    std::set<std::string> done;
    std::vector<std::string> texts{ReadText(shipped / "scenes" / (scene + ".json"))};
    while (!texts.empty()) {
        const std::string text = texts.back();
        texts.pop_back();
        for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (!done.insert(name).second) continue;
            fs::copy_file(shipped / "templates" / (name + ".json"), dir / "templates" / (name + ".json"));
            texts.push_back(ReadText(shipped / "templates" / (name + ".json")));
        }
    }
    return dir.string();
}

struct ShippedScene {
    tq::Engine engine;
    bool loaded = false;

    explicit ShippedScene(const std::string& scene, std::uint32_t seed = 1) {
        engine.random().Seed(seed);
        const std::string dir = ContentOf(scene);
        const auto errors = tq::RegisterContent(engine, dir);  // read in full: the folder can go
        std::filesystem::remove_all(dir);
        EXPECT_EQ(tq::FormatContentErrors(errors), "");
        std::string error;
        loaded = engine.LoadSceneNow(scene, false, error);
        EXPECT_TRUE(loaded) << error;
    }

    tq::SceneObject* Find(const std::string& path) const {
        tq::SceneObject* g = engine.FindPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    }
    template <typename T>
    T* Get(const std::string& path) const {
        tq::SceneObject* g = Find(path);
        return g != nullptr ? g->ComponentOn<T>() : nullptr;
    }
    std::string TextOf(const std::string& path) const {
        auto* t = Get<tq::Text>(path);
        return t != nullptr ? t->text : "<no text at " + path + ">";
    }
    bool Shown(const std::string& path) const {
        tq::SceneObject* g = Find(path);
        return g != nullptr && g->activeInTree();
    }
    // Presses a button as a player does; false when it cannot be pressed.
    bool Press(const std::string& path) const {
        auto* b = Get<tq::Button>(path);
        return b != nullptr && b->Press();
    }
    // Frames until the condition holds or the time runs out; the seconds it took, or -1.
    double RunUntil(const std::function<bool()>& done, double seconds) {
        const double start = engine.time().realTime;
        while (engine.time().realTime - start < seconds) {
            if (done()) return engine.time().realTime - start;
            engine.Frame(kFrame);
        }
        return done() ? engine.time().realTime - start : -1;
    }
    int LogCount(const std::string& text) {
        const auto& lines = engine.log().Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const tq::LogLine& l) { return l.text == text; }));
    }
};

}  // namespace minigames2
