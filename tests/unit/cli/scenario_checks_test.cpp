// The runner's commands for places, counts, kept values, patterns, taps, decided draws and
// repeats, on the runner's fixture content: what each accepts, what a failure says, and where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/lib/scenario_internal.h"
#include "cli/lib/scenario_runner.h"
#include "engine/random.h"

using namespace tq;
using namespace tq::scenario;

namespace {

// Base of the tests below. A test hands script text to Run, which writes it to a file in the
// test's own temporary directory, runs it through RunScript against the runner fixture content and
// returns the printed output, ready to compare with an expected string. In these comparisons a
// script that passes prints just "ok t.tqs", and one that fails prints a single FAIL line, so
// comparing the whole text also shows that nothing else was reported.
class Checks : public ::testing::Test {
protected:
    Checks() {
        // The test's name is part of the path because each test writes a file of the same name,
        // t.tqs. Without it, tests run at the same time in separate processes would overwrite each
        // other's script.
        dir = std::filesystem::temp_directory_path() /
              ("tq_checks_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        options.contentDir = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/runner";
    }
    // Runs after a failed expectation too, so the script is gone by the time a failure is read;
    // what remains is the output that the expectation printed.
    ~Checks() override { std::filesystem::remove_all(dir); }

    // Plays the script after "boot" and a frame; the runner's output with the file named t.tqs.
    std::string Run(const std::string& script) {
        const std::string file = (dir / "t.tqs").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before RunScript opens it. A named stream could still hold the text in its
        // buffer. Opening also truncates, so a later Run in the same test replaces the earlier
        // script.
        std::ofstream(file) << "boot\nframes 1\n" << script;
        std::ostringstream out;
        RunScript(file, options, out);
        std::string text = out.str();
        // The runner names the script by its full path, which differs by machine and test; cutting
        // it to the bare name lets the expected texts be constants. The search restarts from the
        // beginning after each replacement and still ends, because the short name cannot contain
        // the full path.
        for (std::size_t at; (at = text.find(file)) != std::string::npos;) text.replace(at, file.size(), "t.tqs");
        return text;
    }

    std::filesystem::path dir;
    // Shared by the Run calls of one test; the scripts themselves start afresh, since each one
    // boots again.
    RunnerOptions options;
};

// Patterns that make a backtracking matcher take exponential time on a line they do not match: each
// is answered at once, whatever the line.
TEST_F(Checks, CostlyPatternsAreAnsweredAtOnce) {
    // The closing "!" is what makes the patterns fail. "(a+)+$" can match the run of a's in a vast
    // number of ways, yet none of them reaches the end of the line, and a backtracking matcher
    // would try them all before giving up. The other patterns ask for a "b" or "zzz" that the line
    // does not have.
    const std::string line = std::string(3900, 'a') + "!";
    for (const char* pattern : {"(.*){8}zzz", ".*.*.*.*.*.*.*.*zzz", "(a+)+$", "(a|aa)+$", "(a*)*b", "(a|a?)+b"}) {
        SCOPED_TRACE(pattern);
        // No time is measured: a matcher of exponential cost would show as a test that does not
        // finish. The last line of the script looks for a hundred a's at the start of a line,
        // which proves that the long line was logged; without it, no-log could pass on an empty
        // log.
        const std::string out = Run("call @ScenarioProbe Log \"" + line + "\"\nexpect no-log ~\"" + pattern + "\"\n" +
                                    "expect log ~\"^a{100}\"\n");
        // The output can quote the long line, so the failure print is cut short.
        EXPECT_EQ(out, "ok t.tqs\n") << out.substr(0, 2000);
    }
}

TEST_F(Checks, MalformedLinesNameTheLineAndWhatWasExpected) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expect position /Rack 1 2\n",
         "FAIL t.tqs:3: expect position /Rack 1 2: Z is missing (usage: expect position ADDRESS X Y Z [local] [within D])\n"},
        {"expect rotation /Rack 0 90 0 within\n",
         "FAIL t.tqs:3: expect rotation /Rack 0 90 0 within: DEGREES is missing (usage: expect rotation ADDRESS X Y Z [local] "
         "[within DEGREES])\n"},
        {"expect position /Rack 0 1 0 near 2\n",
         "FAIL t.tqs:3: expect position /Rack 0 1 0 near 2: expected local or within D, got \"near\" (usage: expect position "
         "ADDRESS X Y Z [local] [within D])\n"},
        {"let 2x = @ScenarioProbe.count\n",
         "FAIL t.tqs:3: let 2x = @ScenarioProbe.count: a name is letters, digits and _, not starting with a digit, got \"2x\" "
         "(usage: let NAME = ADDRESS | pref KEY | $NAME[+N|-N|*N] | VALUE)\n"},
        {"let x @ScenarioProbe.count\n",
         "FAIL t.tqs:3: let x @ScenarioProbe.count: expected = after the name (usage: let NAME = ADDRESS | pref KEY | "
         "$NAME[+N|-N|*N] | VALUE)\n"},
        {"expect value @ScenarioProbe.count $x/2\n",
         "FAIL t.tqs:3: expect value @ScenarioProbe.count $x/2: VALUE: expected $NAME, $NAME+N, $NAME-N or $NAME*N with a number "
         "or a $NAME for N, got \"$x/2\" (usage: expect value ADDRESS VALUE)\n"},
        {"expect log ~\"(unclosed\"\n",
         "FAIL t.tqs:3: expect log ~\"(unclosed\": the pattern \"(unclosed\" does not read: missing ): (unclosed (usage: expect log [debug|warning|error] \"TEXT\"|~REGEX [count N])\n"},
        {"expect log ~\"open\n", "FAIL t.tqs:3: expect log ~\"open: unterminated pattern: a \" is missing after ~\"\n"},
        // Counted repeats copy what they repeat: nested ones would build millions of states.
        {"expect no-log ~\"((a{100}){100}){100}\"\n",
         "FAIL t.tqs:3: expect no-log ~\"((a{100}){100}){100}\": the pattern counts too much: at most two counted repeats {n,m}, "
         "each at most 100 (usage: expect no-log [debug|warning|error] \"TEXT\"|~REGEX)\n"},
        {"expect event Start level 3\n",
         "FAIL t.tqs:3: expect event Start level 3: expected PARAM=VALUE or count N, got \"level\" (usage: expect event NAME "
         "[PARAM=VALUE ...] [count N])\n"},
        {"expect event Start count -1\n",
         "FAIL t.tqs:3: expect event Start count -1: expected a count (a whole number, a LOW..HIGH range or a $NAME), got -1 "
         "(usage: expect event NAME [PARAM=VALUE ...] [count N])\n"},
        {"expect count /Rack/Item#x 1\n",
         "FAIL t.tqs:3: expect count /Rack/Item#x 1: no object \"Item#x\" under /Rack (children: Item, Item, Item)\n"},
        {"print @Text#two\n",
         "FAIL t.tqs:3: print @Text#two: ADDRESS: a component is picked as @Type#k with a number k, in \"@Text#two\" (usage: print "
         "ADDRESS)\n"},
        {"timescale -1\n", "FAIL t.tqs:3: timescale -1: S must be from 0 to 100 (usage: timescale S)\n"},
        {"screen 0 720\n", "FAIL t.tqs:3: screen 0 720: W must be from 1 to 16384, got 0 (usage: screen W H)\n"},
        {"key Space held\n",
         "FAIL t.tqs:3: key Space held: expected one of down, up for down|up, got \"held\" (usage: key KEY down|up)\n"},
        {"random next\n", "FAIL t.tqs:3: random next: N is missing (usage: random next N [N ...])\n"},
        {"repeat 2\nframes 1\n", "FAIL t.tqs:3: repeat 2: this repeat has no end: close the block with a line \"end\"\n"},
        {"frames 1\nend\n", "FAIL t.tqs:4: end: end without a repeat to close\n"},
        {"repeat 1000\nrepeat 1001\nend\nend\n",
         "FAIL t.tqs:4: repeat 1001: with the repeats around it this block would run 1001000 rounds (at most 1000000)\n"},
        {[] {
             std::string nest;
             for (int i = 0; i < 101; ++i) nest += "repeat 1\n";
             return nest;
         }(),
         "FAIL t.tqs:103: repeat 1: repeats nested more than 100 deep: close some of them with \"end\"\n"},
        {"repeat many\nend\n",
         "FAIL t.tqs:3: repeat many: expected an integer for N, got \"many\" (usage: repeat N ... end)\n"},
        {"expect material /Car _Gloss\n",
         "FAIL t.tqs:3: expect material /Car _Gloss: VALUE is missing (usage: expect material ADDRESS|sky "
         "[float|colour|texture|matrix] PROPERTY VALUE)\n"},
        {"expect material /Car shiny _Gloss 1\n",
         "FAIL t.tqs:3: expect material /Car shiny _Gloss 1: expected one of float, colour, texture, matrix for "
         "float|colour|texture|matrix, got \"shiny\" (usage: expect material ADDRESS|sky [float|colour|texture|matrix] PROPERTY "
         "VALUE)\n"},
        {"expect particles /Car running\n",
         "FAIL t.tqs:3: expect particles /Car running: expected one of playing, stopped for playing|stopped, got \"running\" "
         "(usage: expect particles ADDRESS playing|stopped)\n"},
        {"expect notification at \"soon\"\n",
         "FAIL t.tqs:3: expect notification at \"soon\": expected a time \"M/d/yyyy h:mm:ss AM|PM\" or \"YYYY-MM-DD HH:MM:SS\", "
         "got \"soon\" (usage: expect notification count N | \"TEXT\" | at \"DATE TIME\" | channel ID | title TEXT)\n"},
        {"ads reward-after-close maybe\n",
         "FAIL t.tqs:3: ads reward-after-close maybe: expected one of on, off for on|off, got \"maybe\" (usage: ads "
         "reward-after-close on|off)\n"},
    };
    for (const auto& [script, want] : cases) EXPECT_EQ(Run(script), want) << script;
}

