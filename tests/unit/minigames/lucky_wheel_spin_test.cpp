// The shipped lucky wheel's spin, sampled frame by frame as a player sees it: the wheel speeds up
// once, then slows down in one long run to its stop, never turning back and ending on its target;
// and every peg it turns past the pointer touches the pointer once, at full speed too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/scene_file.h"
#include "minigames/lucky_wheel/lucky_wheel.h"

namespace {

namespace fs = std::filesystem;
using Quilmora::FortuneWheel;
using Quilmora::FortuneWheelConfig;

constexpr double kFrame = 1.0 / 60;

// A scene holding just the shipped lucky wheel template, loaded into an engine of its own.
struct ShippedWheel {
    tq::Engine engine;
    FortuneWheel* wheel = nullptr;
    FortuneWheelConfig* config = nullptr;

    explicit ShippedWheel(std::uint32_t seed) {
        engine.random().Seed(seed);
        const fs::path dir = fs::path(::testing::TempDir()) / ("lucky_wheel_spin_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        fs::copy_file(fs::path(TQ_SOURCE_DIR) / "content/templates/LuckyWheelPanel.json", dir / "templates/LuckyWheelPanel.json");
        std::ofstream(dir / "scenes/Wheel.json") << R"({"scene": "Wheel", "objects": [{"template": "LuckyWheelPanel"}]})";
        const auto errors = tq::RegisterContent(engine, dir.string());
        fs::remove_all(dir);
        EXPECT_EQ(tq::FormatContentErrors(errors), "");
        std::string error;
        EXPECT_TRUE(engine.LoadSceneNow("Wheel", false, error)) << error;
        if (tq::SceneObject* g = engine.FindPath("/LuckyWheelPanel")) wheel = g->ComponentOn<FortuneWheel>();
        if (tq::SceneObject* g = engine.FindPath("/LuckyWheelPanel/Config")) config = g->ComponentOn<FortuneWheelConfig>();
        engine.RunFrames(2, kFrame);  // first frames: the config draws its spin length and turns
    }
};

// Per-frame steps that rise to one peak and then only fall. Each step is held against the fastest
// step before it (before the peak) or the slowest since the peak (after it), so a slow dip or a
// slow second rise is caught however gently it builds up; tolerance is the float rounding of the
// wheel's angle read back from its rotation. Returns the index of the peak, or -1 and why.
int SinglePeak(const std::vector<double>& steps, double tolerance, std::string& why) {
    const std::size_t peak = static_cast<std::size_t>(std::max_element(steps.begin(), steps.end()) - steps.begin());
    double fastest = steps.front(), slowest = steps[peak];
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double bound = i <= peak ? fastest : slowest;
        if ((i <= peak && steps[i] < bound - tolerance) || (i > peak && steps[i] > bound + tolerance)) {
            why = "step " + std::to_string(i) + " of " + std::to_string(steps.size()) + " turns " + std::to_string(steps[i]) +
                  " degrees, against " + std::to_string(bound) + (i <= peak ? " before it" : " since the peak") +
                  " (peak at step " + std::to_string(peak) + ")";
            return -1;
        }
        if (i <= peak)
            fastest = std::max(fastest, steps[i]);
        else
            slowest = std::min(slowest, steps[i]);
    }
    return static_cast<int>(peak);
}

TEST(ShippedLuckyWheelSpin, RisesOnceThenSlowsDownToItsTargetWithoutTurningBack) {
    // Tolerance, in degrees a frame: angles are read back from the wheel's rotation (a float
    // quaternion), which puts up to about a ten-thousandth of a degree of noise on steps of up to
    // about five degrees a frame; 0.01 is far below what a player could see.
    constexpr double kTolerance = 0.01;
    struct Case {
        int seconds, turns;
    };
    const Case cases[] = {{8, 3}, {9, 4}, {10, 3}, {10, 4}};
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, " + std::to_string(c.turns) + " turns");
        ShippedWheel s(seed++);
        ASSERT_NE(s.wheel, nullptr);
        ASSERT_NE(s.config, nullptr);
        s.config->duration = c.seconds;
        s.config->speedMultiplier = c.turns;
        tq::Transform& disc = s.wheel->wheelToRotate->transform();
        ASSERT_EQ(disc.localRotationAngles().z, 0.0f);

        ASSERT_TRUE(s.wheel->spinButton->Press());
        ASSERT_TRUE(s.wheel->spinning);
        // The wheel's angle each frame, unwrapped from the 0..360 it reads back as.
        std::vector<double> angles{0};
        double last = 0;
        for (int frame = 0; frame < (c.seconds + 1) * 60; ++frame) {
            s.engine.Frame(kFrame);
            double step = disc.localRotationAngles().z - last;
            if (step < -180) step += 360;
            if (step > 180) step -= 360;
            last = disc.localRotationAngles().z;
            angles.push_back(angles.back() + step);
        }

        // It stops on a slice's angle after the full turns, exactly as the rotation of that angle.
        const double total = angles.back();
        const double slice = std::round((total - 360.0 * c.turns) / s.wheel->anglePerReward);
        EXPECT_GE(slice, 0);
        EXPECT_LT(slice, FortuneWheel::kOutcomes);
        const float target = static_cast<float>(360.0 * c.turns + slice * s.wheel->anglePerReward);
        EXPECT_NEAR(total, target, 1e-3);
        EXPECT_EQ(disc.localRotation(), tq::math::FromEuler(tq::Vec3(0, 0, target)));

        // Frame by frame up to the stop: never backwards, one peak early on, then only slower.
        std::vector<double> steps;
        for (std::size_t i = 1; i < angles.size(); ++i) steps.push_back(angles[i] - angles[i - 1]);
        while (!steps.empty() && std::abs(steps.back()) < 1e-9) steps.pop_back();  // the frames after the stop
        ASSERT_GT(steps.size(), static_cast<std::size_t>(c.seconds * 60 - 2));
        EXPECT_GE(*std::min_element(steps.begin(), steps.end()), -kTolerance);
        std::string why;
        const int peak = SinglePeak(steps, kTolerance, why);
        EXPECT_GE(peak, 0) << why;
        EXPECT_LT(peak, static_cast<int>(steps.size()) / 4) << "the wheel should reach its top speed in the first quarter";
    }
}

