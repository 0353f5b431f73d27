#pragma once
// A shipped mini-game scene loaded from content/ into an engine of its own, with helpers to drive
// frames and read the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace minigames2 {

inline constexpr double kFrame = 1.0 / 60;

struct ShippedScene {
    tq::Engine engine;
    bool loaded = false;

    explicit ShippedScene(const std::string& scene, std::uint32_t seed = 1) {
        engine.random().Seed(seed);
        const auto errors = tq::RegisterContent(engine, std::string(TQ_SOURCE_DIR) + "/content");
        EXPECT_EQ(tq::FormatContentErrors(errors), "");
        std::string error;
        loaded = engine.LoadSceneNow(scene, false, error);
        EXPECT_TRUE(loaded) << error;
    }

    tq::GameObject* Find(const std::string& path) const {
        tq::GameObject* g = engine.FindPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    }
    template <typename T>
    T* Get(const std::string& path) const {
        tq::GameObject* g = Find(path);
        return g != nullptr ? g->GetComponent<T>() : nullptr;
    }
    std::string TextOf(const std::string& path) const {
        auto* t = Get<tq::Text>(path);
        return t != nullptr ? t->text : "<no text at " + path + ">";
    }
    bool Shown(const std::string& path) const {
        tq::GameObject* g = Find(path);
        return g != nullptr && g->activeInHierarchy();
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
