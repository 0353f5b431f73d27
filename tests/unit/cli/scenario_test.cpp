// The scenario runner on scenes built in code: reading scripts, resolving addresses, and the exact
// result lines a script prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/lib/scenario_internal.h"
#include "cli/lib/scenario_probe.h"
#include "cli/lib/scenario_runner.h"
#include "engine/ui/canvas.h"

using namespace tq;
using namespace tq::scenario;

namespace {

// Scene 0 "Main": /Canvas (Canvas) with /Canvas/Count (Text), /Canvas/Plus (Button -> Increment),
// /Canvas/Panel (inactive) with /Canvas/Panel/Inner (Text), /Canvas/Level.001 (Text); /Probe.
// A second, inactive probe comes first in scene order.
bool BuildMain(Scene& s, std::string&) {
    Engine& e = s.engine();
    SceneObject* sleeper = e.CreateObject("Sleeper");
    sleeper->SetActiveFlag(false);
    sleeper->CreateComponent<ScenarioProbe>()->label = "sleeper";
    SceneObject* canvas = e.CreateObject("Canvas");
    canvas->CreateComponent<Canvas>();
    auto* count = e.CreateObject("Count", &canvas->transform())->CreateComponent<Text>();
    count->text = "0";
    SceneObject* plus = e.CreateObject("Plus", &canvas->transform());
    auto* button = plus->CreateComponent<Button>();
    SceneObject* panel = e.CreateObject("Panel", &canvas->transform());
    panel->SetActiveFlag(false);
    e.CreateObject("Inner", &panel->transform())->CreateComponent<Text>()->text = "hidden";
    e.CreateObject("Level.001", &canvas->transform())->CreateComponent<Text>()->text = "dotted";
    SceneObject* probeObject = e.CreateObject("Probe");
    auto* probe = probeObject->CreateComponent<ScenarioProbe>();
    probe->label = "main";
    probe->output = count;
    probe->panel = panel;
    probe->entries = {{"a", 10}, {"b", 20}};
    probe->rules = std::make_shared<ProbeRules>();
    probe->rules->bonus = 5;
    probe->rules->steps = {1, 2, 3};
    Binding click;
    click.target = probeObject;
    click.operation = "Increment";
    button->onClick.bindings.push_back(click);
    return true;
}

std::vector<ContentError> RegisterMain(Engine& e, const std::string&) {
    e.RegisterScene(0, "Main", BuildMain);
    e.RegisterScene(1, "Second", [](Scene& s, std::string&) {
        s.engine().CreateObject("Only");
        return true;
    });
    return {};
}

// Plays whole scripts on the two scenes built in code. Unlike a fixture that boots for its tests,
// Run adds nothing to the script: each script writes its own boot, and reported line numbers count
// from its first line. That also allows scripts that check something before the app has started.
class ScriptDir : public ::testing::Test {
protected:
    ScriptDir() {
        dir = std::filesystem::temp_directory_path() /
              ("tq_runner_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The scratch directory doubles as the content directory and holds nothing but the script;
        // the scenes come from the function set on the next line.
        options.contentDir = dir.string();
        options.registerContent = RegisterMain;
    }
    ~ScriptDir() override { std::filesystem::remove_all(dir); }

    // Writes the script and plays it; the runner's output.
    std::string Run(const std::string& script, bool* passed = nullptr) {
        const std::string file = (dir / "t.tqs").string();
        // The temporary stream closes the file at the end of the statement, before the runner
        // reads it.
        std::ofstream(file) << script;
        std::ostringstream out;
        const bool ok = RunScript(file, options, out);
        // The verdict is handed out only on request, since most of the tests need no more than the
        // text.
        if (passed != nullptr) *passed = ok;
        std::string text = out.str();
        // Results name the file as given; tests compare the rest.
        for (std::size_t at; (at = text.find(file)) != std::string::npos;) text.replace(at, file.size(), "t.tqs");
        return text;
    }

    std::filesystem::path dir;
    RunnerOptions options;
};

TEST(ScenarioTokens, SplitsOnBlanksWithQuotesEscapesAndComments) {
    // After the C++ escapes, the last quoted word reads "q\"\\\n" in the script: a q, an escaped
    // quote, an escaped backslash and an escaped line break. The reader turns them into four
    // characters. With the comment dropped, expect, text, /A and the two quoted words make five
    // tokens.
    const auto t = Tokenize("  expect text  /A \"two words\" \"q\\\"\\\\\\n\" # the rest \"is\" ignored");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, "expect");
    EXPECT_EQ(t[3].text, "two words");
    // The quotes are gone from the text, so this flag is the one trace that the word was written
    // in quotes.
    EXPECT_TRUE(t[3].quoted);
    EXPECT_EQ(t[4].text, "q\"\\\n");
    EXPECT_FALSE(t[2].quoted);
    EXPECT_TRUE(Tokenize("   # only a comment").empty());
    // A # starts a comment only outside quotes.
    EXPECT_EQ(Tokenize("a \"#not a comment\"")[1].text, "#not a comment");

