// The runner's own `expect` conditions (also usable after `wait-until`).
#include <re2/re2.h>

#include <algorithm>
#include <cctype>

#include "cli/lib/scenario_internal.h"
#include "cli/lib/store_watch.h"
#include "engine/audio.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq::scenario {

namespace {

// Goes through Value so that a text in a message looks the same as any other Value printed with
// ToText.
std::string Quoted(const std::string& s) { return Value(s).ToText(); }
const char* BoolText(bool b) { return b ? "true" : "false"; }

Outcome CheckBool(bool want, bool got) {
    return want == got ? Outcome::Pass() : Outcome::Mismatch(BoolText(want), BoolText(got));
}

// A text to compare with, or a LOW..HIGH range that reads the text as a number.
Expected ReadExpectedText(Args& a) {
    // The forms are tried from the most special to the plainest: a range with variables, a single
    // $NAME, a numeric range, then literal text. Quoting keeps a leading $ literal.
    Expected e;
    const Token t = a.Next("TEXT");
    // A number kept with let compares with the text read as a number.
    e.numberFromText = true;
    try {
        if (!t.quoted && ReadVarRange(t.text, e)) return e;
        if (!t.quoted && !t.text.empty() && t.text[0] == '$') {
            // Only the reference is stored. The variable's value is not known while the script is
            // being read, so `text` keeps the name for messages.
            e.var = ParseVarRef(t.text);
            e.text = t.text;
            return e;
        }
    } catch (const ParseError& err) {
        a.Fail(std::string("TEXT: ") + err.what());
    }
    if (ParseRange(t.text, e.low, e.high)) {
        // A reversed range such as 20..10 could match nothing, so it is refused while reading
        // rather than failing at each check.
        if (e.low > e.high) a.Fail("the range " + t.text + " is empty: LOW is above HIGH");
        e.isRange = true;
        e.text = t.text;
        return e;
    }
    e.value = Value(t.text);
    e.text = Quoted(t.text);
    return e;
}

// The place, with a reference followed to its target.
bool Target(Runtime& rt, const Address& a, Place& p, std::string& error) {
    if (!rt.Resolve(a, p, error)) return false;
    // An address that already names an object or component needs no following.
    if (p.kind != Place::Kind::Value) return true;
    const Value v = p.Read();
    // A plain value, such as a number, comes back with true and still has kind Value. Callers that
    // need an object must test for that kind and word their own error.
    if (!v.IsObject()) return true;
    if (v.AsObject() == nullptr) {
        error = a.text + " is an empty reference";
        return false;
    }
    Place t;
    // Component is tried first because a component's place must carry both the component and its
    // owning object; callers use `p.object` for either kind.
    if (auto* c = dynamic_cast<Component*>(v.AsObject())) {
        t.kind = Place::Kind::Component;
        t.component = c;
        t.object = &c->object();
    } else {
        t.kind = Place::Kind::Object;
        t.object = dynamic_cast<SceneObject*>(v.AsObject());
    }
    p = t;
    return true;
}

// One of two keys: `index` counts only when `byIndex` is set, otherwise `name` does.
struct SceneRef {
    bool byIndex = false;
    int index = -1;
    std::string name;
};

SceneRef ReadScene(Args& a) {
    const Token t = a.Next("SCENE");
    SceneRef r;
    int index = 0;
    // A bare 2 is a build index, while a quoted "2" is a scene whose name is 2.
    if (!t.quoted && ParseIndex(t.text, index)) {
        r.byIndex = true;
        r.index = index;
    } else {
        r.name = t.text;
    }
    return r;
}

std::string SceneText(const Scene* s) {
    // Null is accepted because the engine may have no active scene, and the mismatch message still
    // has to say something.
    return s == nullptr ? "no scene" : Quoted(s->name()) + " (index " + std::to_string(s->buildIndex()) + ")";
}

// A log line as a script names it: its exact text, or a pattern (~REGEX) found anywhere in it. The
// matcher (RE2) takes time in proportion to the line whatever the pattern, so no pattern a script
// holds can stall the run: no backtracking, no recursion.
struct LineMatch {
    std::string text;
    // Null means that `text` is compared literally. It is shared because RE2 objects cannot be
    // copied, while a LineMatch is copied into the condition's closure.
    std::shared_ptr<const re2::RE2> pattern;

