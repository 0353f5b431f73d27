// Content the game cannot run is refused by the check: numbers beyond what a float holds, physical
// values the 2D simulation cannot take, trees past the object limit, and components that make no
// sense twice on one object. Each problem names its file, object path and field.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "engine/scene_file.h"

using namespace tq;

namespace {

// Builds small content trees in memory, as maps from a file path to its JSON text, and hands them
// to CheckContentFiles, so no test here touches the disk. The errors that come back are turned
// into text in the order given and compared whole, which pins the wording, the number and the
// order of the problems. A value that draws one problem too many therefore fails a test just as a
// missed one does. The tests go from single field values, through prefabs and repeated components,
// to the size of whole trees.
std::vector<std::string> Lines(const std::vector<ContentError>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.ToString());
    return out;
}

// Problems come grouped by file in the order of the files' names, each file's in the order found:
// the expected lines put in that order, so the test does not hang on how the folders are named.
std::vector<std::string> InFileOrder(std::vector<std::string> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(0, a.find(':')) < b.substr(0, b.find(':')); });
    return lines;
}

// A scene with one object /A holding the given components (a JSON list's inside).
std::map<std::string, std::string> SceneWith(const std::string& components) {
    // The text is spliced in unparsed, so several components can be passed at once if the caller
    // puts the commas between them. The fixed names give the prefix "scenes/S.json: /A: " that the
    // expected messages rely on.
    return {{"scenes/S.json", R"({"scene": "S", "objects": [{"name": "A", "components": [)" + components + "]}]}"}};
}

