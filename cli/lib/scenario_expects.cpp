// The runner's own `expect` conditions (also usable after `wait-until`).
#include "cli/lib/scenario_internal.h"
#include "engine/audio.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq::scenario {

namespace {

std::string Quoted(const std::string& s) { return Value(s).ToText(); }
const char* BoolText(bool b) { return b ? "true" : "false"; }

Outcome CheckBool(bool want, bool got) {
    return want == got ? Outcome::Pass() : Outcome::Mismatch(BoolText(want), BoolText(got));
}

// A text to compare with, or a LOW..HIGH range that reads the text as a number.
Expected ReadExpectedText(Args& a) {
    Expected e;
    const Token t = a.Next("TEXT");
    if (ParseRange(t.text, e.low, e.high)) {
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
    if (p.kind != Place::Kind::Value) return true;
    const Value v = p.Read();
    if (!v.IsObject()) return true;
    if (v.AsObject() == nullptr) {
        error = a.text + " is an empty reference";
        return false;
    }
    Place t;
    if (auto* c = dynamic_cast<Component*>(v.AsObject())) {
        t.kind = Place::Kind::Component;
        t.component = c;
        t.object = &c->gameObject();
    } else {
        t.kind = Place::Kind::Object;
        t.object = dynamic_cast<GameObject*>(v.AsObject());
    }
    p = t;
    return true;
}

struct SceneRef {
    bool byIndex = false;
    int index = -1;
    std::string name;
};

SceneRef ReadScene(Args& a) {
    const Token t = a.Next("SCENE");
    SceneRef r;
    int index = 0;
    if (!t.quoted && ParseIndex(t.text, index)) {
        r.byIndex = true;
        r.index = index;
    } else {
        r.name = t.text;
    }
    return r;
}

std::string SceneText(const Scene* s) {
    return s == nullptr ? "no scene" : Quoted(s->name()) + " (index " + std::to_string(s->buildIndex()) + ")";
}

// Log lines equal to text, at a level or at any.
int CountLines(Runtime& rt, const std::optional<LogLevel>& level, const std::string& text) {
    int n = 0;
    for (const auto& l : rt.logLines()) n += l.text == text && (!level || l.level == *level) ? 1 : 0;
    return n;
}

std::string RecentLines(Runtime& rt) {
    const auto& lines = rt.logLines();
    if (lines.empty()) return "the log is empty";
    std::string out = "the last lines:";
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        out += std::string("\n") + LogLevelName(lines[i].level) + ": " + lines[i].text;
    return out;
}

int CountEvents(Runtime& rt, const std::string& name) {
    int n = 0;
    for (const auto& e : rt.Events()) n += e.name == name ? 1 : 0;
    return n;
}

std::optional<int> ReadCount(Args& a) {
    if (!a.Accept("count")) return std::nullopt;
    return static_cast<int>(a.Int("N", 0, 1 << 30));
}

Value StoredAsValue(const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return Value(static_cast<std::int64_t>(*i));
    if (const auto* f = std::get_if<float>(&v)) return Value(static_cast<double>(*f));
    return Value(std::get<std::string>(v));
}

const bool registered = [] {
    RegisterExpect("text", "expect text ADDRESS \"TEXT\"", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Expected want = ReadExpectedText(a);
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            const Value v = p.kind == Place::Kind::Value ? p.Read() : Value();
            if (v.IsString()) return want.Check(v);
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
            if (p.kind == Place::Kind::Value) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ", not an object");
            return CheckBool(want, p.object->activeInHierarchy());
        };
    });
    RegisterExpect("enabled", "expect enabled ADDRESS true|false", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool want = a.Bool("true|false");
        return [addr, want](Runtime& rt) {
            Place p;
            std::string error;
            if (!Target(rt, addr, p, error)) return Outcome::Fail(error);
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
            if (p.kind == Place::Kind::Component) candidates.push_back(p.component);
            if (auto* b = p.object->GetComponent<Button>()) candidates.push_back(b);
            for (const auto& c : p.object->components()) candidates.push_back(c.get());
            for (Component* c : candidates)
                if (const FieldInfo* f = c->typeInfo().FindField("interactable")) {
                    const Value v = f->get(c);
                    if (v.IsBool()) return CheckBool(want, v.AsBool());
                }
            return Outcome::Fail("no Button on " + p.object->Path() + " (components: " + ComponentNames(*p.object) + ")");
        };
    });
    RegisterExpect("value", "expect value ADDRESS VALUE", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Token& next = a.Peek();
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
                const GameObject* mine = p.ObjectOf();
                const GameObject* theirs = q.ObjectOf();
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
        const bool absent = a.PeekWord("absent");
        Expected want;
        if (absent)
            a.Next("absent");
        else
            want = a.ExpectedValue("VALUE");
        return [key, absent, want](Runtime& rt) {
            const auto stored = rt.session().store().Get(key);
            if (absent) return stored ? Outcome::Mismatch("absent", Describe(StoredAsValue(*stored))) : Outcome::Pass();
            if (!stored) return Outcome::Mismatch(want.text, "absent");
            const Value got = StoredAsValue(*stored);
            // A stored text compared with a bare number: as written.
            if (got.IsString() && !want.isRange && !want.value.IsString())
                return got.AsString() == want.text ? Outcome::Pass() : Outcome::Mismatch(want.text, Describe(got));
            return want.Check(got);
        };
    });
    RegisterExpect("log", "expect log [debug|warning|error] \"TEXT\" [count N]", [](Args& a) -> Condition {
        std::optional<LogLevel> level;
        if (a.Accept("debug")) level = LogLevel::Debug;
        else if (a.Accept("warning")) level = LogLevel::Warning;
        else if (a.Accept("error")) level = LogLevel::Error;
        const std::string text = a.Text("TEXT");
        const std::optional<int> count = ReadCount(a);
        return [level, text, count](Runtime& rt) {
            const int n = CountLines(rt, level, text);
            const std::string what = std::string(level ? LogLevelName(*level) : "log") + " line " + Quoted(text);
            if (count) {
                if (n == *count) return Outcome::Pass();
                return Outcome::Mismatch(std::to_string(*count) + " " + what, std::to_string(n));
            }
            if (n > 0) return Outcome::Pass();
            return Outcome::Mismatch("a " + what, "none; " + RecentLines(rt));
        };
    });
    RegisterExpect("no-log", "expect no-log \"TEXT\"", [](Args& a) -> Condition {
        const std::string text = a.Text("TEXT");
        return [text](Runtime& rt) {
            const int n = CountLines(rt, std::nullopt, text);
            return n == 0 ? Outcome::Pass() : Outcome::Mismatch("no line " + Quoted(text), std::to_string(n));
        };
    });
    RegisterExpect("event", "expect event NAME [count N]", [](Args& a) -> Condition {
        const std::string name = a.Text("NAME");
        const std::optional<int> count = ReadCount(a);
        return [name, count](Runtime& rt) {
            const int n = CountEvents(rt, name);
            if (count) return n == *count ? Outcome::Pass() : Outcome::Mismatch(std::to_string(*count) + " event(s) " + Quoted(name), std::to_string(n));
            return n > 0 ? Outcome::Pass() : Outcome::Mismatch("an event " + Quoted(name), "none");
        };
    });
    RegisterExpect("no-event", "expect no-event NAME", [](Args& a) -> Condition {
        const std::string name = a.Text("NAME");
        return [name](Runtime& rt) {
            const int n = CountEvents(rt, name);
            return n == 0 ? Outcome::Pass() : Outcome::Mismatch("no event " + Quoted(name), std::to_string(n));
        };
    });
    RegisterExpect("scene", "expect scene NAME|INDEX", [](Args& a) -> Condition {
        const SceneRef r = ReadScene(a);
        return [r](Runtime& rt) {
            const Scene* s = rt.engine().ActiveScene();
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
            return CheckBool(want, s != nullptr && s != &e.PersistentScene());
        };
    });
    RegisterExpect("timescale", "expect timescale X", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("X");
        return [want](Runtime& rt) { return want.Check(Value(static_cast<double>(rt.engine().time().timeScale))); };
    });
    RegisterExpect("listener-volume", "expect listener-volume X", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("X");
        return [want](Runtime&) { return want.Check(Value(static_cast<double>(AudioListener::volume()))); };
    });
    RegisterExpect("quality", "expect quality N", [](Args& a) -> Condition {
        const Expected want = a.ExpectedValue("N");
        return [want](Runtime& rt) { return want.Check(Value(rt.engine().device().qualityLevel)); };
    });
    RegisterExpect("url", "expect url \"TEXT\"", [](Args& a) -> Condition {
        const std::string text = a.Text("TEXT");
        return [text](Runtime& rt) {
            const auto& urls = rt.engine().device().openedUrls;
            if (urls.empty()) return Outcome::Mismatch(Quoted(text), "no URL opened");
            return urls.back() == text ? Outcome::Pass() : Outcome::Mismatch(Quoted(text), Quoted(urls.back()));
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