TEST_F(Checks, FailuresSayWhatWasExpectedAndWhatIsThere) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"expect position /Rack/Item#1 0 1 2\n",
         "FAIL t.tqs:3: expect position /Rack/Item#1 0 1 2: expected position (0, 1, 2) within 0.001, got (0, 1, -2), 4 away\n"},
        {"expect position /Rack/Item#1 0 1 -2.01 within 0.001\n",
         "FAIL t.tqs:3: expect position /Rack/Item#1 0 1 -2.01 within 0.001: expected position (0, 1, -2.01) within 0.001, got "
         "(0, 1, -2), 0.01 away\n"},
        {"expect rotation /Rack 0 89.9 0\n",
         "FAIL t.tqs:3: expect rotation /Rack 0 89.9 0: expected angles (0, 89.9, 0) within 0.01 degrees, got angles (0, 90, 0), "
         "0.1 degrees apart\n"},
        {"expect count /Rack 2\n", "FAIL t.tqs:3: expect count /Rack 2: expected 2, got 3\n"},
        {"expect text /Rack/Item#3 \"x\"\n",
         "FAIL t.tqs:3: expect text /Rack/Item#3 \"x\": no object \"Item#3\" under /Rack: there are 3 named \"Item\" (#0 to "
         "#2)\n"},
        {"expect text @Text#9 \"x\"\n", "FAIL t.tqs:3: expect text @Text#9 \"x\": no @Text#9: there are 6 (#0 to #5)\n"},
        {"expect value @ScenarioProbe.count $coins\n",
         "FAIL t.tqs:3: expect value @ScenarioProbe.count $coins: $coins has no value: set it with let coins = ... first (no "
         "values yet)\n"},
        {"let label = @ScenarioProbe.label\nexpect value @ScenarioProbe.count $label+1\n",
         "FAIL t.tqs:4: expect value @ScenarioProbe.count $label+1: $label is \"main\": $label+1 needs a number\n"},
        {"let n = @ScenarioProbe.count\ncall @ScenarioProbe Add 5\nexpect value @ScenarioProbe.count $n+4\n",
         "FAIL t.tqs:5: expect value @ScenarioProbe.count $n+4: expected $n+4 (4), got 5\n"},
        {"expect log ~\"^main st\" count 2\n",
         "FAIL t.tqs:3: expect log ~\"^main st\" count 2: expected 2 log line ~\"^main st\", got 1\n"},
        {"expect no-log debug ~\"start\"\n",
         "FAIL t.tqs:3: expect no-log debug ~\"start\": expected no debug line ~\"start\", got 2\n"},
        {"call @ScenarioProbe EventWith \"Start\" \"level\" \"2\"\nexpect event Start level=3\n",
         "FAIL t.tqs:4: expect event Start level=3: expected an event \"Start\" level=\"3\", got 1 event(s) \"Start\" with "
         "level=\"2\"\n"},
        {"call @ScenarioProbe EventWith \"Start\" \"level\" \"2\"\nexpect no-event Start level=1..2\n",
         "FAIL t.tqs:4: expect no-event Start level=1..2: expected no event \"Start\" level=1..2, got 1\n"},
        {"expect material /Car _Shine 1\n",
         "FAIL t.tqs:3: expect material /Car _Shine 1: the material of MeshVisual on /Car (\"Paint\") has no property \"_Shine\" "
         "(floats: _Gloss; colours: color, _Trim; textures: baseTexture, _Decal; matrices: none; offsets: _MainTex)\n"},
        {"expect material /Car _Trim \"#FF0000\"\n",
         "FAIL t.tqs:3: expect material /Car _Trim \"#FF0000\": expected \"#FF0000\", got [0, 0, 1, 1]\n"},
        {"call /Car.SoundSource Play\nexpect played /Car boop\n",
         "FAIL t.tqs:4: expect played /Car boop: expected \"boop\" played, got played: \"beep\" 1\n"},
        {"expect played /Car beep count 1\n",
         "FAIL t.tqs:3: expect played /Car beep count 1: expected \"beep\" played 1 time(s), got 0\n"},
        {"expect particles /Car playing\n",
         "FAIL t.tqs:3: expect particles /Car playing: expected playing, got stopped (played 0 time(s))\n"},
        {"expect sprite /Car paint\n",
         "FAIL t.tqs:3: expect sprite /Car paint: no Image or SpriteVisual on /Car (components: MeshVisual, SoundSource, "
         "Particles)\n"},
        {"tap /Rack\n", "FAIL t.tqs:3: tap /Rack: /Rack is on no canvas: it has no place on the screen\n"},
        {"activate /Canvas/Panel true\nset /Canvas/Panel.Canvas.enabled true\nexpect tappable /Canvas/Plus true\n",
         "FAIL t.tqs:5: expect tappable /Canvas/Plus true: expected tappable, got a tap at (510, 240) hits /Canvas/Panel, which "
         "takes no touches\n"},
        {"expect tappable /Canvas/Locked true\n",
         "FAIL t.tqs:3: expect tappable /Canvas/Locked true: expected tappable, got a tap reaches /Canvas/Locked but its button "
         "cannot be pressed\n"},
        {"expect quit\n", "FAIL t.tqs:3: expect quit: expected the app asked to quit, got no quit asked\n"},
        {"app quit\nexpect quit\n",
         "FAIL t.tqs:4: expect quit: expected the app asked to quit, got no quit asked (the script's app quit ended the app)\n"},
        {"expect flushed ProbeCount\n",
         "FAIL t.tqs:3: expect flushed ProbeCount: expected \"ProbeCount\" written and flushed, got not written since the last "
         "log "
         "clear\n"},
        {"set @ScenarioProbe.count 3\nexpect flushed ProbeCount\n",
         "FAIL t.tqs:4: expect flushed ProbeCount: expected \"ProbeCount\" written and flushed, got written, but the store was "
         "not "
         "flushed since the last log clear\n"},
    };
    for (const auto& [script, want] : cases) EXPECT_EQ(Run(script), want) << script;
}