    // A JSON value is one token in spite of its blanks, and its text is kept as written, inner
    // quotes included. The "] }" lies inside a string, so it must not count as closing brackets.
    const auto json = Tokenize("set /A {\"k\": [1, \"] }\"]} next");
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[2].text, "{\"k\": [1, \"] }\"]}");

    // In turn: a missing closing quote, an escape that is not accepted, text directly after a
    // closing quote, and a bracket left open.
    for (const char* bad : {"say \"unterminated", "say \"bad \\t escape\"", "say \"glued\"on", "set /A [1, 2"})
        EXPECT_THROW(Tokenize(bad), ParseError) << bad;
}

TEST(ScenarioScriptReading, RefusesJsonNestedTooDeepWithoutOverflowingTheStack) {
    // For example, nested(3) gives "[[[]]]", so the argument is the exact depth of the value.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    Script script;
    int line = 0;
    std::string text, error;
    // 128 is the deepest value still accepted, and 129 below is the first one refused, so the pair
    // pins the limit from both sides.
    EXPECT_TRUE(ParseScript("t.tqs", "set /A " + nested(128) + "\n", script, line, text, error)) << error;
    // The second depth is there for the stack: a reader that went down level by level and checked
    // the depth only afterwards would crash on it instead of returning an error.
    for (std::size_t depth : {129u, 300000u}) {
        Script refused;
        EXPECT_FALSE(ParseScript("t.tqs", "boot\nexpect value /A " + nested(depth) + "\n", refused, line, text, error));
        EXPECT_EQ(line, 2);
        EXPECT_EQ(error, "the JSON value for VALUE is nested deeper than 128 levels (usage: expect value ADDRESS VALUE)");
    }
}

TEST(ScenarioAddressSyntax, ParsesPathsTypesAndSteps) {
    // The path keeps ".text" at this stage, because an object's name may itself contain a dot.
    // Where the name ends is settled only when the address is resolved against a scene.
    const Address a = ParseAddress("Menu:/Canvas/Coins.text");
    EXPECT_EQ(a.scene, "Menu");
    EXPECT_EQ(a.path, "/Canvas/Coins.text");
    // With a type in front there is no such doubt, as a type's name ends at the first dot or
    // bracket, so here the steps are split off at once.
    const Address b = ParseAddress("@ScenarioProbe.entries[1].reward");
    // ASSERT and not EXPECT, since the next line reads through the pointer.
    ASSERT_NE(b.type, nullptr);
    EXPECT_EQ(b.type->name, "ScenarioProbe");
    EXPECT_EQ(b.steps, ".entries[1].reward");
    const auto steps = ParseSteps(b.steps);
    // The three steps are entries, [1] and reward; an index counts as a step of its own.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(steps[1].isIndex);
    EXPECT_EQ(steps[1].index, 1u);

    // The cases cover a path without its leading slash, an unknown type, an empty name, a dot
    // without a field name, an open bracket and a path that names nothing.
    for (const char* bad : {"Canvas/NoSlash", "@NoSuchType", "/A//B", "/A.[x]", "/A[1", "/A.", "@ScenarioProbe..x", "/"})
        EXPECT_THROW(ParseAddress(bad), ParseError) << bad;
}