TEST(ContentLimits, PhysicalValuesTheSimulationCannotTakeAreNamed) {
    const std::string big = "2147483648";
    const std::vector<std::pair<std::string, std::string>> cases = {
        // The values that used to stop the game in the physics library's assertions.
        {R"({"type": "Body2D", "mass": 1e300})",
         "Body2D.mass: expected a number within the float range (±3.4e38), found number 1e+300"},
        {R"({"type": "Body2D", "mass": 3.5e38})",
         "Body2D.mass: expected a number within the float range (±3.4e38), found number 3.5e+38"},
        {R"({"type": "CircleShape2D", "radius": 1e30})",
         "CircleShape2D.radius: expected a radius above 0 and at most 1e6 units, found 1e+30"},
        {R"({"type": "Body2D", "angularDamping": 1e300})",
         "Body2D.angularDamping: expected a number within the float range (±3.4e38), found number 1e+300"},
        {R"({"type": "BoxShape2D", "size": [-1e38, 200]})",
         "BoxShape2D.size: expected a size above 0 and at most 1e6 units on each side, found [-1e+38, 200]"},
        {R"({"type": "PolygonShape2D", "points": [[-)" + big + ", -" + big + "], [" + big + ", -" + big + "], [" + big + ", " +
             big + "], [-" + big + ", " + big + "]]}",
         "PolygonShape2D.points: point [0] [-2.147484e+09, -2.147484e+09] lies beyond ±1e6 units"},
        // What else the simulation cannot take.
        {R"({"type": "Body2D", "mass": 0})", "Body2D.mass: expected a mass from 1e-6 to 1e9 kg, found 0"},
        {R"({"type": "Body2D", "mass": -2})", "Body2D.mass: expected a mass from 1e-6 to 1e9 kg, found -2"},
        {R"({"type": "Body2D", "damping": -0.5})", "Body2D.damping: expected a damping from 0 to 1000, found -0.5"},
        {R"({"type": "Body2D", "angularDamping": 1e30})",
         "Body2D.angularDamping: expected a damping from 0 to 1000, found 1e+30"},
        {R"({"type": "Body2D", "gravityFactor": 5000})",
         "Body2D.gravityFactor: expected a gravity scale from -1000 to 1000, found 5000"},
        {R"({"type": "CircleShape2D", "radius": 0})",
         "CircleShape2D.radius: expected a radius above 0 and at most 1e6 units, found 0"},
        {R"({"type": "CircleShape2D", "friction": -1})", "CircleShape2D.friction: expected a friction from 0 to 100, found -1"},
        {R"({"type": "CircleShape2D", "bounce": 1e9})",
         "CircleShape2D.bounce: expected a bounce from 0 to 100, found 1e+09"},
        {R"({"type": "CircleShape2D", "offset": [0, 2e6]})",
         "CircleShape2D.offset: expected an offset within ±1e6 units, found [0, 2000000]"},
        {R"({"type": "BoxShape2D", "size": [0, 10]})",
         "BoxShape2D.size: expected a size above 0 and at most 1e6 units on each side, found [0, 10]"},
        {R"({"type": "World2DSettings", "gravity": [0, -1e9]})",
         "World2DSettings.gravity: expected a gravity within ±1e6 units/s² on each axis, found [0, -1e+09]"},
        {R"({"type": "PolygonShape2D", "points": [[0, 0], [100, 100], [100, 0], [0, 100]]})",
         "PolygonShape2D.points: the outline crosses itself: the edge from [0, 0] to [100, 100] meets the edge from [100, 0] "
         "to [0, 100]"},
        {R"({"type": "PolygonShape2D", "points": [[0, 0], [50, 50], [100, 100]]})",
         "PolygonShape2D.points: the outline has no area"},
        {R"({"type": "PolygonShape2D", "points": [[0, 0], [0, 0], [10, 10], [10.2, 10]]})",
         "PolygonShape2D.points: an outline needs at least 3 distinct points (closer than 0.5 units count as one), found 2"},
        {R"({"type": "PolygonShape2D", "points": [[-30, -30], [30, -30], [30, 30], [)" + big + ", " + big + "]]}",
         "PolygonShape2D.points: point [3] [2.147484e+09, 2.147484e+09] lies beyond ±1e6 units"},
        // A huge value in the wrong place is quoted by its first entries, not echoed whole.
        {R"({"type": "CircleShape2D", "offset": [)" + [] {
             std::string list;
             for (int i = 0; i < 300000; ++i) list += (i ? ", " : "") + std::to_string(i);
             return list;
         }() + "]}",
         "CircleShape2D.offset: expected a list of 2 numbers, found list [0, 1, 2, 3, 4, 5, 6, 7, ... (300000 entries)]"},
        {R"({"type": "Text", "text": [")" + std::string(100000, 'x') + R"("]})",
         R"(Text.text: expected a string, found list [")" + std::string(80, 'x') + R"("... (100000 characters)])"},
    };
    for (const auto& [component, message] : cases) {
        const auto errors = Lines(CheckContentFiles(SceneWith(component)));
        EXPECT_EQ(errors, std::vector<std::string>{"scenes/S.json: /A: " + message}) << component.substr(0, 200);
    }

    // Too many points; a concave outline and a sound body pass.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += (i ? ", " : "") + std::string("[") + std::to_string(i) + ", " + std::to_string(i * i % 7) + "]";
    EXPECT_EQ(Lines(CheckContentFiles(SceneWith(R"({"type": "PolygonShape2D", "points": [)" + many + "]}"))),
              std::vector<std::string>{"scenes/S.json: /A: PolygonShape2D.points: an outline has at most 256 points, found 300"});
    EXPECT_EQ(Lines(CheckContentFiles(SceneWith(R"({"type": "Body2D", "mass": 1e9, "damping": 1000, "angularDamping": 0},
        {"type": "PolygonShape2D", "points": [[-50, -50], [50, -50], [50, 0], [0, 0], [0, 50], [-50, 50]]},
        {"type": "CircleShape2D", "radius": 1e6, "offset": [-1e6, 1e6]})"))),
              std::vector<std::string>{});
}

TEST(ContentLimits, NumbersBeyondTheFloatRangeAreRefusedWherePrefabsHoldThem) {
    // A template that no scene holds (the game copies it at run time) is checked all the same.
    const std::map<std::string, std::string> files = {
        {"scenes/S.json", R"({"scene": "S", "objects": [{"name": "A", "position": [0, 1e39, 0]}]})"},
        {"templates/Prize.json", R"({"name": "Prize", "components": [{"type": "Body2D", "mass": 1e300},
            {"type": "Camera", "viewAngle": -4e38}, {"type": "CircleShape2D", "radius": 1e30}]})"},
    };
    EXPECT_EQ(
        Lines(CheckContentFiles(files)),
        InFileOrder({
            "templates/Prize.json: /Prize: Body2D.mass: expected a number within the float range (±3.4e38), found number "
            "1e+300",
            "templates/Prize.json: /Prize: Camera.viewAngle: expected a number within the float range (±3.4e38), found number "
            "-4e+38",
            "templates/Prize.json: /Prize: CircleShape2D.radius: expected a radius above 0 and at most 1e6 units, found 1e+30",
            "scenes/S.json: /A: position: expected a number within the float range (±3.4e38), found number 1e+39",
        }));
}

TEST(ContentLimits, AComponentThatMakesNoSenseTwiceOnAnObjectIsReported) {
    const std::map<std::string, std::string> files = {
        {"scenes/S.json", R"({"scene": "S", "objects": [
            {"name": "A", "components": [{"type": "Body2D"}, {"type": "CircleShape2D"}, {"type": "CircleShape2D"},
                                         {"type": "Body2D"}, {"type": "Body2D"}]},
            {"name": "B", "components": [{"type": "ClawMachine.MiniGameController"}, {"type": "ClawMachine.MiniGameController"}]},
            {"template": "Ball", "components": [{"type": "Body2D"}]}]})"},
        {"templates/Ball.json", R"({"name": "Ball", "components": [{"type": "Body2D"}, {"type": "CircleShape2D"}]})"},
    };
    EXPECT_EQ(Lines(CheckContentFiles(files)),
              (std::vector<std::string>{
                  "scenes/S.json: /A: Body2D: an object holds at most one Body2D, found 3",
                  "scenes/S.json: /B: ClawMachine.MiniGameController: an object holds at most one "
                  "ClawMachine.MiniGameController, found 2",
                  "scenes/S.json: /Ball: Body2D: an object holds at most one Body2D, found 2",
              }));
}

