#include "cli/lib/scenario_runner.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

#include "cli/lib/scenario_internal.h"

namespace tq::scenario {

struct Runtime::Seen {
    std::vector<LogLine> lines;
    std::vector<AnalyticsEvent> pastEvents;  // of the apps that ended
};

Runtime::Runtime(GameSession& session, std::ostream& out, std::string scriptDir)
    : session_(session), out_(out), scriptDir_(std::move(scriptDir)), seen_(std::make_shared<Seen>()) {
    std::weak_ptr<Seen> seen = seen_;
    session.AddLogListener([seen](const LogLine& line) {
        if (auto s = seen.lock()) s->lines.push_back(line);
    });
    session.AddAppEndListener([seen](Engine& e) {
        auto s = seen.lock();
        if (!s) return;
        if (auto* a = e.GetModule<Analytics>()) s->pastEvents.insert(s->pastEvents.end(), a->Events().begin(), a->Events().end());
    });
}

Runtime::~Runtime() = default;

const std::vector<LogLine>& Runtime::logLines() const { return seen_->lines; }
void Runtime::ClearLog() { seen_->lines.clear(); }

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
    GameSession session(std::move(so), store);
    Runtime rt(session, out, script.dir);
    for (const ScriptStep& s : script.steps) {
        rt.location = file + ":" + std::to_string(s.line);
        Outcome o;
        try {
            o = s.step(rt);
        } catch (const std::exception& e) {
            o = Outcome::Fail(std::string("internal error: ") + e.what());
        }
        if (!o.ok) {
            out << "FAIL " << file << ":" << s.line << ": " << Shown(s.text) << ": " << Indent(o.message) << "\n";
            return false;
        }
    }
    out << "ok " << file << "\n";
    return true;
}

int RunScripts(const std::vector<std::string>& files, const RunnerOptions& options, std::ostream& out) {
    int passed = 0, failed = 0;
    for (const auto& f : files) {
        (RunScript(f, options, out) ? passed : failed) += 1;
        out.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace tq::scenario