TEST(ScenarioValues, RangesNumbersAndTolerance) {
    double lo = 0, hi = 0;
    EXPECT_TRUE(ParseRange("133..149", lo, hi));
    EXPECT_EQ(lo, 133);
    // Each bound has a decimal point of its own next to the double dot, and a leading minus, so
    // the text must be split at ".." and not at the first dot.
    EXPECT_TRUE(ParseRange("-1.5..-0.5", lo, hi));
    EXPECT_EQ(hi, -0.5);
    // Both ends are required; a range open on one side is not accepted.
    EXPECT_FALSE(ParseRange("..3", lo, hi));
    EXPECT_FALSE(ParseRange("1..x", lo, hi));

    // A scene index: only whole numbers that an int holds, however large the written number.
    int index = 0;
    // The two ends of a 32-bit int are accepted and the numbers one beyond them refused. For 1e300
    // the size has to be checked before the conversion, because converting a double that does not
    // fit into an int is undefined behaviour.
    EXPECT_TRUE(ParseIndex("2147483647", index));
    EXPECT_EQ(index, 2147483647);
    EXPECT_TRUE(ParseIndex("-2147483648", index));
    for (const char* bad : {"2147483648", "-2147483649", "1e300", "-1e300", "1.5", "x"})
        EXPECT_FALSE(ParseIndex(bad, index)) << bad;

    Expected range;
    range.isRange = true;
    range.low = 133;
    range.high = 149;
    // Both bounds belong to the range: 149.0 matches and 150 does not. Whole and fractional
    // numbers are treated alike.
    EXPECT_TRUE(range.Matches(Value(133)));
    EXPECT_TRUE(range.Matches(Value(149.0)));
    EXPECT_FALSE(range.Matches(Value(150)));
    // The comma is taken as a separator within the number: 140 lies in 133..149, while 1.40 would
    // not.
    EXPECT_TRUE(range.Matches(Value("1,40")));  // a text read as a number
    EXPECT_FALSE(range.Matches(Value("many")));

    Expected half;
    half.value = Value(0.1);
    // 0.1f widened to a double differs from 0.1 by about 0.0000000015 and must still match, as
    // fields may hold floats. A difference of 0.0002, on the next line, is already too much.
    EXPECT_TRUE(half.Matches(Value(static_cast<double>(0.1f))));
    EXPECT_FALSE(half.Matches(Value(0.1002)));
    // Without a range, a text is not read as a number, so the type of the expected value counts.
    EXPECT_FALSE(half.Matches(Value("0.1")));
    // A default Expected stands for null.
    Expected none;
    EXPECT_TRUE(none.Matches(Value(ObjectValue{nullptr})));  // an empty reference is null
}

// Resolves addresses directly on a booted session, without a script. The session and the runtime
// live as long as the fixture, so a test can change an object and read it again through Read.
class ScenarioResolve : public ::testing::Test {
protected:
    // The members are built in the order of their declaration: the stream, then the session, then
    // the runtime that is given both. Moving rt above them would hand it objects that do not exist
    // yet. Options is static, so calling it here touches no member that is still unbuilt.
    ScenarioResolve() : session(Options(), nullptr), rt(session, out, ".") {
        std::string error;
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(session.Boot(error)) << error;
    }
    static SessionOptions Options() {
        SessionOptions o;
        o.contentDir = std::filesystem::temp_directory_path().string();
        o.registerContent = RegisterMain;
        return o;
    }
    // Gives either the described value or the resolver's message after "error: ", so the tables
    // below can compare successes and failures in the same way. A malformed address is different:
    // ParseAddress throws for it, and the test fails.
    std::string Read(const std::string& address) {
        Place p;
        std::string error;
        if (!rt.Resolve(ParseAddress(address), p, error)) return "error: " + error;
        return Describe(p.Read());
    }
    std::ostringstream out;
    GameSession session;
    Runtime rt;
};

