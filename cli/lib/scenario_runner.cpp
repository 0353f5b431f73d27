/*
 * Plays parsed scenario scripts step by step against a game session and writes one result line for
 * each. RunScript parses the whole file, opens the store, builds the session with a Runtime on top
 * of it, and walks the steps with a program counter that repeat blocks move back. While it lives,
 * the Runtime is the active one and gathers log lines and analytics events through session
 * listeners that fill its Seen record. The first failing step ends a script; RunScripts counts the
 * results and turns them into an exit status.
 */
#include "cli/lib/scenario_runner.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/lib/scenario_internal.h"
#include "cli/lib/store_watch.h"

namespace tq::scenario {

// The Runtime owns this record and the session's listeners hold it weakly, so a listener called
// after the Runtime is gone finds nothing to write to.
struct Runtime::Seen {
    std::vector<LogLine> lines;
    std::vector<AnalyticsEvent> pastEvents;  // of the apps that ended
};

namespace {
Runtime* activeRuntime = nullptr;  // scripts play on the main thread, one at a time
}  // namespace

Runtime* Runtime::Active() { return activeRuntime; }

// previous_ takes the old active Runtime in the initializer list, before the body overwrites it;
// the destructor needs that value.
Runtime::Runtime(GameSession& session, std::ostream& out, std::string scriptDir)
    : session_(session), out_(out), scriptDir_(std::move(scriptDir)), seen_(std::make_shared<Seen>()), previous_(activeRuntime) {
    activeRuntime = this;
    std::weak_ptr<Seen> seen = seen_;
    session.AddLogListener([seen](const LogLine& line) {
        if (auto s = seen.lock()) s->lines.push_back(line);
    });
    // The events are copied out when an app ends because Events() asks only the current engine for
    // its module.
    session.AddAppEndListener([seen](Engine& e) {
        auto s = seen.lock();
        if (!s) return;
        if (auto* a = e.GetModule<Analytics>()) s->pastEvents.insert(s->pastEvents.end(), a->Events().begin(), a->Events().end());
    });
}

// Puts back the Runtime that was active before, so nested ones must end in the reverse order of
// their creation.
Runtime::~Runtime() { activeRuntime = previous_; }

const std::vector<LogLine>& Runtime::logLines() const { return seen_->lines; }
void Runtime::ClearLog() {
    seen_->lines.clear();
    // A store of another kind gives null here and is left alone; RunScript wraps its store in a
    // StoreWatch, so there the mark is set.
    if (auto* watch = dynamic_cast<StoreWatch*>(&session_.store())) watch->Mark();
}

// Returns a copy with the ended apps' events first and the running app's after them.
std::vector<AnalyticsEvent> Runtime::Events() {
    std::vector<AnalyticsEvent> all = seen_->pastEvents;
    if (auto* a = engine().GetModule<Analytics>()) all.insert(all.end(), a->Events().begin(), a->Events().end());
    return all;
}

namespace {

// Continuation lines of a multi-line message are indented under the result line.
std::string Indent(const std::string& message) {
    std::string out;
    for (char c : message) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

// A script line as a result line quotes it: a long one is cut (on a character's boundary).
std::string Shown(const std::string& line) {
    constexpr std::size_t kMax = 120;
    if (line.size() <= kMax) return line;
    // Starting at 117 leaves room for the three dots, so the result is at most 120 bytes. Bytes of
    // the form 10xxxxxx continue a UTF-8 character, and the loop steps back over them.
    std::size_t cut = kMax - 3;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return line.substr(0, cut) + "...";
}

}  // namespace

bool RunScript(const std::string& file, const RunnerOptions& options, std::ostream& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out << "FAIL " << file << ": cannot read the file\n";
        return false;
    }
    std::stringstream source;
    source << in.rdbuf();
    Script script;
    int line = 0;
    std::string text, error;
    // Parsing ends before the store is opened, so a mistake on the last line fails the script with
    // no step played.
    if (!ParseScript(file, source.str(), script, line, text, error)) {
        out << "FAIL " << file << ":" << line << ": " << Shown(text) << ": " << Indent(error) << "\n";
        return false;
    }

