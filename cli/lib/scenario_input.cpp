// Scenario commands that act as the player's hands and the device around them:
//   axis NAME VALUE          a pointer or input axis ("Mouse X"), held for the following frames
//   key KEY down|up          a held key
//   timescale S              the time scale, as game code sets it
//   screen W H               the headless screen's size in pixels (1920 x 1080 unless set)
//   tap ADDRESS | tap X Y    a finger's press and release, through the UI's hit test
//   expect tappable ADDRESS true|false
//   random next N [N ...]    the values of the next integer draws of the shared generator
// Axes, keys, the screen and the random values not yet drawn carry over to the next boot.
#include <map>
#include <set>

#include "cli/lib/scenario_internal.h"
#include "engine/input.h"
#include "engine/ui/hit_test.h"
#include "engine/ui/selectable.h"

namespace tq::scenario {

namespace {

// What the script's hands hold, kept by the session so that a new app start gets it too.
struct Hands {
    std::map<std::string, float> axes;
    std::set<std::string> keys;
    std::vector<int> decided;  // random values an app that ended had not drawn
    bool watchingAppEnd = false;
};

std::string PointText(Vec2 p) { return "(" + FormatNumber(p.x) + ", " + FormatNumber(p.y) + ")"; }

bool WidgetAt(Runtime& rt, const Address& addr, SceneObject*& g, ScreenRect& rect, std::string& error) {
    Place p;
    if (!rt.Resolve(addr, p, error)) return false;
    g = p.ObjectOf();
    if (g == nullptr) {
        error = addr.text + " is " + Describe(p.Read()) + ", not an object";
        return false;
    }
    if (!WidgetScreenRect(*g, rect)) {
        error = g->Path() + " is on no canvas: it has no place on the screen";
        return false;
    }
    return true;
}

// What a touch at a point reaches, for messages.
std::string Reached(Vec2 point) {
    SceneObject* hit = HitTest(point);
    if (hit == nullptr) return "a tap at " + PointText(point) + " reaches nothing";
    SceneObject* receiver = TouchReceiver(*hit);
    std::string out = "a tap at " + PointText(point) + " hits " + hit->Path();
    if (receiver == nullptr) return out + ", which takes no touches";
    return receiver == hit ? out : out + " and goes to " + receiver->Path();
}

const bool registered = [] {
    RegisterCommand("axis", "axis NAME VALUE", [](Args& a) -> Step {
        const std::string name = a.Text("NAME");
        const double v = a.Number("VALUE");
        if (std::abs(v) > 1e6) a.Fail("VALUE must be from -1000000 to 1000000");
        return [name, v](Runtime& rt) {
            rt.session().Service<Hands>().axes[name] = static_cast<float>(v);
            Input::SetAxis(name, static_cast<float>(v));
            return Outcome::Pass();
        };
    });
    RegisterCommand("key", "key KEY down|up", [](Args& a) -> Step {
        const std::string key = a.Text("KEY");
        const bool down = a.OneOf("down|up", {"down", "up"}) == "down";
        return [key, down](Runtime& rt) {
            auto& keys = rt.session().Service<Hands>().keys;
            down ? (void)keys.insert(key) : (void)keys.erase(key);
            Input::SetKey(key, down);
            return Outcome::Pass();
        };
    });
    RegisterCommand("timescale", "timescale S", [](Args& a) -> Step {
        const double s = a.Number("S");
        if (!(s >= 0 && s <= 100)) a.Fail("S must be from 0 to 100");
        return [s](Runtime& rt) {
            if (rt.session().HasQuit()) return Outcome::Fail("the app has quit: boot starts it again");
            rt.session().engine().time().SetScale(static_cast<float>(s));
            return Outcome::Pass();
        };
    });
    RegisterCommand("screen", "screen W H", [](Args& a) -> Step {
        const int w = static_cast<int>(a.Int("W", 1, 16384));
        const int h = static_cast<int>(a.Int("H", 1, 16384));
        return [w, h](Runtime& rt) {
            rt.engine().device().screenWidth = w;
            rt.engine().device().screenHeight = h;
            return Outcome::Pass();
        };
    });
    RegisterCommand("tap", "tap ADDRESS | tap X Y", [](Args& a) -> Step {
        if (a.Left() == 2 && !a.Peek().quoted && !a.Peek(1).quoted) {
            double x = 0, y = 0;
            if (ParseNumber(a.Peek().text, x) && ParseNumber(a.Peek(1).text, y)) {
                a.Next("X");
                a.Next("Y");
                const Vec2 point(static_cast<float>(x), static_cast<float>(y));
                return [point](Runtime& rt) {
                    if (rt.session().HasQuit()) return Outcome::Fail("the app has quit: boot starts it again");
                    Tap(point);
                    return Outcome::Pass();
                };
            }
        }
        const Address addr = a.Addr("ADDRESS");
        return [addr](Runtime& rt) {
            if (rt.session().HasQuit()) return Outcome::Fail("the app has quit: boot starts it again");
            SceneObject* g = nullptr;
            ScreenRect rect;
            std::string error;
            if (!WidgetAt(rt, addr, g, rect, error)) return Outcome::Fail(error);
            // Whatever a finger there reaches, or nothing: a covered or locked button is no failure.
            Tap(rect.Centre());
            return Outcome::Pass();
        };
    });
    RegisterExpect("tappable", "expect tappable ADDRESS true|false", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const bool want = a.Bool("true|false");
        return [addr, want](Runtime& rt) {
            SceneObject* g = nullptr;
            ScreenRect rect;
            std::string error;
            if (!WidgetAt(rt, addr, g, rect, error)) return Outcome::Fail(error);
            const Vec2 centre = rect.Centre();
            SceneObject* hit = HitTest(centre);
            const bool reached = hit != nullptr && TouchReceiver(*hit) == g;
            const Button* b = g->ComponentOn<Button>();
            const bool pressable = b == nullptr || b->CanPress();
            if ((reached && pressable) == want) return Outcome::Pass();
            if (want && reached) return Outcome::Mismatch("tappable", "a tap reaches " + g->Path() + " but its button cannot be pressed");
            return Outcome::Mismatch(want ? "tappable" : "not tappable", Reached(centre));
        };
    });
    RegisterCommand("random next", "random next N [N ...]", [](Args& a) -> Step {
        std::vector<int> values;
        values.push_back(static_cast<int>(a.Int("N", -2147483648LL, 2147483647LL)));
        while (!a.Empty()) values.push_back(static_cast<int>(a.Int("N", -2147483648LL, 2147483647LL)));
        return [values](Runtime& rt) {
            Hands& h = rt.session().Service<Hands>();
            if (!h.watchingAppEnd) {
                h.watchingAppEnd = true;
                GameSession& session = rt.session();
                session.AddAppEndListener([&session](Engine& e) { session.Service<Hands>().decided = e.random().DecidedLeft(); });
            }
            rt.engine().random().DecideNext(values);
            return Outcome::Pass();
        };
    });
    GameSession::AddStartHook("scenario hands", [](GameSession& s) {
        Hands& h = s.Service<Hands>();
        for (const auto& [name, v] : h.axes) Input::SetAxis(name, v);
        for (const auto& k : h.keys) Input::SetKey(k, true);
        s.engine().random().DecideNext(h.decided);
        h.decided.clear();
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