    // Literal text has to equal the whole line. A pattern may hit any part of it, so ~^Done$ is
    // needed to ask for a whole line by pattern.
    bool Matches(const std::string& line) const { return pattern ? re2::RE2::PartialMatch(line, *pattern) : line == text; }
    std::string Written() const { return pattern ? "~" + Quoted(text) : Quoted(text); }
};

// Compared with the pattern after its ~ is dropped. The messages in ReadLineMatch spell their
// limits out in words, so change both together.
constexpr std::size_t kMaxPattern = 1000;
// What one compiled pattern may take; a larger one does not read.
constexpr std::int64_t kPatternMemory = 8 << 20;

LineMatch ReadLineMatch(Args& a) {
    LineMatch m;
    const Token t = a.Next("TEXT or ~REGEX");
    // Only a bare token can be a pattern: "~abc" in quotes is the literal text ~abc.
    if (t.quoted || t.text.empty() || t.text[0] != '~') {
        m.text = t.text;
        return m;
    }
    m.text = t.text.substr(1);
    // Counted repeats ({n}) copy what they repeat, nested ones multiplying, and each level of
    // nesting adds to what the pattern compiles to: both are kept small.
    int depth = 0, deepest = 0, counted = 0;
    long long largest = 0;
    for (std::size_t i = 0; i < m.text.size(); ++i) {
        const char c = m.text[i];
        // `depth` is the number of groups open after this character, and `deepest` the highest it
        // reached: for ((a)(b)) it goes 1, 2, 1, 2, 1, 0 and `deepest` is 2.
        deepest = std::max(deepest, depth += c == '(' ? 1 : c == ')' ? -1 : 0);
        // A brace with no digit after it is no counted repeat, so {name} adds nothing to the
        // count.
        if (c != '{' || i + 1 >= m.text.size() || std::isdigit(static_cast<unsigned char>(m.text[i + 1])) == 0) continue;
        ++counted;
        long long bound = 0;  // "{2,5}": 2, then 5
        for (std::size_t j = i + 1; j < m.text.size() && (std::isdigit(static_cast<unsigned char>(m.text[j])) != 0 || m.text[j] == ','); ++j) {
            // A comma starts the next number, so {2,5} gives 2 and then 5, and `largest` ends at
            // 5. The cap keeps a long run of digits from overflowing; being far above the limit of
            // 100, it cannot change the verdict.
            bound = m.text[j] == ',' ? 0 : std::min(1000000LL, bound * 10 + (m.text[j] - '0'));
            largest = std::max(largest, bound);
        }
    }
    const bool bigCount = largest > 100;
    // The limits are checked before RE2 sees the pattern, so the cost of compiling one that breaks
    // them is never paid.
    if (m.text.size() > kMaxPattern || deepest > 32)
        a.Fail("the pattern is too long or nested too deep (at most 1000 characters and 32 groups deep)");
    // With two repeats of at most 100 each, nesting one in the other, as in (a{100}){100}, makes
    // at most 10,000 copies. A third repeat is refused even if its count is small.
    if (bigCount || counted > 2) a.Fail("the pattern counts too much: at most two counted repeats {n,m}, each at most 100");
    re2::RE2::Options options;
    // RE2 would otherwise write a bad pattern to its own log; here the error goes into the failure
    // message instead.
    options.set_log_errors(false);
    options.set_max_mem(kPatternMemory);
    auto pattern = std::make_shared<const re2::RE2>(m.text, options);
    // RE2 reports a bad pattern through ok() instead of throwing, so it must be asked before the
    // pattern is kept. This also catches a pattern that needs more than the memory set above.
    if (!pattern->ok()) a.Fail("the pattern " + Quoted(m.text) + " does not read: " + pattern->error());
    m.pattern = std::move(pattern);
    return m;
}

// Consumes a token only if it is one of the three words. Otherwise the token stays for
// ReadLineMatch, which is why the level has to be read first, and nullopt stands for any level.
std::optional<LogLevel> ReadLevel(Args& a) {
    if (a.Accept("debug")) return LogLevel::Debug;
    if (a.Accept("warning")) return LogLevel::Warning;
    if (a.Accept("error")) return LogLevel::Error;
    return std::nullopt;
}

// Log lines that match, at a level or at any.
int CountLines(Runtime& rt, const std::optional<LogLevel>& level, const LineMatch& match) {
    int n = 0;
    // The level is tested first, so the text match is skipped for lines of another level.
    for (const auto& l : rt.logLines()) n += (!level || l.level == *level) && match.Matches(l.text) ? 1 : 0;
    return n;
}

std::string RecentLines(Runtime& rt) {
    const auto& lines = rt.logLines();
    if (lines.empty()) return "the log is empty";
    std::string out = "the last lines:";
    // The size is unsigned, so subtracting 3 from a shorter log would wrap around; hence the test.
    // With 5 lines the loop starts at index 2, with 2 lines at 0.
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        out += std::string("\n") + LogLevelName(lines[i].level) + ": " + lines[i].text;
    return out;
}

// An event as a script names it: its name and some of its parameters (KEY=VALUE, the value a
// text, a LOW..HIGH range or a $NAME).
struct EventMatch {
    std::string name;
    // Kept in the order written, and a name may occur twice. Each entry is tested on its own, so
    // both must hold.
    std::vector<std::pair<std::string, Expected>> parameters;