    std::string message;
    auto store = OpenStore(options.dataDir, message);
    if (!store) {
        out << "FAIL " << file << ": " << message << "\n";
        return false;
    }
    // A damaged save moved aside, or values it could not read: said beside the results.
    if (!message.empty()) std::cerr << message << "\n";
    SessionOptions so;
    so.contentDir = options.contentDir;
    so.dataDir = options.dataDir;
    so.seed = options.seed;
    so.registerContent = options.registerContent;
    GameSession session(std::move(so), std::make_shared<StoreWatch>(store));
    // Declared after the session it refers to, so it is destroyed first.
    Runtime rt(session, out, script.dir);
    // The repeats under way: where each started, its rounds and the round now playing.
    struct Round {
        std::size_t start;
        long long count, round;
    };
    std::vector<Round> rounds;
    // The loop header does not advance pc; each branch has to set it.
    for (std::size_t pc = 0; pc < script.steps.size();) {
        const ScriptStep& s = script.steps[pc];
        if (s.flow == ScriptStep::Flow::Repeat) {
            if (s.count == 0) {
                // Jumps past the matching end without pushing a round, so that end never meets an
                // empty stack.
                pc = s.partner + 1;
            } else {
                rounds.push_back({pc, s.count, 1});
                ++pc;
            }
            continue;
        }
        if (s.flow == ScriptStep::Flow::End) {
            // ParseScript pairs each end with a repeat, so the stack has an entry here. With
            // repeat 3 at step 0 and its end at step 4, pc goes back to 1 twice, then the round is
            // popped and pc becomes 5.
            Round& r = rounds.back();
            if (r.round < r.count) {
                ++r.round;
                pc = r.start + 1;
            } else {
                rounds.pop_back();
                ++pc;
            }
            continue;
        }
        rt.location = file + ":" + std::to_string(s.line);
        Outcome o;
        // An exception from a step becomes a failure of this script, so RunScripts can go on to
        // the next file.
        try {
            o = s.step(rt);
        } catch (const std::exception& e) {
            o = Outcome::Fail(std::string("internal error: ") + e.what());
        }
        // A decided random value that did not fit its draw fails the step that ran the draw.
        if (auto fault = rt.engine().random().TakeDecidedFault(); fault && o.ok) o = Outcome::Fail("random next: " + *fault);
        if (!o.ok) {
            std::string where;
            for (const Round& r : rounds)
                where += " (round " + std::to_string(r.round) + " of " + std::to_string(r.count) + " of the repeat on line " +
                         std::to_string(script.steps[r.start].line) + ")";
            out << "FAIL " << file << ":" << s.line << ": " << Shown(s.text) << ": " << Indent(o.message + where) << "\n";
            return false;
        }
        ++pc;
    }
    out << "ok " << file << "\n";
    return true;
}

std::string ScriptHelp() {
    std::string out =
        "Scripts (the README's \"Scenario scripts\" section has the details):\n"
        "  one command a line; # starts a comment; \"double quotes\" hold blanks; ~\"REGEX\" is a pattern.\n"
        "  Addresses: /Path/To/Object, Scene:/Path, @Type (first live component), @Type#k, Name#k (the k-th of\n"
        "  same-named objects, from 0), a \"quoted address\" with blanks; then .field and [i] steps. Objects and\n"
        "  components have position, localPosition, angles, localAngles (degrees, z then x then y) and scale.\n"
        "  Values: numbers, \"texts\", JSON, LOW..HIGH ranges, and $NAME, $NAME+N, $NAME-N, $NAME*N (see let).\n"
        "  The screen is 1920 x 1080 pixels unless set, origin at the bottom left, y up.\n"
        "\nCommands:\n"
        "  repeat N ... end   (the lines between, N times; blocks may nest)\n";
    // expect is skipped here because its forms are listed under the conditions below.
    for (const auto& [name, usage] : RegisteredCommands())
        if (name != "expect") out += "  " + usage + "\n";
    out += "\nConditions, after expect or wait-until (wait-until CONDITION [timeout SECONDS]):\n";
    for (const auto& [name, usage] : RegisteredConditions()) out += "  " + usage + "\n";
    return out;
}

int RunScripts(const std::vector<std::string>& files, const RunnerOptions& options, std::ostream& out) {
    int passed = 0, failed = 0;
    // The conditional picks which counter is raised.
    for (const auto& f : files) {
        (RunScript(f, options, out) ? passed : failed) += 1;
        out.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    // A run with no files has passed == 0 and so returns 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace tq::scenario