TEST_F(ScenarioResolve, FollowsObjectsComponentsFieldsListsReferencesAndAssets) {
    // The quotes in the expected text are part of the check: the label's "0" is a string, while
    // the probe's count is a plain 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Canvas/Count", "/Canvas/Count"},
        {"Main:/Canvas/Count.text", "\"0\""},                 // a field of the object's component
        {"/Canvas/Count.Text.text", "\"0\""},                 // through the component by its type
        {"/Canvas/Level.001.text", "\"dotted\""},             // a name with a dot
        {"@ScenarioProbe.label", "\"main\""},                 // the active probe, not the inactive first one
        {"@ScenarioProbe.entries[1].reward", "20"},
        {"@ScenarioProbe.rules.steps[2]", "3"},               // into a shared asset
        {"@ScenarioProbe.output.text", "\"0\""},              // through a reference
        {"@ScenarioProbe.output", "Text on /Canvas/Count"},
        {"@ScenarioProbe.count", "0"},                        // a property
        {"@ScenarioProbe.mode", "0"},
        {"@Canvas", "Canvas on /Canvas"},
        {"@ScenarioProbe.entries[1]", "{\"name\": \"b\", \"reward\": 20}"},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(Read(address), want) << address;
}

TEST_F(ScenarioResolve, SaysWhichStepFailedAndWhatIsThere) {
    // A failure names the step that could not be taken, not the end of the address: for
    // "/Canvas/Pnael/Inner" it is "Pnael", with the children of /Canvas listed beside it. Adding
    // objects or fields to the scene above changes these lists.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Canvas/Pnael/Inner", "error: no object \"Pnael\" under /Canvas (children: Count, Plus, Panel, Level.001)"},
        {"/Canvs", "error: no object \"Canvs\" at the root of the loaded scenes (roots: Sleeper, Canvas, Probe)"},
        {"Menu:/Canvas", "error: no loaded scene \"Menu\" (loaded: Main, Persistent)"},
        {"/Canvas/Count.txt",
         "error: no component or field \"txt\" on /Canvas/Count (transform: position, localPosition, angles, localAngles, scale; "
         "Text: enabled, text, color, fontSize)"},
        {"@ScenarioProbe.entries[2]", "error: @ScenarioProbe.entries has 2 element(s): no index 2"},
        {"@ScenarioProbe.entries[0].gold",
         "error: ScenarioProbe.Entry at @ScenarioProbe.entries[0] has no field \"gold\" (fields: name, reward)"},
        {"@ScenarioProbe.panel.nothing",
         "error: no component or field \"nothing\" on /Canvas/Panel (transform: position, localPosition, angles, localAngles, "
         "scale)"},
        {"@Button.onClick[3]", "error: @Button.onClick has 1 element(s): no index 3"},
        {"@Slider", "error: no Slider in the loaded scenes"},
    };
    for (const auto& [address, want] : cases) EXPECT_EQ(Read(address), want) << address;

    Place p;
    std::string error;
    // ASSERT stops the test if the address does not resolve, so that the next line does not use an
    // unset component.
    ASSERT_TRUE(rt.Resolve(ParseAddress("@ScenarioProbe"), p, error));
    // The cast is valid because the address asked for this very type. The change is made to the
    // live scene, so it comes after the table, whose rows may rely on the reference.
    static_cast<ScenarioProbe*>(p.component)->output = nullptr;
    EXPECT_EQ(Read("@ScenarioProbe.output.text"), "error: @ScenarioProbe.output is an empty reference");
}