// The pointer's side of the pegs' contacts: each peg's touches counted, and a second touch by a
// peg that has not left the pointer since its first.
struct PegContacts : tq::Component {
    TQ_TYPE_NAME("Test.PegContacts")
    int touches = 0, doubled = 0;
    std::map<const tq::SceneObject*, bool> touching;
    void OnHitBegin2D(tq::Hit2D& c) override {
        ++touches;
        if (touching[c.object]) ++doubled;
        touching[c.object] = true;
    }
    void OnHitEnd2D(tq::Hit2D& c) override { touching[c.object] = false; }
    static void Bind(tq::ClassBinder<PegContacts>&) {}
};

TEST(ShippedLuckyWheelSpin, EveryPegTurnedPastThePointerTouchesItOnce) {
    // The pegs stand 22.5 degrees either side of the slices' middles, 45 apart: turning by T passes
    // the pointer over the pegs at 22.5, 67.5, ... up to T. The fastest spin the wheel draws (4
    // turns and 11 slices in 8 s) moves about 20 degrees between two physics steps at 60 frames a
    // second, twice the angle over which a peg meets the pointer.
    struct Case {
        float seconds, degrees;
    };
    const Case cases[] = {{8, 1485}, {8, 1935}, {10, 1125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " degrees in " + std::to_string(c.seconds) + " s");
        ShippedWheel s(1);
        ASSERT_NE(s.wheel, nullptr);
        tq::SceneObject* pointer = s.engine.FindPath("/LuckyWheelPanel/Pointer");
        ASSERT_NE(pointer, nullptr);
        auto* contacts = pointer->CreateComponent<PegContacts>();
        s.wheel->StartRoutine(s.wheel->RotateWheel(c.seconds, c.degrees));
        s.engine.RunFor(c.seconds + 0.5, kFrame);
        const int passed = static_cast<int>(std::floor((c.degrees - 22.5f) / 45)) + 1;
        EXPECT_EQ(contacts->touches, passed);
        EXPECT_EQ(contacts->doubled, 0);
    }
}

}  // namespace
