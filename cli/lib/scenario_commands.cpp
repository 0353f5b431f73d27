// The runner's own commands: setting up the device and the save, running the app, acting as the
// player does, and looking at the object tree. The `expect` conditions are in scenario_expects.cpp.
#include <cmath>
#include <filesystem>
#include <ostream>

#include "cli/lib/scenario_internal.h"
#include "cli/lib/store_watch.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq::scenario {

namespace {

// The longest a script may wait (a day of game time) or move the clock (ten years, either way), so
// that no script can run for ever while days and weeks stay easy to play through.
constexpr double kMaxWait = 86400;
// Comes to 315,576,000 seconds, counting a year as 365.25 days.
constexpr double kMaxClockAdvance = 10 * 365.25 * 86400;

// Puts text into messages in the form Value gives a string, so quoted names look like the values
// that Describe and the scripts show.
std::string Quoted(const std::string& s) { return Value(s).ToText(); }

// A scene named by build index or by name.
struct SceneRef {
    // Tells which of the next two fields holds the reference: index when true, name when false.
    // The other one keeps its default.
    bool byIndex = false;
    int index = -1;
    std::string name;
    // The word as the script wrote it, kept for messages whichever way the scene was named.
    std::string text;
};

// Reads one token. An unquoted 3 means build index 3, while "3" in quotes means a scene with that
// name, so quoting is the way to reach a scene whose name is a number. A negative number such as
// -1 is taken as a name.
SceneRef ReadScene(Args& a) {
    SceneRef r;
    const Token t = a.Next("SCENE");
    r.text = t.text;
    int index = 0;
    if (!t.quoted && ParseIndex(t.text, index) && index >= 0) {
        r.byIndex = true;
        r.index = index;
    } else {
        r.name = t.text;
    }
    return r;
}

// Both the index and the name go through here, so the checks before and after a request look the
// scene up in the same way. Null means that it is not loaded.
Scene* FindLoaded(Engine& e, const SceneRef& r) { return r.byIndex ? e.FindLoadedScene(r.index) : e.FindLoadedScene(r.name); }

// Lists the scenes as "0 Menu, 1 Level" for failure messages, so the script's writer sees both
// ways of naming them. An empty list is reported as a missing boot.
std::string RegisteredNames(Engine& e) {
    std::string out;
    for (const auto& s : e.RegisteredScenes()) out += (out.empty() ? "" : ", ") + std::to_string(s.buildIndex) + " " + s.name;
    return out.empty() ? "none: boot first" : out;
}

std::string LoadedNames(Engine& e) {
    std::string out;
    // The persistent scene is left out, so with nothing else loaded the answer is "none".
    for (Scene* s : e.LoadedScenes())
        if (s != &e.PersistentScene()) out += (out.empty() ? "" : ", ") + s->name();
    return out.empty() ? "none" : out;
}

// A guard for steps that need a running app. Callers return its outcome at once when it is not ok,
// before they touch the object tree or ask for scenes.
Outcome NotQuit(Runtime& rt) {
    if (rt.session().HasQuit()) return Outcome::Fail("the app has quit: boot starts it again");
    return Outcome::Pass();
}

// The last error the log received since `from`, for a failure that the engine only logged.
std::string LoggedErrorSince(Runtime& rt, std::size_t from) {
    const auto& lines = rt.logLines();
    for (std::size_t i = lines.size(); i-- > from && i < lines.size();)
        if (lines[i].level == LogLevel::Error) return lines[i].text;
    return "";
}

// Builds the step for `load`, `load-additive` and `unload`. The scene is read from the arguments
// here; whether it exists or is loaded is checked when the step runs, because that depends on what
// earlier steps did.
Step SceneRequest(Args& a, const char* kind) {
    const SceneRef r = ReadScene(a);
    const std::string k = kind;
    return [r, k](Runtime& rt) {
        if (Outcome o = NotQuit(rt); !o.ok) return o;
        Engine& e = rt.engine();
        if (k == "unload") {
            if (FindLoaded(e, r) == nullptr)
                return Outcome::Fail("scene " + r.text + " is not loaded (loaded: " + LoadedNames(e) + ")");
            // The conditional is used as a statement, to pick between the overload for an index
            // and the one for a name.
            r.byIndex ? e.UnloadScene(r.index) : e.UnloadScene(r.name);
        } else {
            // Checked before the request, so that a misspelt scene fails with the list of valid
            // ones and without running a frame.
            bool known = false;
            for (const auto& s : e.RegisteredScenes()) known |= r.byIndex ? s.buildIndex == r.index : s.name == r.name;
            if (!known) return Outcome::Fail("no scene " + r.text + " in the content (scenes: " + RegisteredNames(e) + ")");
            if (k == "load") {
                r.byIndex ? e.LoadScene(r.index) : e.LoadScene(r.name);
            } else {
                r.byIndex ? e.LoadSceneAlongside(r.index) : e.LoadSceneAlongside(r.name);
            }
        }
        // The engine carries out scene requests at the end of a frame.
        const std::size_t mark = rt.logLines().size();
        // The request is carried out within this step, so the next command already sees its
        // result. It costs one frame of game time. The log mark is taken before the frame, so an
        // older error is not blamed for this failure.
        rt.session().Frame();
        const bool loaded = FindLoaded(e, r) != nullptr;
        // Success is judged by the state of the scene after the frame, as the requests above give
        // back no result that is used here. An unload must leave it absent, the other two must
        // leave it present.
        if (k == "unload" ? loaded : !loaded) {
            const std::string why = LoggedErrorSince(rt, mark);
            return Outcome::Fail("scene " + r.text + (k == "unload" ? " did not unload" : " did not load") +
                                 (why.empty() ? "" : ": " + why));
        }
        return Outcome::Pass();
    };
}

// Resolves an address to an object, for the commands that act on objects.
bool ObjectAt(Runtime& rt, const Address& a, SceneObject*& out, std::string& error) {
    // On success `out` is not null. On failure `error` holds the message for the step and `out`
    // must not be used, so callers test the result first.
    Place p;
    if (!rt.Resolve(a, p, error)) return false;
    out = p.ObjectOf();
    if (out == nullptr) {
        error = a.text + " is " + Describe(p.Read()) + ", not an object";
        return false;
    }
    return true;
}

// Why a player could not touch the object: it or a parent is inactive.
std::string InactiveReason(const SceneObject& g) {
    // Goes from the object outwards and names the nearest one whose own flag is off. For A/B/C
    // with A and B both switched off, the message for C names B.
    for (const SceneObject* o = &g; o != nullptr; o = o->parent())
        if (!o->activeOwn()) return o == &g ? g.Path() + " is inactive" : g.Path() + " is inside the inactive " + o->Path();
    return g.Path() + " is inactive";
}

// Looks at the object's own components and not at its parents or children, so a script must
// address the object that carries the handler itself.
bool HasPointerHandler(const SceneObject& g) {
    for (const auto& c : g.components())
        if (dynamic_cast<PointerHandler*>(c.get()) != nullptr) return true;
    return false;
}

// Builds the step for `drag`, `pointer-down` and `pointer-up`. The event goes straight to the
// addressed object, without a search for what lies under a screen position, so the step itself
// checks that the object is active and has a handler.
Step PointerStep(Args& a, const char* kind) {
    const Address addr = a.Addr("ADDRESS");
    double dx = 0, dy = 0;
    const std::string k = kind;
    if (k == "drag") {
        // The offsets belong to `drag` alone. Reading them for the other two kinds would ask for
        // arguments that their usage does not have.
        dx = a.Number("DX");
        dy = a.Number("DY");
    }
    return [addr, dx, dy, k](Runtime& rt) {
        if (Outcome o = NotQuit(rt); !o.ok) return o;
        SceneObject* g = nullptr;
        std::string error;
        if (!ObjectAt(rt, addr, g, error)) return Outcome::Fail(error);
        if (!g->activeInTree()) return Outcome::Fail(InactiveReason(*g));
        if (!HasPointerHandler(*g))
            return Outcome::Fail("no component of " + g->Path() + " takes pointer events (components: " + ComponentNames(*g) + ")");
        // Press and release send a default event, while a drag passes its offset to SendDrag
        // instead.
        PointerEvent e;
        if (k == "drag")
            SendDrag(*g, Vec2(static_cast<float>(dx), static_cast<float>(dy)));
        else if (k == "pointer-down")
            SendPointerDown(*g, e);
        else
            SendPointerUp(*g, e);
        return Outcome::Pass();
    };
}

// Reads the arguments of `call` and `set` at run time.
bool Values(Runtime& rt, const std::vector<Args::ValueArg>& in, ValueList& out, std::string& error) {
    // Stops at the first argument that gives no value, with the reason in `error`. The values
    // before it stay in `out`, so a caller must drop the list on failure.
    for (const auto& a : in) {
        Value v;
        if (!rt.ValueOf(a, v, error)) return false;
        out.push_back(std::move(v));
    }
    return true;
}

std::string OperationNames(const TypeInfo& t) {
    std::string out;
    for (const OperationInfo* o : t.AllOperations()) out += (out.empty() ? "" : ", ") + o->name;
    return out.empty() ? "none" : out;
}

// Finds the operation in three steps: resolve the address, choose the thing to call and the type
// that describes it, then read the arguments and invoke. An address may lead to an object, a
// component, a field that refers to either, or a record or asset with operations of its own.
Outcome Call(Runtime& rt, const Address& addr, const std::string& op, const std::vector<Args::ValueArg>& args) {
    Place p;
    std::string error;
    if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
    // `target` is untyped, so it must point to an instance of the type in which `info` was found.
    // The branches below set the two as a pair, and a change to one needs the same change to the
    // other.
    void* target = nullptr;
    const OperationInfo* info = nullptr;
    // Collects the operations that do exist, for the message when the name does not match.
    std::string known;
    SceneObject* g = p.kind == Place::Kind::Object ? p.object : nullptr;
    Component* c = p.kind == Place::Kind::Component ? p.component : nullptr;
    if (p.kind == Place::Kind::Value) {
        const Value v = p.Read();
        if (v.IsObject() && v.AsObject() != nullptr) {
            // A field that refers to a component or an object is followed, so a call through it
            // works as if the thing itself had been addressed. At this point c and g are still
            // null, as the place is a value.
            c = dynamic_cast<Component*>(v.AsObject());
            g = dynamic_cast<SceneObject*>(v.AsObject());
        } else if (p.data != nullptr && p.type != nullptr && p.type->record != nullptr &&
                   (p.type->kind == TypeDesc::Kind::Record || p.type->kind == TypeDesc::Kind::Asset)) {
            // An asset is reached through a reference and has to be followed to its data, while a
            // record lies in place. An asset reference that leads nowhere leaves `info` null and
            // ends in the "no operation" failure below.
            target = p.type->kind == TypeDesc::Kind::Asset ? p.type->derefAsset(p.data) : p.data;
            info = target != nullptr ? p.type->record->FindOperation(op) : nullptr;
            known = p.type->record->name + ": " + OperationNames(*p.type->record);
        } else {
            return Outcome::Fail(addr.text + " is " + Describe(v) + ": operations are called on components");
        }
    }
    // A component is asked alone; its sibling components on the same object are not searched.
    if (c != nullptr) {
        target = c;
        info = c->typeInfo().FindOperation(op);
        known = c->typeInfo().name + ": " + OperationNames(c->typeInfo());
    } else if (g != nullptr) {
        for (const auto& comp : g->components()) {
            known += (known.empty() ? "" : "; ") + comp->typeInfo().name + ": " + OperationNames(comp->typeInfo());
            // The first component that has the operation gets the call: if the second and third
            // both have it, the second is used. The loop still goes on to the end, so that `known`
            // lists all the components.
            if (info == nullptr && (info = comp->typeInfo().FindOperation(op)) != nullptr) target = comp.get();
        }
    }
    // Past this line `target` is set too. The arguments are read after this check, so a wrong
    // operation name is reported before a wrong argument.
    if (info == nullptr) return Outcome::Fail("no operation " + Quoted(op) + " at " + addr.text + " (" + known + ")");
    ValueList values;
    if (!Values(rt, args, values, error)) return Outcome::Fail(error);
    if (!info->invoke(target, values, rt.Context(), error)) return Outcome::Fail("cannot call " + op + ": " + error);
    return Outcome::Pass();
}

// Writes one value to a field or to data inside one. Objects and components are refused as a
// whole, and so are places that carry a reason for being read-only, with that reason in the
// message.
Outcome Set(Runtime& rt, const Address& addr, const Args::ValueArg& arg) {
    Place p;
    std::string error;
    if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
    if (p.kind != Place::Kind::Value) return Outcome::Fail(addr.text + " is " + Describe(p.Read()) + ": set needs a field");
    if (!p.readOnlyReason.empty()) return Outcome::Fail("cannot set " + addr.text + ": " + p.readOnlyReason);
    Value v;
    if (!rt.ValueOf(arg, v, error)) return Outcome::Fail(error);
    bool ok = false;
    const AssignContext ctx = rt.Context();
    // A field's own setter comes first, so that it is not bypassed by a direct write. Places
    // without one are written through their type's assign. If neither exists, the step fails with
    // the message below.
    if (p.field != nullptr && p.owner != nullptr && p.field->set)
        ok = p.field->set(p.owner, v, ctx, error);
    else if (p.data != nullptr && p.type != nullptr && p.type->assign)
        ok = p.type->assign(p.data, v, ctx, error);
    else
        error = "it cannot be written";
    if (!ok) return Outcome::Fail("cannot set " + addr.text + ": " + error);
    return Outcome::Pass();
}

// ------------------------------------------------------------------ print and dump

void DumpObject(std::ostream& out, const SceneObject& g, int depth) {
    // Prints the object, then its children one level deeper, with two spaces per level. The box
    // shows the object's own flag, so a child can read [x] inside a parent that reads [ ].
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << (g.activeOwn() ? "[x] " : "[ ] ") << g.name;
    if (!g.components().empty()) out << "  (" << ComponentNames(g) << ")";
    // Text on the screen is shown next to its object, which helps to find the address of a label
    // or button by what it says.
    if (const Text* t = g.ComponentOn<Text>()) out << "  " << Quoted(t->text);
    out << "\n";
    for (const auto& c : g.children()) DumpObject(out, *c, depth + 1);
}

void Dump(Runtime& rt) {
    Engine& e = rt.engine();
    std::ostream& out = rt.out();
    out << rt.location << ": dump\n";
    for (Scene* s : e.LoadedScenes()) {
        // The persistent scene is printed when it holds something and skipped when it is empty.
        if (s == &e.PersistentScene() && s->roots().empty()) continue;
        out << "scene " << s->name() << " (index " << s->buildIndex() << (s == e.ActiveScene() ? ", active" : "") << ")\n";
        for (const auto& r : s->roots()) DumpObject(out, *r, 1);
    }
}

// Writes what is at the address, in more detail for an object or a component than for a value. An
// address that leads nowhere is printed with its error, and the step still passes, so `print` can
// be left in a script without deciding its result.
void Print(Runtime& rt, const Address& addr) {
    std::ostream& out = rt.out();
    out << rt.location << ": " << addr.text;
    Place p;
    std::string error;
    if (!rt.Resolve(addr, p, error)) {
        out << ": " << error << "\n";
        return;
    }
    if (p.kind == Place::Kind::Object) {
        const SceneObject& g = *p.object;
        // The note in brackets appears when the object's own flag is on but a parent is off, the
        // case in which "active" alone would mislead.
        out << " = object " << g.Path() << (g.activeOwn() ? " active" : " inactive")
            << (g.activeOwn() && !g.activeInTree() ? " (inactive in the hierarchy)" : "") << ", tag " << g.tag
            << ", components: " << ComponentNames(g) << "; children: ";
        std::string children;
        for (const auto& c : g.children()) children += (children.empty() ? "" : ", ") + c->name;
        out << (children.empty() ? "none" : children) << "\n";
        // Copied into variables because the descriptions below read a Vec3 through its address.
        const Vec3 position = g.transform().position(), angles = g.transform().rotationAngles(), scale = g.transform().localScale();
        out << "    position " << Describe(DescOf<Vec3>().read(&position)) << ", angles " << Describe(DescOf<Vec3>().read(&angles))
            << ", scale " << Describe(DescOf<Vec3>().read(&scale)) << "\n";
        // The rectangle is printed when WidgetScreenRect gives one; for other objects the line is
        // left out.
        ScreenRect r;
        if (WidgetScreenRect(g, r))
            out << "    on the screen from (" << FormatNumber(r.min.x) << ", " << FormatNumber(r.min.y) << ") to ("
                << FormatNumber(r.max.x) << ", " << FormatNumber(r.max.y) << ")\n";
        return;
    }
    if (p.kind == Place::Kind::Component) {
        Component& c = *p.component;
        out << " = " << DescribeObject(&c) << "\n";
        for (const FieldInfo* f : c.typeInfo().AllFields()) out << "    " << f->name << " = " << Describe(f->get(&c)) << "\n";
        return;
    }
    out << " = " << Describe(p.Read()) << "\n";
}

// The lambda runs once while the program's static data is set up, which puts the commands in place
// before main code uses them. Each handler reads its arguments into local values and returns a
// step that holds copies of them, because Args is gone from reach when the step later runs with a
// Runtime.
const bool registered = [] {
    // ---- setup
    RegisterCommand("seed", "seed N", [](Args& a) -> Step {
        // The upper limit is the largest 32-bit unsigned number, so the cast loses nothing.
        const auto n = static_cast<std::uint32_t>(a.Int("N", 0, 4294967295LL));
        return [n](Runtime& rt) {
            // Written both to the session's options and to the present engine's generator, so the
            // two agree on the seed.
            rt.session().options().seed = n;
            rt.engine().random().Seed(n);
            return Outcome::Pass();
        };
    });
    RegisterCommand("content", "content DIR", [](Args& a) -> Step {
        std::filesystem::path dir = a.Text("DIR");
        // A relative folder counts from the script's own folder, not from the working directory.
        // In a script under /tests, ../game becomes /game. The path is tidied as text alone,
        // without looking at the disk.
        if (dir.is_relative()) dir = std::filesystem::path(a.scriptDir()) / dir;
        const std::string path = dir.lexically_normal().string();
        return [path](Runtime& rt) {
            // With an error code the check does not throw. A path that cannot be examined fails
            // the step like one that does not exist.
            std::error_code ec;
            if (!std::filesystem::is_directory(path, ec)) return Outcome::Fail("no content folder " + path);
            rt.session().options().contentDir = path;
            return Outcome::Pass();
        };
    });
    RegisterCommand("frame-rate", "frame-rate N", [](Args& a) -> Step {
        const double n = a.Number("N");
        // Zero has to be refused because the step divides by N. The option holds the length of a
        // frame: 50 gives 0.02 seconds, and the limit of 10000 gives 0.0001.
        if (n <= 0 || n > 10000) a.Fail("the frame rate must be above 0 and at most 10000");
        return [n](Runtime& rt) {
            rt.session().options().frameLength = 1.0 / n;
            return Outcome::Pass();
        };
    });
    RegisterCommand("device memory-mb", "device memory-mb N", [](Args& a) -> Step {
        const int n = static_cast<int>(a.Int("N", 1, 1 << 30));
        return [n](Runtime& rt) {
            rt.engine().device().memoryMB = n;
            return Outcome::Pass();
        };
    });
    RegisterCommand("clock set", "clock set \"YYYY-MM-DD HH:MM:SS\"", [](Args& a) -> Step {
        const std::string text = a.Text("TIME");
        double seconds = 0;
        if (!ParseDeviceDateTime(text, seconds)) a.Fail("expected a time \"YYYY-MM-DD HH:MM:SS\", got " + Quoted(text));
        return [seconds](Runtime& rt) {
            rt.engine().device().localClockSeconds = seconds;
            return Outcome::Pass();
        };
    });
    RegisterCommand("clock advance", "clock advance SECONDS", [](Args& a) -> Step {
        const double s = a.Number("SECONDS");
        if (std::abs(s) > kMaxClockAdvance)
            a.Fail("SECONDS must be within ±" + FormatNumber(kMaxClockAdvance) + " (ten years), got " + FormatNumber(s));
        return [s](Runtime& rt) {
            // Adds to the present clock, so two advances of 3600 move it by two hours, and a
            // negative number moves it back.
            rt.engine().device().localClockSeconds += s;
            return Outcome::Pass();
        };
    });
    RegisterCommand("pref set", "pref set KEY int|float|string VALUE", [](Args& a) -> Step {
        const std::string key = a.Text("KEY");
        const std::string type = a.OneOf("TYPE", {"int", "float", "string"});
        // The type word decides which kind of value is stored, so `int 1`, `float 1` and `string
        // 1` are three different entries for the same key.
        StoredValue value;
        if (type == "int") {
            value = static_cast<std::int32_t>(a.Int("VALUE", -2147483648LL, 2147483647LL));
        } else if (type == "float") {
            const double d = a.Number("VALUE");
            // Slightly below the largest float, about 3.4028e38, so the cast that follows stays in
            // range.
            if (std::abs(d) > 3.4e38) a.Fail("the value is beyond a float's range");
            value = static_cast<float>(d);
        } else {
            value = a.Text("VALUE");
        }
        return [key, value](Runtime& rt) {
            // A failed write fails the step with the store's message, and the same goes for the
            // two delete commands.
            if (const WriteStatus s = rt.session().store().Set(key, value); !s) return Outcome::Fail(s.message());
            return Outcome::Pass();
        };
    });
    RegisterCommand("pref delete", "pref delete KEY", [](Args& a) -> Step {
        const std::string key = a.Text("KEY");
        return [key](Runtime& rt) {
            if (const WriteStatus s = rt.session().store().DeleteKey(key); !s) return Outcome::Fail(s.message());
            return Outcome::Pass();
        };
    });
    // Writes that fail from here on, as on a full disk or with an I/O error: the game's own writes,
    // and the script's, until `pref fail off`.
    RegisterCommand("pref fail", "pref fail \"REASON\"|off", [](Args& a) -> Step {
        std::string reason = a.Text("REASON");
        // The word `off` is handed on as an empty reason. Quoted or not, it means the same here,
        // so it cannot serve as the text of a failure.
        if (reason == "off") reason.clear();
        return [reason](Runtime& rt) {
            // Failing on request is a feature of StoreWatch, so a session whose store is of
            // another type gets a clear failure instead.
            auto* watch = dynamic_cast<StoreWatch*>(&rt.session().store());
            if (watch == nullptr) return Outcome::Fail("this session's save cannot be made to fail");
            watch->FailWrites(reason);
            return Outcome::Pass();
        };
    });
    RegisterCommand("pref clear", "pref clear", [](Args&) -> Step {
        return [](Runtime& rt) {
            if (const WriteStatus s = rt.session().store().DeleteAll(); !s) return Outcome::Fail(s.message());
            return Outcome::Pass();
        };
    });

    // ---- running the app
    RegisterCommand("boot", "boot", [](Args&) -> Step {
        return [](Runtime& rt) {
            std::string error;
            if (!rt.session().Boot(error)) return Outcome::Fail("the app did not start: " + error);
            // Cleared after a successful start, so that a quit the script asked for earlier does
            // not count for this run of the app.
            rt.session().Service<ScriptQuit>().byScript = false;
            return Outcome::Pass();
        };
    });
    RegisterCommand("load", "load SCENE", [](Args& a) { return SceneRequest(a, "load"); });
    RegisterCommand("load-additive", "load-additive SCENE", [](Args& a) { return SceneRequest(a, "load-additive"); });
    RegisterCommand("unload", "unload SCENE", [](Args& a) { return SceneRequest(a, "unload"); });
    RegisterCommand("frames", "frames N", [](Args& a) -> Step {
        const int n = static_cast<int>(a.Int("N", 0, 100000000));
        return [n](Runtime& rt) {
            rt.session().RunFrames(n);
            return Outcome::Pass();
        };
    });
    RegisterCommand("wait", "wait SECONDS", [](Args& a) -> Step {
        const double s = a.Number("SECONDS");
        if (s < 0 || s > kMaxWait) a.Fail("SECONDS must be from 0 to " + FormatNumber(kMaxWait) + " (one day), got " + FormatNumber(s));
        return [s](Runtime& rt) {
            rt.session().RunFor(s);
            return Outcome::Pass();
        };
    });
    RegisterCommand("wait-until", "wait-until CONDITION [timeout SECONDS]", [](Args& a) -> Step {
        // Ten seconds, when the script gives no timeout.
        double timeout = 10;
        // The timeout is taken off the end first, because the condition is then parsed from what
        // is left. For `active /Canvas/Complete true timeout 120` five words are left, the one at
        // position 3 is `timeout`, and the last two are removed.
        if (a.Left() >= 2 && a.PeekWord("timeout", a.Left() - 2)) {
            const auto last = a.TakeLast(2);
            if (last[1].quoted || !ParseNumber(last[1].text, timeout) || timeout < 0)
                a.Fail("expected a number of seconds after timeout, got " + Quoted(last[1].text));
            if (timeout > kMaxWait)
                a.Fail("the timeout must be at most " + FormatNumber(kMaxWait) + " seconds (one day), got " + FormatNumber(timeout));
        }
        const Condition c = ParseCondition(a);
        return [c, timeout](Runtime& rt) {
            // The small margin keeps rounding in the summed frame times from costing an extra
            // frame. With a timeout of 0 the end already lies behind the present time, so the
            // condition is tested once and no frame runs.
            const double end = rt.engine().time().realTime + timeout - 1e-9;
            for (;;) {
                // Tested before a frame is run, so a condition that already holds passes without
                // moving the game on. On a timeout the message of the last test tells what was
                // still wrong.
                Outcome o = c(rt);
                if (o.ok) return o;
                if (rt.engine().time().realTime >= end)
                    return Outcome::Fail("still not so after " + FormatNumber(timeout) + " s: " + o.message);
                rt.session().Frame();
            }
        };
    });

    // ---- acting as the player
    RegisterCommand("press", "press ADDRESS", [](Args& a) -> Step {
        const Address addr = a.Addr("ADDRESS");
        return [addr](Runtime& rt) {
            if (Outcome o = NotQuit(rt); !o.ok) return o;
            Place p;
            std::string error;
            if (!rt.Resolve(addr, p, error)) return Outcome::Fail(error);
            // The lookup is made with Button's own type information, which is what makes the
            // static cast valid. Null comes with the reason in `error`.
            auto* b = static_cast<Button*>(p.ComponentOf(Registry::Of<Button>(), error));
            if (b == nullptr) return Outcome::Fail(error);
            SceneObject& g = b->object();
            // The three checks refuse what a player could not press either. They run from the
            // outside in, so the message names the broadest cause first.
            if (!g.activeInTree()) return Outcome::Fail("the button cannot be pressed: " + InactiveReason(g));
            if (!b->enabled()) return Outcome::Fail("the button cannot be pressed: the Button of " + g.Path() + " is disabled");
            if (!b->interactable) return Outcome::Fail("the button cannot be pressed: " + g.Path() + " is not interactable");
            b->Press();
            return Outcome::Pass();
        };
    });
    RegisterCommand("call", "call ADDRESS OPERATION [ARG...]", [](Args& a) -> Step {
        const Address addr = a.Addr("ADDRESS");
        const std::string op = a.Word("OPERATION");
        // Arguments are kept unread, as JSON or addresses, and turned into values when the step
        // runs. An address therefore gives the value it has at that moment.
        std::vector<Args::ValueArg> args;
        while (!a.Empty()) args.push_back(a.JsonOrAddress("ARG"));
        return [addr, op, args](Runtime& rt) { return Call(rt, addr, op, args); };
    });
    RegisterCommand("set", "set ADDRESS VALUE", [](Args& a) -> Step {
        const Address addr = a.Addr("ADDRESS");
        const Args::ValueArg v = a.JsonOrAddress("VALUE");
        return [addr, v](Runtime& rt) { return Set(rt, addr, v); };
    });
    RegisterCommand("activate", "activate ADDRESS true|false", [](Args& a) -> Step {
        const Address addr = a.Addr("ADDRESS");
        const bool on = a.Bool("true|false");
        return [addr, on](Runtime& rt) {
            SceneObject* g = nullptr;
            std::string error;
            if (!ObjectAt(rt, addr, g, error)) return Outcome::Fail(error);
            // Switching off changes the object's own flag alone. Switching on also changes its
            // parents, so `activate X false` after `activate X true` does not restore parents that
            // were off before.
            if (!on) {
                g->SetActiveFlag(false);
                return Outcome::Pass();
            }
            // The object first, then its inactive parents outwards: the callbacks run once, when
            // the outermost parent makes the whole chain active.
            for (SceneObject* o = g; o != nullptr; o = o->parent())
                if (!o->activeOwn()) o->SetActiveFlag(true);
            return Outcome::Pass();
        };
    });
    RegisterCommand("drag", "drag ADDRESS DX DY", [](Args& a) { return PointerStep(a, "drag"); });
    RegisterCommand("pointer-down", "pointer-down ADDRESS", [](Args& a) { return PointerStep(a, "pointer-down"); });
    RegisterCommand("pointer-up", "pointer-up ADDRESS", [](Args& a) { return PointerStep(a, "pointer-up"); });
    RegisterCommand("app pause", "app pause", [](Args&) -> Step {
        return [](Runtime& rt) {
            rt.engine().Pause(true);
            return Outcome::Pass();
        };
    });
    RegisterCommand("app resume", "app resume", [](Args&) -> Step {
        return [](Runtime& rt) {
            rt.engine().Pause(false);
            return Outcome::Pass();
        };
    });
    RegisterCommand("app quit", "app quit", [](Args&) -> Step {
        return [](Runtime& rt) {
            // Marked before Quit, and only while the app is still running. If the game has already
            // quit by itself, a later `app quit` must not make that look like the script's doing.
            if (!rt.session().HasQuit()) rt.session().Service<ScriptQuit>().byScript = true;
            rt.session().Quit();
            return Outcome::Pass();
        };
    });

    // ---- checking and debugging
    RegisterCommand("expect", "expect CONDITION", [](Args& a) -> Step { return ParseCondition(a); });
    RegisterCommand("log clear", "log clear", [](Args&) -> Step {
        return [](Runtime& rt) {
            rt.ClearLog();
            return Outcome::Pass();
        };
    });
    RegisterCommand("print", "print ADDRESS", [](Args& a) -> Step {
        const Address addr = a.Addr("ADDRESS");
        return [addr](Runtime& rt) {
            Print(rt, addr);
            return Outcome::Pass();
        };
    });
    RegisterCommand("dump", "dump", [](Args&) -> Step {
        return [](Runtime& rt) {
            Dump(rt);
            return Outcome::Pass();
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