    bool Matches(const AnalyticsEvent& e) const {
        if (e.name != name) return false;
        for (const auto& [key, want] : parameters) {
            auto it = e.parameters.find(key);
            // A parameter that the event lacks is a mismatch, while further parameters of the
            // event are ignored. With no parameters asked for, the name alone decides.
            if (it == e.parameters.end() || !want.Matches(Value(it->second))) return false;
        }
        return true;
    }
    std::string Written() const {
        std::string out = Quoted(name);
        for (const auto& [key, want] : parameters) out += " " + key + "=" + want.text;
        return out;
    }
};

EventMatch ReadEventMatch(Args& a) {
    EventMatch m;
    m.name = a.Text("NAME");
    // Stops in front of the word count and leaves it for ReadCount, so ReadCount has to be called
    // after this function.
    while (!a.Empty() && !a.PeekWord("count")) {
        const Token t = a.Next("PARAM=VALUE");
        const std::size_t eq = t.text.find('=');
        // The split is at the first =, so a=b=c gives the name a and the value b=c. An empty name
        // is refused, but an empty value is allowed: `a=` asks for an empty text.
        if (eq == std::string::npos || eq == 0) a.Fail("expected PARAM=VALUE or count N, got " + Quoted(t.text));
        Expected want;
        const std::string value = t.text.substr(eq + 1);
        // The quoted form is the default for messages. The $NAME and range branches below replace
        // it with the bare spelling, so a message shows which kind of comparison was meant.
        want.text = Quoted(value);
        want.numberFromText = true;
        // Quoting the token turns off both the $NAME and the range reading, which leaves the value
        // as literal text.
        if (!t.quoted && !value.empty() && value[0] == '$') {
            try {
                want.var = ParseVarRef(value);
            } catch (const ParseError& e) {
                a.Fail(e.what());
            }
            want.text = value;
        } else if (!t.quoted && ParseRange(value, want.low, want.high)) {
            if (want.low > want.high) a.Fail("the range " + value + " is empty: LOW is above HIGH");
            want.isRange = true;
            want.text = value;
        } else {
            want.value = Value(value);
        }
        m.parameters.emplace_back(t.text.substr(0, eq), want);
    }
    return m;
}

int CountEvents(Runtime& rt, const EventMatch& m) {
    int n = 0;
    for (const auto& e : rt.Events()) n += m.Matches(e) ? 1 : 0;
    return n;
}

// The parameters of the events of that name, for a message.
std::string EventsNamed(Runtime& rt, const std::string& name) {
    std::string out;
    int shown = 0, all = 0;
    for (const auto& e : rt.Events()) {
        if (e.name != name) continue;
        ++all;
        // Only the first three are written out, but the loop runs on so that `all` is the true
        // total. Five events give "5 event(s)", three parameter lists and then "...".
        if (++shown > 3) continue;
        std::string params;
        for (const auto& [k, v] : e.parameters) params += (params.empty() ? "" : " ") + k + "=" + Quoted(v);
        // An event without parameters still adds words, so `out` is empty only before the first
        // entry and the separators stay right.
        out += (out.empty() ? "" : "; ") + (params.empty() ? std::string("no parameters") : params);
    }
    if (all == 0) return "no event " + Quoted(name);
    return std::to_string(all) + " event(s) " + Quoted(name) + " with " + out + (all > 3 ? "; ..." : "");
}

// count N: a number, a LOW..HIGH range or a $NAME.
std::optional<Expected> ReadCount(Args& a) {
    // Without the word nothing is consumed, and callers take nullopt as "at least one".
    if (!a.Accept("count")) return std::nullopt;
    Expected e = a.ExpectedValue("N");
    // Only a literal can be judged now, so -1 and 2.5 are refused here. A $NAME has no value until
    // the check runs. 0 is allowed and asks for no match at all.
    if (!e.var && !e.isRange && !(e.value.IsInt() && e.value.AsInt() >= 0))
        a.Fail("expected a count (a whole number, a LOW..HIGH range or a $NAME), got " + e.text);
    return e;
}

// Checks a count against count N; false with the outcome when it does not match.
bool CountMatches(const Expected& want, int n, Outcome& out, const std::string& what) {
    Expected now;
    std::string error;
    // Now yields the expectation with a $NAME replaced by its current value. It fills a separate
    // copy, so a condition checked repeatedly sees the variable afresh each time. If that fails,
    // the outcome is an error and not a mismatch.
    if (!want.Now(now, error)) {
        out = Outcome::Fail(error);
        return false;
    }
    if (now.Matches(Value(n))) return true;
    // The message takes its text from `now`, not from `want`, so it shows what the count was
    // really compared with.
    out = Outcome::Mismatch(now.text + " " + what, std::to_string(n));
    return false;
}

// Widens the stored types to the 64-bit integer and double that Value is given here. A float keeps
// its rounding: a stored 0.1f becomes about 0.1000000015. An alternative added to StoredValue
// needs a branch here, since the last line throws for anything but a string.
Value StoredAsValue(const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return Value(static_cast<std::int64_t>(*i));
    if (const auto* f = std::get_if<float>(&v)) return Value(static_cast<double>(*f));
    return Value(std::get<std::string>(v));
}

// Registers the conditions at static initialization. Each parser reads its arguments once and
// returns a closure over copies of them. Addresses are resolved inside the closure, so every
// check, including repeated ones under `wait-until`, sees the present state.
const bool registered = [] {
    RegisterExpect("text", "expect text ADDRESS \"TEXT\"", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Expected want = ReadExpectedText(a);
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            // An address that leads to a string value is compared directly. Anything else gives an
            // empty Value here and goes on to the search for a Text component.
            const Value v = p.kind == Place::Kind::Value ? p.Read() : Value();
            if (v.IsString()) return want.Check(v);
            // The cast is sound because ComponentOf was asked for the Text type; null means that
            // none was found, and `error` was filled in.
            const auto* t = static_cast<const Text*>(p.ComponentOf(Registry::Of<Text>(), error));
            if (t == nullptr) return Outcome::Fail(error);
            return want.Check(Value(t->text));
        };
    });
    RegisterExpect("active", "expect active ADDRESS true|false", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool want = a.Bool("true|false");
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!Target(rt, addr, p, error)) return Outcome::Fail(error);
            // Target has already followed references, so a Value left here is a plain one, such as
            // a number.
            if (p.kind == Place::Kind::Value) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ", not an object");
            return CheckBool(want, p.object->activeInTree());
        };
    });
    RegisterExpect("enabled", "expect enabled ADDRESS true|false", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool want = a.Bool("true|false");
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!Target(rt, addr, p, error)) return Outcome::Fail(error);
            // A component that was addressed directly, or reached through a reference, answers for
            // itself. For a bare object the Canvas on it is meant, as the lines below show.
            if (p.kind == Place::Kind::Component) return CheckBool(want, p.component->enabled());
            if (p.kind == Place::Kind::Value) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ", not a component");
            const Component* c = p.ComponentOf(Registry::Of<Canvas>(), error);
            if (c == nullptr) return Outcome::Fail(error);
            return CheckBool(want, c->enabled());
        };
    });
    RegisterExpect("interactable", "expect interactable ADDRESS true|false", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool want = a.Bool("true|false");
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!Target(rt, addr, p, error)) return Outcome::Fail(error);
            if (p.kind == Place::Kind::Value) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ", not a widget");
            // A button, or any widget with an interactable flag (a slider).
            std::vector<Component*> candidates;
            // The order of candidates decides which flag is read: the addressed component, then a
            // Button, then the rest in the object's own order. A component may be listed twice,
            // which does no harm, as the loop returns at the first hit.
            if (p.kind == Place::Kind::Component) candidates.push_back(p.component);
            if (auto* b = p.object->ComponentOn<Button>()) candidates.push_back(b);
            for (const auto& c : p.object->components()) candidates.push_back(c.get());
            for (Component* c : candidates)
                if (const FieldInfo* f = c->typeInfo().FindField("interactable")) {
                    const Value v = f->get(c);
                    // A field of that name that is not a bool is passed over and the search goes
                    // on.
                    if (v.IsBool()) return CheckBool(want, v.AsBool());
                }
            // Reached when no candidate has the flag. The component names are listed so that a
            // wrong address is easy to spot.
            return Outcome::Fail("no Button on " + p.object->Path() + " (components: " + ComponentNames(*p.object) + ")");
        };
    });
    RegisterExpect("value", "expect value ADDRESS VALUE", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Token& next = a.Peek();
        // The next token is only peeked at, because its first characters decide which reader must
        // consume it. A quoted "/Menu" stays a text to compare with and is not taken as an
        // address.
        const bool byAddress = !next.quoted && !next.text.empty() &&
                               (next.text[0] == '/' || next.text[0] == '@' || next.text.find(":/") != std::string::npos);
        Address other;
        Expected want;
        if (byAddress)
            other = a.Addr("VALUE");
        else
            want = a.ExpectedValue("VALUE");
        return [addr, byAddress, other, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            Value got = p.Read();
            if (byAddress) {
                Place q;
                if (!rt.Resolve(other, q, error)) return Outcome::Fail(error);
                const SceneObject* mine = p.ObjectOf();
                const SceneObject* theirs = q.ObjectOf();
                // Identity is compared, not content: two different objects with equal state do not
                // match. The null test keeps two addresses that both lead to no object from
                // passing as equal.
                if (mine != nullptr && mine == theirs) return Outcome::Pass();
                return Outcome::Mismatch(other.text, Describe(got));
            }
            // Enums with names compare by name when a name is expected.
            if (p.type != nullptr && p.type->kind == TypeDesc::Kind::Enum && want.value.IsString() && got.IsInt() &&
                got.AsInt() >= 0 && static_cast<std::size_t>(got.AsInt()) < p.type->enumNames.size())
                got = Value(p.type->enumNames[static_cast<std::size_t>(got.AsInt())]);
            return want.Check(got);
        };
    });
    RegisterExpect("pref", "expect pref KEY VALUE|absent", [](Args& a) -> Condition {
        const std::string key = a.Text("KEY");
        // The bare word is a keyword here and asks that the key does not exist, which is different
        // from a key holding an empty text.
        const bool absent = a.PeekWord("absent");
        Expected want;
        if (absent)
            a.Next("absent");
        else
            want = a.ExpectedValue("VALUE");
        return [key, absent, want](Runtime& rt) {
            const auto stored = rt.session().store().Get(key);
            // Absence is settled in these two lines, before `stored` is dereferenced below.
            if (absent) return stored ? Outcome::Mismatch("absent", Describe(StoredAsValue(*stored))) : Outcome::Pass();
            if (!stored) return Outcome::Mismatch(want.text, "absent");
            const Value got = StoredAsValue(*stored);
            // A stored text compared with a bare number: as written.
            if (got.IsString() && !want.isRange && !want.value.IsString())
                return got.AsString() == want.text ? Outcome::Pass() : Outcome::Mismatch(want.text, Describe(got));
            return want.Check(got);
        };
    });
    RegisterExpect("log", "expect log [debug|warning|error] \"TEXT\"|~REGEX [count N]", [](Args& a) -> Condition {
        const std::optional<LogLevel> level = ReadLevel(a);
        const LineMatch match = ReadLineMatch(a);
        const std::optional<Expected> count = ReadCount(a);
        return [level, match, count](Runtime& rt) {
            const int n = CountLines(rt, level, match);
            const std::string what = std::string(level ? LogLevelName(*level) : "log") + " line " + match.Written();
            // A count replaces the default rule, so `count 0` passes only if no line matches,
            // whereas leaving it out needs at least one.
            if (count) {
                Outcome o;
                return CountMatches(*count, n, o, what) ? Outcome::Pass() : o;
            }
            if (n > 0) return Outcome::Pass();
            // The newest log lines are added because a near miss in wording is then visible in the
            // failure itself.
            return Outcome::Mismatch("a " + what, "none; " + RecentLines(rt));
        };
    });
    RegisterExpect("no-log", "expect no-log [debug|warning|error] \"TEXT\"|~REGEX", [](Args& a) -> Condition {
        const std::optional<LogLevel> level = ReadLevel(a);
        const LineMatch match = ReadLineMatch(a);
        return [level, match](Runtime& rt) {
            const int n = CountLines(rt, level, match);
            // The level name is wrapped in a std::string so that both branches of the conditional
            // have one type and the space can be appended.
            const std::string what = std::string(level ? std::string(LogLevelName(*level)) + " " : "") + "line " + match.Written();
            // The mismatch reports how many lines matched, counted over the whole of the present
            // log.
            return n == 0 ? Outcome::Pass() : Outcome::Mismatch("no " + what, std::to_string(n));
        };
    });
    RegisterExpect("event", "expect event NAME [PARAM=VALUE ...] [count N]", [](Args& a) -> Condition {
        const EventMatch match = ReadEventMatch(a);
        const std::optional<Expected> count = ReadCount(a);
        return [match, count](Runtime& rt) {
            const int n = CountEvents(rt, match);
            // As for `log`, a count overrides the rule of at least one match.
            if (count) {
                Outcome o;
                return CountMatches(*count, n, o, "event(s) " + match.Written()) ? Outcome::Pass() : o;
            }
            if (n > 0) return Outcome::Pass();
            // If parameters were asked for, events of that name may exist with other values, so
            // those are listed. With the name alone, zero matches already means there are none.
            return Outcome::Mismatch("an event " + match.Written(), match.parameters.empty() ? "none" : EventsNamed(rt, match.name));
        };
    });
    RegisterExpect("no-event", "expect no-event NAME [PARAM=VALUE ...]", [](Args& a) -> Condition {
        const EventMatch match = ReadEventMatch(a);
        // The parameters narrow what is forbidden: an event of this name with other values does
        // not fail the check.
        return [match](Runtime& rt) {
            const int n = CountEvents(rt, match);
            return n == 0 ? Outcome::Pass() : Outcome::Mismatch("no event " + match.Written(), std::to_string(n));
        };
    });
    RegisterExpect("quit", "expect quit [true|false]", [](Args& a) -> Condition {
        const bool want = a.Empty() ? true : a.Bool("true|false");
        return [want](Runtime& rt) {
            // The game quits through the engine, or asks the device to end the app after the frame.
            const bool byScript = rt.session().Service<ScriptQuit>().byScript;
            // A quit made by the script itself does not count as the game asking. While `byScript`
            // is set, `asked` is false even if the engine has quit, so `expect quit false` passes
            // then.
            const bool asked = (rt.session().HasQuit() || rt.engine().device().quitRequested) && !byScript;
            if (asked == want) return Outcome::Pass();
            return Outcome::Mismatch(want ? "the app asked to quit" : "no quit asked",
                                     asked      ? "the app asked to quit"
                                     : byScript ? "no quit asked (the script's app quit ended the app)"
                                                : "no quit asked");
        };
    });
    RegisterExpect("flushed", "expect flushed KEY", [](Args& a) -> Condition {
        const std::string key = a.Text("KEY");
        return [key](Runtime& rt) {
            // The write and flush records belong to StoreWatch, so a session with another kind of
            // store gets a failure that says so instead of a wrong verdict.
            auto* watch = dynamic_cast<const StoreWatch*>(&rt.session().store());
            if (watch == nullptr) return Outcome::Fail("this session's store keeps no record of its flushes");
            // Both numbers are positions in one sequence, with 0 for "not yet". A write at 7 and a
            // flush at 9 pass; a write at 7 and a flush at 5 fail, because the flush came before
            // the newest write.
            const std::uint64_t written = watch->LastWrite(key), flushed = watch->LastFlush();
            // Tested first: with nothing written and nothing flushed both are 0, and the
            // comparison below would let that pass.
            if (written == 0) return Outcome::Mismatch(Quoted(key) + " written and flushed", "not written since the last log clear");
            if (flushed < written)
                return Outcome::Mismatch(Quoted(key) + " written and flushed",
                                         flushed == 0 ? "written, but the store was not flushed since the last log clear"
                                                      : "written after the store's last flush");
            return Outcome::Pass();
        };
    });
    RegisterExpect("scene", "expect scene NAME|INDEX", [](Args& a) -> Condition {
        const SceneRef r = ReadScene(a);
        return [r](Runtime& rt) {
            const Scene* s = rt.engine().ActiveScene();
            // The null test comes first and guards both comparisons. Only the active scene counts
            // here; `loaded` asks about the others.
            const bool ok = s != nullptr && (r.byIndex ? s->buildIndex() == r.index : s->name() == r.name);
            return ok ? Outcome::Pass()
                      : Outcome::Mismatch(r.byIndex ? "the scene of index " + std::to_string(r.index) : Quoted(r.name), SceneText(s));
        };
    });
    RegisterExpect("loaded", "expect loaded NAME|INDEX true|false", [](Args& a) -> Condition {
        const SceneRef r = ReadScene(a);
        const bool want = a.Bool("true|false");
        return [r, want](Runtime& rt) {
            Engine& e = rt.engine();
            const Scene* s = r.byIndex ? e.FindLoadedScene(r.index) : e.FindLoadedScene(r.name);
            // The persistent scene is treated as not loaded even when it is found by name or
            // index, so `expect loaded` speaks only of the other scenes.
            return CheckBool(want, s != nullptr && s != &e.PersistentScene());
        };
    });
    RegisterExpect("timescale", "expect timescale X", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("X");
        return [want](Runtime& rt) { return want.Check(Value(static_cast<double>(rt.engine().time().gameTimeScale))); };
    });
    RegisterExpect("listener-volume", "expect listener-volume X", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("X");
        // The volume is read through a static member, so the Runtime is not needed and its
        // parameter stays unnamed.
        return [want](Runtime&) { return want.Check(Value(static_cast<double>(SoundListener::volume()))); };
    });
    RegisterExpect("quality", "expect quality N", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("N");
        return [want](Runtime& rt) { return want.Check(Value(rt.engine().device().qualityLevel)); };
    });
    RegisterExpect("url", "expect url \"TEXT\"", [](Args& a) -> Condition {
        const std::string text = a.Text("TEXT");
        return [text](Runtime& rt) {
            const auto& urls = rt.engine().device().openedUrls;
            // The list has to be tested before back(), which is undefined on an empty vector. Only
            // the URL opened last is compared, and it has to match exactly.
            if (urls.empty()) return Outcome::Mismatch(Quoted(text), "no URL opened");
            return urls.back() == text ? Outcome::Pass() : Outcome::Mismatch(Quoted(text), Quoted(urls.back()));
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