TEST(ContentLimits, TreesPastTheObjectLimitAreRefusedBeforeTheyAreBuilt) {
    // Eight templates each holding ten copies of the next: 10^7 objects if it were built.
    std::map<std::string, std::string> files = {{"scenes/S.json", R"({"scene": "S", "objects": [{"template": "P1"}]})"},
                                                {"templates/P8.json", R"({"name": "P8"})"}};
    for (int i = 1; i < 8; ++i) {
        std::string children;
        for (int k = 0; k < 10; ++k)
            children += std::string(k ? ", " : "") + R"({"template": "P)" + std::to_string(i + 1) + R"(", "name": "C)" +
                        std::to_string(k) + "\"}";
        files["templates/P" + std::to_string(i) + ".json"] =
            R"({"name": "P)" + std::to_string(i) + R"(", "children": [)" + children + "]}";
    }
    auto errors = Lines(CheckContentFiles(files));
    EXPECT_EQ(errors, InFileOrder({"templates/P1.json: more than 100000 objects after expanding templates (the templates together): "
                                   "nothing past them is built",
                                   "scenes/S.json: more than 100000 objects after expanding templates: nothing past them is built"}));

    // A flat file past the limit stops being read at it.
    std::string objects;
    for (int i = 0; i <= 100000; ++i) objects += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + "\"}";
    EXPECT_EQ(Lines(CheckContentFiles({{"scenes/S.json", R"({"scene": "S", "objects": [)" + objects + "]}"}})),
              std::vector<std::string>{"scenes/S.json: the file holds more than 100000 objects"});
}

// Collision shapes past what the physics can take: counted per body (the nearest body above a shape,
// of its dimension) and per scene, template copies included, before the scene is built.
TEST(ContentLimits, ShapesPastTheirBoundsAreNamedWhereTheBoundIsPassed) {
    const auto objects = [](int n, const std::string& component) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "components": [)" + component + "]}";
        return out;
    };
    const std::string circle = R"({"type": "CircleShape2D", "radius": 5})";
    const std::string box = R"({"type": "BoxShape", "size": [1, 1, 1]})";
    const auto body = [&](const std::string& type, int shapes, const std::string& shape) {
        return R"({"scene": "S", "objects": [{"name": "B", "components": [{"type": ")" + type + R"("}], "children": [)" +
               objects(shapes, shape) + "]}]}";
    };
    struct Case {
        std::map<std::string, std::string> files;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {{{"scenes/S.json", body("Body2D", 256, circle)}}, {}},
        {{{"scenes/S.json", body("Body2D", 257, circle)}},
         {"scenes/S.json: /B/S256: CircleShape2D: more than 256 collision shapes on the body of /B"}},
        {{{"scenes/S.json", body("Body", 257, box)}}, {"scenes/S.json: /B/S256: BoxShape: more than 256 collision shapes on the body of /B"}},
        // A 3D body does not carry 2D shapes: those stand on their own.
        {{{"scenes/S.json", body("Body", 300, circle)}}, {}},
        // Copies of a template count where they are placed.
        {{{"scenes/S.json", R"({"scene": "S", "objects": [{"name": "B", "components": [{"type": "Body2D"}], "children": [)" +
                                [] {
                                    std::string out;
                                    for (int i = 0; i < 3; ++i) out += std::string(i ? ", " : "") + R"({"template": "Pegs"})";
                                    return out;
                                }() +
                                "]}]}"},
          {"templates/Pegs.json", R"({"name": "Pegs", "children": [)" + objects(100, circle) + "]}"}},
         {"templates/Pegs.json: /Pegs/S56: CircleShape2D: more than 256 collision shapes on the body of /B"}},
        {{{"scenes/S.json", R"({"scene": "S", "objects": [)" + objects(10001, circle) + "]}"}},
         {"scenes/S.json: /S10000: CircleShape2D: more than 10000 collision shapes in the scene: nothing past them is built"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.begin()->second.substr(0, 120));
        EXPECT_EQ(Lines(CheckContentFiles(c.files)), c.errors);
    }
}

// The bound on objects holds for the content folder: files each within it cannot add up past it.
TEST(ContentLimits, TheObjectBoundHoldsForTheWholeFolder) {
    const auto scene = [](const std::string& name, int n) {
        std::string objects;
        for (int i = 0; i < n; ++i) objects += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + "\"}";
        return R"({"scene": ")" + name + R"(", "objects": [)" + objects + "]}";
    };
    EXPECT_EQ(Lines(CheckContentFiles({{"scenes/A.json", scene("A", 60000)}, {"scenes/B.json", scene("B", 60000)}})),
              std::vector<std::string>{
                  "scenes/B.json: the content folder holds more than 100000 objects with this file (60000 in the files before it)"});
}

}  // namespace
