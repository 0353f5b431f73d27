// Easing curves: straight lines, smooth cubics through the keys with written or worked-out
// tangents, no overshoot between monotone keys, and the content check of a curve's keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/lib/check_command.h"
#include "engine/curve.h"
#include "engine/scene_file.h"

namespace {

using tq::EasingCurve;
using tq::CurveKey;

CurveKey Key(float time, float value, std::optional<float> in = {}, std::optional<float> out = {}) {
    return CurveKey{time, value, in, out};
}

EasingCurve Curve(std::vector<CurveKey> keys, bool smooth) {
    EasingCurve c;
    c.keys = std::move(keys);
    c.smooth = smooth;
    return c;
}

// The slope just before and just after t, by small differences.
double SlopeBefore(const EasingCurve& c, float t) { return (c.Evaluate(t) - c.Evaluate(t - 1e-3f)) / 1e-3; }
double SlopeAfter(const EasingCurve& c, float t) { return (c.Evaluate(t + 1e-3f) - c.Evaluate(t)) / 1e-3; }

TEST(EasingCurve, ValuesSlopesAndShapes) {
    struct Case {
        const char* name;
        EasingCurve curve;
        std::vector<std::pair<float, float>> values;   // (t, value) the curve must give
        std::vector<std::pair<float, double>> slopes;  // (t, slope) on both sides of t
        int monotone;  // +1 / -1: never falls / never rises, and stays within the keys' values; 0: not checked
    };
    const std::vector<Case> cases = {
        {"linear", Curve({Key(0, 0), Key(0.5f, 0.8f), Key(1, 1)}, false), {{0.25f, 0.4f}, {0.75f, 0.9f}}, {}, +1},
        {"linear ignores tangents", Curve({Key(0, 0, {}, 5.0f), Key(1, 1, -5.0f)}, false), {{0.3f, 0.3f}}, {{0.5f, 1.0}}, +1},
        // Two keys: flat at both ends, a smoothstep between them.
        {"smooth, 2 keys", Curve({Key(0, 0), Key(1, 1)}, true), {{0.25f, 0.15625f}, {0.5f, 0.5f}}, {{0, 0}, {1, 0}}, +1},
        // The shipped wheel's keys: through 0.25 and 0.6 at the mean slope of the lines either side.
        {"smooth, interior keys",
         Curve({Key(0, 0), Key(0.25f, 0.45f), Key(0.6f, 0.88f), Key(1, 1)}, true),
         {{0.25f, 0.45f}, {0.6f, 0.88f}},
         {{0.25f, (1.8 + 0.43 / 0.35) / 2}, {0.6f, (0.43 / 0.35 + 0.3) / 2}, {1, 0}},
         +1},
        {"smooth, keys that turn", Curve({Key(0, 0), Key(0.5f, 1), Key(1, 0)}, true), {{0.5f, 1}}, {{0.5f, 0}}, 0},
        // Written tangents are used as written, the first key's out and the last key's in too.
        {"written tangents",
         Curve({Key(0, 0, {}, 2.0f), Key(0.5f, 0.5f, 0.25f, 0.25f), Key(1, 1, 3.0f)}, true),
         {{0.25f, 0.5f * (0.5f + 0.125f * 2 - 0.125f * 0.25f)}},
         {{0, 2}, {0.5f, 0.25}, {1, 3}},
         0},
        // Only the out side written: the in side is worked out (the mean slope 1), then flat on.
        {"one side written",
         Curve({Key(0, 0), Key(0.5f, 0.5f, {}, 0.0f), Key(1, 1)}, true),
         {{0.25f, 0.1875f}, {0.75f, 0.75f}},
         {},
         +1},
        // A steep rise between gentle ones would swing below 0 and above 1 with plain mean slopes.
        {"monotone steep rise",
         Curve({Key(0, 0), Key(0.5f, 0.05f), Key(0.55f, 0.95f), Key(1, 1)}, true),
         {{0.5f, 0.05f}, {0.55f, 0.95f}},
         {},
         +1},
        {"monotone rise to a plateau",
         Curve({Key(0, 0), Key(0.1f, 0.9f), Key(0.2f, 1), Key(1, 1)}, true),
         {{0.6f, 1}},
         {{0.2f, 0}},
         +1},
        {"monotone fall", Curve({Key(0, 1), Key(0.1f, 0.2f), Key(0.8f, 0.1f), Key(1, 0)}, true), {{0.1f, 0.2f}}, {}, -1},
        {"single key", Curve({Key(0.5f, 0.7f)}, true), {{0, 0.7f}, {1, 0.7f}}, {}, 0},
        {"no keys", Curve({}, true), {{0.5f, 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& keys = c.curve.keys;
        EXPECT_EQ(c.curve.Problems(), "");
        for (const CurveKey& k : keys) EXPECT_EQ(c.curve.Evaluate(k.time), k.value) << "at the key " << k.time;
        if (!keys.empty()) {
            EXPECT_EQ(c.curve.Evaluate(keys.front().time - 1), keys.front().value);
            EXPECT_EQ(c.curve.Evaluate(keys.back().time + 1), keys.back().value);
        }
        for (const auto& [t, v] : c.values) EXPECT_NEAR(c.curve.Evaluate(t), v, 1e-6) << "at " << t;
        for (const auto& [t, s] : c.slopes) {
            if (t > 0.01f) {
                EXPECT_NEAR(SlopeBefore(c.curve, t), s, 0.02) << "before " << t;
            }
            if (t < 0.99f) {
                EXPECT_NEAR(SlopeAfter(c.curve, t), s, 0.02) << "after " << t;
            }
        }
        if (c.monotone == 0) continue;
        float previous = c.curve.Evaluate(0);
        for (int i = 1; i <= 10000; ++i) {
            const float v = c.curve.Evaluate(static_cast<float>(i) / 10000);
            ASSERT_GE((v - previous) * static_cast<float>(c.monotone), 0) << "runs backwards at " << i / 10000.0;
            ASSERT_GE(v, std::min(keys.front().value, keys.back().value)) << i / 10000.0;
            ASSERT_LE(v, std::max(keys.front().value, keys.back().value)) << i / 10000.0;
            previous = v;
        }
    }
}

TEST(EasingCurve, ProblemsNameTheKeyAndTheField) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        EasingCurve curve;
        std::string problems;
    } cases[] = {
        {Curve({Key(0, 0), Key(0.6f, 0.5f), Key(0.25f, 0.8f), Key(1, 1)}, true),
         "keys[2].time: 0.25 does not come after the time 0.6 of keys[1]; key times must increase from key to key"},
        {Curve({Key(0, 0), Key(0, 1)}, false),
         "keys[1].time: 0 does not come after the time 0 of keys[0]; key times must increase from key to key"},
        {Curve({Key(0, inf), Key(1, 1, -inf), Key(2, 1, {}, std::numeric_limits<float>::quiet_NaN())}, true),
         "keys[0].value: inf is not a finite number (a float holds numbers up to about 3.4e38 either way); "
         "keys[1].slopeIn: -inf is not a finite number (a float holds numbers up to about 3.4e38 either way); "
         "keys[2].slopeOut: nan is not a number"},
        {Curve({Key(0, 0), Key(inf, 1)}, false),
         "keys[1].time: inf is not a finite number (a float holds numbers up to about 3.4e38 either way)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.curve.Problems(), c.problems);
}

// Content with a curve whose keys are out of order or overflow a float: `torquelle check` names
// each, the curve field of a script keeps its old curve, and a sound curve with tangents loads.
TEST(EasingCurve, TheContentCheckReportsBadKeys) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("curve_check_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/Wheel.json") << R"({"scene": "Wheel", "objects": [
        {"name": "Sound", "components": [{"type": "Quilmora.FortuneWheelConfig", "animationCurve": {"smooth": true, "keys": [
            {"time": 0, "value": 0, "slopeOut": 2}, {"time": 0.5, "value": 0.7, "slopeIn": 1, "slopeOut": null},
            {"time": 1, "value": 1}]}}]},
        {"name": "Order", "components": [{"type": "Quilmora.FortuneWheelConfig", "animationCurve": {"keys": [
            {"time": 0, "value": 0}, {"time": 0.5, "value": 0.5}, {"time": 0.5, "value": 1}]}}]},
        {"name": "Huge", "components": [{"type": "Quilmora.FortuneWheelConfig", "animationCurve": {"keys": [
            {"time": 0, "value": 0}, {"time": 1, "value": 1e39, "slopeIn": -1e39}]}}]}
    ]})";
    std::ostringstream out;
    EXPECT_EQ(tq::cli::RunCheck(dir.string(), out), 1);
    fs::remove_all(dir);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_EQ(lines[0],
              "scenes/Wheel.json: /Order: Quilmora.FortuneWheelConfig.animationCurve: keys[2].time: 0.5 does not come after the "
              "time 0.5 of keys[1]; key times must increase from key to key");
    // 1e39 is no float: the value is refused, whether as a number out of range or as infinite.
    EXPECT_TRUE(lines[1].starts_with("scenes/Wheel.json: /Huge: Quilmora.FortuneWheelConfig.animationCurve: keys")) << lines[1];
    EXPECT_TRUE(lines[1].find("value") != std::string::npos || lines[1].find("slopeIn") != std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], dir.string() + ": 1 scene, 0 templates: 2 problems");

    // Setting a curve field: a bad curve is refused whole, a sound one is taken with its tangents.
    const tq::TypeDesc& desc = tq::DescOf<EasingCurve>();
    EasingCurve curve = Curve({Key(0, 0), Key(1, 1)}, true);
    std::string error;
    tq::ValueMap late{{"time", tq::Value(0.5)}, {"value", tq::Value(2.0)}};
    tq::ValueMap first{{"time", tq::Value(1.0)}, {"value", tq::Value(0.0)}, {"slopeOut", tq::Value(4.0)}};
    EXPECT_FALSE(desc.assign(&curve,
                             tq::Value(tq::ValueMap{{"keys", tq::Value(tq::ValueList{tq::Value(first), tq::Value(late)})}}),
                             tq::AssignContext{}, error));
    EXPECT_EQ(error, "keys[1].time: 0.5 does not come after the time 1 of keys[0]; key times must increase from key to key");
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_EQ(curve.keys[1].time, 1);
    EXPECT_TRUE(curve.smooth);
    first["time"] = tq::Value(0.0);
    ASSERT_TRUE(desc.assign(&curve,
                            tq::Value(tq::ValueMap{{"keys", tq::Value(tq::ValueList{tq::Value(first), tq::Value(late)})}}),
                            tq::AssignContext{}, error))
        << error;
    EXPECT_EQ(curve.keys[0].slopeOut, 4.0f);
    EXPECT_FALSE(curve.keys[1].slopeIn.has_value());
    EXPECT_NEAR(SlopeAfter(curve, 0), 4, 0.05);
    // Read back, an unwritten tangent is null and a written one its number.
    const tq::Value back = desc.read(&curve);
    const tq::Value& key0 = back.AsMap().at("keys").AsList()[0];
    EXPECT_TRUE(key0.AsMap().at("slopeIn").IsNull());
    EXPECT_EQ(key0.AsMap().at("slopeOut").AsDouble(), 4);
}

}  // namespace