TEST_F(ScriptDir, ParseErrorsNameTheLineAndNothingRuns) {
    int boots = 0;
    options.registerContent = [&](Engine& e, const std::string& d) {
        ++boots;
        return RegisterMain(e, d);
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\n\nfly away\n", "FAIL t.tqs:3: fly away: unknown command \"fly\"\n"},
        {"boot\nframes many\n", "FAIL t.tqs:2: frames many: expected an integer for N, got \"many\" (usage: frames N)\n"},
        {"boot\nexpect glow /A true\n",
         "FAIL t.tqs:2: expect glow /A true: unknown condition \"glow\" (known: active, ad, count, enabled, event, flushed, "
         "interactable, listener-volume, loaded, log, material, no-event, no-log, notification, particles, played, position, pref, "
         "quality, quit, rotation, scene, sprite, tappable, text, timescale, url, value)\n"},
        {"boot # start\nexpect text @Nope.text \"1\" # check\n",
         "FAIL t.tqs:2: expect text @Nope.text \"1\": ADDRESS: no component type \"Nope\" in \"@Nope.text\" "
         "(usage: expect text ADDRESS \"TEXT\")\n"},
        {"boot\nexpect pref Coins 9..3\n",
         "FAIL t.tqs:2: expect pref Coins 9..3: the range 9..3 is empty: LOW is above HIGH (usage: expect pref KEY VALUE|absent)\n"},
        {"boot\nwait-until scene Main timeout soon\n",
         "FAIL t.tqs:2: wait-until scene Main timeout soon: expected a number of seconds after timeout, got \"soon\" "
         "(usage: wait-until CONDITION [timeout SECONDS])\n"},
        {"boot\nframes 1 2\n", "FAIL t.tqs:2: frames 1 2: unexpected \"2\" (usage: frames N)\n"},
        // Waits and clock moves that would run for ever, or as good as.
        {"boot\nwait 1e308\n", "FAIL t.tqs:2: wait 1e308: SECONDS must be from 0 to 86400 (one day), got 1e+308 (usage: wait SECONDS)\n"},
        {"boot\nwait-until scene Main timeout 1e300\n",
         "FAIL t.tqs:2: wait-until scene Main timeout 1e300: the timeout must be at most 86400 seconds (one day), got 1e+300 "
         "(usage: wait-until CONDITION [timeout SECONDS])\n"},
        {"clock advance 3.2e8\n",
         "FAIL t.tqs:1: clock advance 3.2e8: SECONDS must be within ±315576000 (ten years), got 320000000 (usage: clock advance SECONDS)\n"},
        {"clock advance -1e400\n", "FAIL t.tqs:1: clock advance -1e400: expected a number for SECONDS, got \"-1e400\" (usage: clock advance SECONDS)\n"},
        // A long line is quoted cut.
        {"boot\nfly " + std::string(200, 'x') + "\n", "FAIL t.tqs:2: fly " + std::string(113, 'x') + "...: unknown command \"fly\"\n"},
        {"boot\nsay \"open\n", "FAIL t.tqs:2: say \"open: unterminated string: a \" is missing\n"},
        // A byte-order mark before the first line is skipped: the first line reads, the second fails.
        {"\xEF\xBB\xBF" "boot\nfly\n", "FAIL t.tqs:2: fly: unknown command \"fly\"\n"},
    };
    for (const auto& [script, want] : cases) EXPECT_EQ(Run(script), want) << script;
    EXPECT_EQ(boots, 0) << "a script with a malformed line does not start";
}