TEST_F(Checks, PlacesTurnsCountsAndKeptValuesPass) {
    // The order matters, as later lines use what earlier ones set. The item at local x 2 stands at
    // world z -2, and an angle of 450 equals 90. A let keeps the value it read: coins stays 0
    // after Add 12, so $coins+12 is 12, $twice+12 is also 12 and $coins-1 is -1. Ratio 0.5 times
    // 24 gives 12 again, and step is 20, so $step-8 is 12. Ranges include both ends: 12..12
    // accepts 12, and 1..3 accepts three items.
    const std::string out = Run(R"(# the rack is turned a quarter about y, so its items run along -z
expect position /Rack/Item 0 1 -1
expect position /Rack/Item#2 3 0 0 local
expect position "/Rack/Item#1" 0 1 -2.0005 within 0.001
expect rotation /Rack/Item#2 0 90 0
expect rotation /Rack/Item#2 0 0 0 local
expect rotation /Rack 360 450 -360
expect value /Rack.angles.y 90
expect value /Rack/Item#1.localPosition.x 2
expect text @Text#3 "second"
expect count /Rack 3
expect count /Rack 1..3
expect count @ScenarioProbe.entries 2
expect count @ScenarioProbe 2
expect value "/-Side Camera-.Camera.viewAngle" 40
set /Rack.position [0, 5, 0]
expect position /Rack/Item 0 5 -1
let coins = @ScenarioProbe.count
call @ScenarioProbe Add 12
expect value @ScenarioProbe.count $coins+12
expect text /Canvas/Count $coins+12
let twice = $coins*2
expect value @ScenarioProbe.count 12..$twice+12
pref set Ratio float 0.5
let ratio = pref Ratio
expect value @ScenarioProbe.count $ratio*24
let step = @ScenarioProbe.entries[1].reward
expect value @ScenarioProbe.count 0..$step
expect value @ScenarioProbe.count $step-8
let twelve = @ScenarioProbe.count
expect value @ScenarioProbe.entries[1].reward $twelve+8
expect value @ScenarioProbe.count $coins+$twelve
set @ScenarioProbe.count $coins-1
expect value @ScenarioProbe.count -1
)");
    EXPECT_EQ(out, "ok t.tqs\n");
}