TEST_F(ScriptDir, PlaysAPassingScript) {
    bool passed = false;
    // The count goes from 0 to 2 by pressing the button through its object and through its
    // component, to 7 by Add 5, and to 40 by setting the property, which also updates the text.
    // The mode reads both as "Done" and as 2. RingLater fires after 0.5 seconds, inside the
    // timeout of 1. New lines have to fit these values.
    const std::string out = Run(R"(# the counter, through the button, a call and a property
boot
expect scene Main
expect text /Canvas/Count "0"
frames 1
press /Canvas/Plus
press /Canvas/Plus.Button
expect text /Canvas/Count "2"
call @ScenarioProbe Add 5
expect value @ScenarioProbe.count 7
set @ScenarioProbe.count 40
expect text @ScenarioProbe.output "40"
expect text /Canvas/Count 35..45
set @ScenarioProbe.entries[0].reward 99
expect value @ScenarioProbe.entries[0] {"name": "a", "reward": 99}
set @ScenarioProbe.panel /Canvas/Count
expect value @ScenarioProbe.panel /Canvas/Count
set @ScenarioProbe.mode "Done"
expect value @ScenarioProbe.mode "Done"
expect value @ScenarioProbe.mode 2
call @ScenarioProbe RingLater 0.5
wait-until text /Canvas/Count "ring" timeout 1
expect log "ring" count 1
activate /Canvas/Panel/Inner true
expect active /Canvas/Panel true
activate /Canvas/Panel false
expect active /Canvas/Panel/Inner false
load Second
expect scene 1
expect loaded Main false
)",
                                &passed);
    // The returned verdict and the printed line are two separate results, so both are checked; the
    // output is shown when the first one fails.
    EXPECT_TRUE(passed) << out;
    EXPECT_EQ(out, "ok t.tqs\n");
}

TEST_F(ScriptDir, AFailingStepStopsTheScriptWithExpectedAndActual) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"boot\nexpect text /Canvas/Count \"5\"\nfly\n", "FAIL t.tqs:3: fly: unknown command \"fly\"\n"},
        {"boot\nexpect text /Canvas/Count \"5\"\n", "FAIL t.tqs:2: expect text /Canvas/Count \"5\": expected \"5\", got \"0\"\n"},
        {"boot\nexpect text /Canvas/Count 1..3\n", "FAIL t.tqs:2: expect text /Canvas/Count 1..3: expected 1..3, got \"0\"\n"},
        {"boot\nset @Button.interactable false\npress /Canvas/Plus\n",
         "FAIL t.tqs:3: press /Canvas/Plus: the button cannot be pressed: /Canvas/Plus is not interactable\n"},
        {"boot\npress /Canvas/Count\n",
         "FAIL t.tqs:2: press /Canvas/Count: no Button on /Canvas/Count (components: Text)\n"},
        {"boot\nactivate /Canvas false\npress /Canvas/Plus\n",
         "FAIL t.tqs:3: press /Canvas/Plus: the button cannot be pressed: /Canvas/Plus is inside the inactive /Canvas\n"},
        {"boot\nwait-until text /Canvas/Count \"9\" timeout 0.5\n",
         "FAIL t.tqs:2: wait-until text /Canvas/Count \"9\" timeout 0.5: still not so after 0.5 s: expected \"9\", got \"0\"\n"},
        {"boot\nset @ScenarioProbe.count \"many\"\n",
         "FAIL t.tqs:2: set @ScenarioProbe.count \"many\": cannot set @ScenarioProbe.count: expected an integer, found string \"many\"\n"},
        {"boot\ncall @ScenarioProbe Fly\n",
         "FAIL t.tqs:2: call @ScenarioProbe Fly: no operation \"Fly\" at @ScenarioProbe (ScenarioProbe: Increment, Add, Log, Warn, "
         "Error, Event, EventWith, OpenLink, SetTimeScale, SetQuality, SetListenerVolume, ShowPanel, RingLater, Ring, Quit, ShowClock, "
         "LogMemory, Amount, Roll)\n"},
        {"boot\nload Third\n", "FAIL t.tqs:2: load Third: no scene Third in the content (scenes: 0 Main, 1 Second)\n"},
        // A number beyond an int's range is no build index, so it is a scene's name.
        {"boot\nload 1e300\n", "FAIL t.tqs:2: load 1e300: no scene 1e300 in the content (scenes: 0 Main, 1 Second)\n"},
        {"boot\nexpect scene -1e300\n", "FAIL t.tqs:2: expect scene -1e300: expected \"-1e300\", got \"Main\" (index 0)\n"},
        {"boot\nframes 1\nexpect log warning \"main started\"\n",
         "FAIL t.tqs:3: expect log warning \"main started\": expected a warning line \"main started\", got none; the last lines:\n"
         "    debug: main started\n"},
        {"boot\nframes 1\nexpect log \"main started\" count 2\n",
         "FAIL t.tqs:3: expect log \"main started\" count 2: expected 2 log line \"main started\", got 1\n"},
        {"expect pref Coins 3\n", "FAIL t.tqs:1: expect pref Coins 3: expected 3, got absent\n"},
    };
    for (const auto& [script, want] : cases) EXPECT_EQ(Run(script), want) << script;
}