TEST_F(Checks, WhatIsDrawnAndHeardPasses) {
    // The blue _Trim is checked in three spellings: a list, a hex colour and its single component
    // b. Two Play calls come before the played checks, so count 2 and the range 1..3 both hold.
    const std::string out = Run(R"(expect material /Car _Gloss 0.5
expect material /Car float _Gloss 0..1
expect material /Car.MeshVisual _Trim [0, 0, 1, 1]
expect material /Car colour _Trim "#0000FF"
expect material /Car _Trim.b 1
expect material /Car color "#FF0000"
expect material /Car texture _Decal "stripes"
expect material /Car baseTexture "body"
expect material /Car _MainTex.offset [0.25, 0]
expect material /Car _MainTex.offset.x 0.25
expect material @MeshVisual.commonMaterials[0] _Gloss 0.5
expect material sky _Gloss 0.5
let gloss = /Car.MeshVisual.commonMaterials[0].floats._Gloss
expect material /Car _Gloss $gloss
call /Car.SoundSource Play
call /Car.SoundSource Play
expect played /Car beep
expect played /Car.SoundSource beep count 2
expect played /Car beep count 1..3
call /Car.Particles Play
expect particles /Car playing
call /Car.Particles Stop
expect particles /Car.Particles stopped
activate /Canvas/Panel true
expect sprite /Canvas/Panel "backdrop"
expect sprite /Canvas/Panel.Image ~nothing
)");
    // The script fails on purpose at its last line, 28, to show how a pattern that does not match
    // a sprite is reported. A failure ends the script, so reaching that line also proves that the
    // lines before it passed.
    EXPECT_EQ(out, "FAIL t.tqs:28: expect sprite /Canvas/Panel.Image ~nothing: expected ~nothing, got \"backdrop\"\n");
}

TEST_F(Checks, RepeatsRunTheirBlockAndSayTheRoundOfAFailure) {
    // The inner block runs 3 times 2, so 6 increments. The block repeated 0 times must not run at
    // all: a single Add 100 would spoil the 6.
    EXPECT_EQ(Run(R"(repeat 3
  repeat 2
    call @ScenarioProbe Increment
  end
  repeat 0
    call @ScenarioProbe Add 100
  end
end
expect value @ScenarioProbe.count 6
)"),
              "ok t.tqs\n");
    // Count starts at 0 again in this new run and grows by one a round, so 1 and 2 pass and round
    // 3 gives 3. Round 4 would fail too, but the output has one FAIL line, so the first failure
    // stops the repeat. The message names the failing line, 5, and the line where the repeat
    // opened, 3.
    EXPECT_EQ(Run("repeat 4\n  call @ScenarioProbe Increment\n  expect value @ScenarioProbe.count 1..2\nend\n"),
              "FAIL t.tqs:5: expect value @ScenarioProbe.count 1..2: expected 1..2, got 3 (round 3 of 4 of the repeat on line 3)\n");
}

TEST_F(Checks, DecidedDrawsComeInOrderAndOneOutOfRangeFailsTheStepThatDrewIt) {
    RandomGenerator r, same;
    // Four values for the four draws from r below, taken in order. The upper bound of Range is
    // excluded unless both bounds are equal, so 3 and 0 fit a draw from 0 to 5, 7 fits the draw
    // from 7 to 7, and 9 fits none from 0 to 5.
    r.DecideNext({3, 7, 0, 9});
    EXPECT_EQ(r.Range(0, 5), 3);
    EXPECT_EQ(r.Range(7, 7), 7) << "equal bounds take a decided value too, which must be the bound";
    EXPECT_EQ(r.Range(0, 5), 0);
    // Each decided draw also moves the seed's stream on by one. After three of them, same must
    // skip three numbers to stand where r stands; if decided draws left the stream alone, the two
    // generators would disagree here.
    for (int i = 0; i < 3; ++i) same.Next();
    EXPECT_EQ(r.Range(0, 5), same.Range(0, 5)) << "9 is not used: the draw draws, where the seed's stream stands";
    // The 9 was refused but still taken off the queue, so it cannot turn up in a later draw.
    EXPECT_TRUE(r.DecidedLeft().empty());

    // Roll 6 takes the 4 and Roll 2 takes the 1, each inside its own range; the text on the canvas
    // shows what was drawn.
    EXPECT_EQ(Run("random next 4 1\ncall @ScenarioProbe Roll 6\nexpect text /Canvas/Count \"4\"\ncall @ScenarioProbe Roll 2\n"
                  "expect text /Canvas/Count \"1\"\n"),
              "ok t.tqs\n");
    const std::string out = Run("random next 6\ncall @ScenarioProbe Roll 6\n");
    // What follows " in " is the place in the source that made the draw, with a line number that
    // would change with edits to that file. The fixed part is compared exactly, and the caller is
    // checked separately up to the colon before that number. If " in " were absent, the whole
    // output would be compared.
    EXPECT_EQ(out.substr(0, out.find(" in ")),
              "FAIL t.tqs:4: call @ScenarioProbe Roll 6: random next: the decided value 6 is outside the range of the draw (from 0 "
              "to 6 excluded)")
        << out;
    EXPECT_NE(out.find("Roll (lib/scenario_probe.cpp:"), std::string::npos) << "it names the caller: " << out;
}

}  // namespace