TEST_F(ScriptDir, BootRestartsTheAppOnTheSameStoreAndClock) {
    bool passed = false;
    // The clock is set to 10:00:00 and moved by 3600 seconds, so the second boot sees 11:00:00;
    // quitting and waiting 60 seconds gives 11:01:00 at the third. The log is cleared before the
    // second boot, so the one "main quit" comes from that restart. Coins was stored before the
    // first boot and Saved by the running app, and both are still there afterwards.
    const std::string out = Run(R"(clock set "2026-03-01 10:00:00"
pref set Coins int 12
boot
frames 2
set @ScenarioProbe.saveKey "Saved"
set @ScenarioProbe.count 3
log clear
clock advance 3600
boot
expect log "main quit" count 1
expect pref Saved 3
expect pref Coins 12
set @ScenarioProbe.output /Canvas/Count
call @ScenarioProbe ShowClock
expect text /Canvas/Count "3/1/2026 11:00:00 AM"
app quit
wait 60
boot
call @ScenarioProbe ShowClock
expect text /Canvas/Count "3/1/2026 11:01:00 AM"
)",
                                &passed);
    EXPECT_TRUE(passed) << out;
}

TEST(GameSessionHooks, RunAtEveryAppStartOnTheNewEngine) {
    // The hook below belongs to the class and not to one session, so it reaches the test's list
    // through this static pointer rather than by capturing a local variable that would be gone
    // later.
    static std::vector<Engine*>* seen = nullptr;
    std::vector<Engine*> engines;
    seen = &engines;
    // A static initialiser runs once per process, so repeating the test in the same process does
    // not add the hook a second time.
    static const bool registered = [] {
        GameSession::AddStartHook("test", [](GameSession& s) {
            // The null check is for sessions that start while this test is not running: the hook
            // stays registered, but there is no list to fill.
            if (seen != nullptr) seen->push_back(&s.engine());
        });
        return true;
    }();
    (void)registered;
    {
        SessionOptions o;
        o.contentDir = std::filesystem::temp_directory_path().string();
        o.registerContent = RegisterMain;
        GameSession session(o, nullptr);
        std::string error;
        ASSERT_TRUE(session.Boot(error)) << error;
        // The second Boot is a restart within the same session, and the hook has to run for it as
        // well.
        ASSERT_TRUE(session.Boot(error)) << error;
        // ASSERT guards the call of back() on the next line. Two starts must give exactly two
        // entries.
        ASSERT_EQ(engines.size(), 2u) << "the first start uses the engine made with the session";
        // Only the latest entry is compared. The restart made a new engine, and both the session
        // and Engine::Current must have moved on to it.
        EXPECT_EQ(engines.back(), &session.engine());
        EXPECT_EQ(&Engine::Current(), &session.engine());
    }
    // The list is a local variable, so the pointer is cleared before it goes away; from then on
    // the hook does nothing.
    seen = nullptr;
}

}  // namespace
