// Scenario commands about where things are and how many there are, and the values a script keeps:
//   expect position ADDRESS X Y Z [local] [within D]      (default within 0.001)
//   expect rotation ADDRESS X Y Z [local] [within DEG]    (Euler angles z, x, y; default 0.01 degrees)
//   expect count ADDRESS N                                (children, list entries, or @Type's components)
//   let NAME = ADDRESS | pref KEY | $OTHER[+N|-N|*N] | VALUE
#include <algorithm>
#include <cctype>
#include <cmath>

#include "cli/lib/scenario_internal.h"

namespace tq::scenario {

namespace {

// Registers conditions on position, rotation and count, and the let command, which stores a value
// under a name for later steps. Arguments are parsed once, but addresses, variables and prefs are
// read when a step runs, so a check sees what earlier steps have left. The two pose conditions
// share one parser and one target lookup, and differ in how they measure the distance from the
// expected pose. Helpers return false with an error text, which the closures turn into a failed
// outcome.
constexpr double kPositionTolerance = 0.001;
constexpr double kAngleTolerance = 0.01;

std::string Quoted(const std::string& s) { return Value(s).ToText(); }

// A number written in the script, or a variable read when the step runs.
struct Number {
    // Used only when var is empty; otherwise Get evaluates the variable and this stays 0.
    double value = 0;
    std::optional<VarRef> var;
    std::string text;

    bool Get(double& out, std::string& error) const {
        if (!var) {
            out = value;
            return true;
        }
        Value v;
        if (!var->Evaluate(v, error)) return false;
        if (v.IsNumber()) {
            out = v.AsDouble();
            return true;
        }
        // A variable may hold text taken from the screen, so a string such as "1,234.5" is
        // accepted as 1234.5. Any other kind of value, or text that is no number, ends in the
        // error below.
        if (v.IsString() && ReadNumberFromText(v.AsString(), out)) return true;
        error = var->text + " is " + Describe(v) + ", not a number";
        return false;
    }
};

Number ReadNumber(Args& a, const std::string& what) {
    Number n;
    n.text = a.Empty() ? std::string() : a.Peek().text;
    if (a.PeekVar()) {
        const Token t = a.Next(what);
        // A malformed reference is reported through the argument reader, with the coordinate's
        // name in front, so the script's author sees which argument was wrong.
        try {
            n.var = ParseVarRef(t.text);
        } catch (const ParseError& e) {
            a.Fail(what + ": " + e.what());
        }
        return n;
    }
    n.value = a.Number(what);
    return n;
}

// A number shown to a few decimals more than the tolerance asks for, so float noise reads as the
// value it stands for (-1.9999999 as -2).
std::string Shown(double d, double within) {
    int decimals = 4;
    // The default tolerance of 0.001 keeps four decimals. A tolerance of 0.00002 has a negative
    // logarithm of about 4.7, rounded up to 5, plus one gives 6 decimals. A tolerance of 0 has no
    // logarithm and stays at four, and twelve is the upper limit.
    if (within > 0 && within < 1e-3) decimals = std::min(12, static_cast<int>(std::ceil(-std::log10(within))) + 1);
    const double scale = std::pow(10.0, decimals);
    double r = std::round(d * scale) / scale;
    if (r == 0) r = 0;  // no "-0"
    return FormatNumber(r);
}

std::string VecText(const glm::dvec3& v, double within) {
    return "(" + Shown(v.x, within) + ", " + Shown(v.y, within) + ", " + Shown(v.z, within) + ")";
}

// The angle between two rotations in degrees, worked out in double precision so that small
// tolerances mean what they say.
double AngleBetween(const Quat& a, const Quat& b) {
    const glm::dquat qa = glm::normalize(glm::dquat(a.w, a.x, a.y, a.z));
    const glm::dquat qb = glm::normalize(glm::dquat(b.w, b.x, b.y, b.z));
    // The rotation that leads from a to b. Its vector part has the length of the sine of half the
    // angle, and its w is the cosine.
    const glm::dquat d = glm::conjugate(qa) * qb;
    const double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // For a quarter turn both inputs are about 0.7071, which gives 45 degrees and doubled 90. A
    // quaternion and its negative are the same rotation, so the absolute value keeps the result
    // from 0 to 180. The arc tangent stays exact near zero, where an arc cosine loses small
    // angles.
    return 2.0 * std::atan2(s, std::abs(d.w)) * 180.0 / 3.14159265358979323846;
}

// The coordinates stay as Number, not as plain doubles, so a variable gives the value it has when
// the check runs.
struct PoseCheck {
    Address addr;
    Number x, y, z;
    bool local = false;
    double within = 0;
};

PoseCheck ReadPose(Args& a, double tolerance, const char* unit) {
    PoseCheck c;
    c.addr = a.Addr("ADDRESS");
    c.x = ReadNumber(a, "X");
    c.y = ReadNumber(a, "Y");
    c.z = ReadNumber(a, "Z");
    c.within = tolerance;
    // The options may come in either order, and a repeated within replaces the one before it. Any
    // other word is an error, so a misspelt option is not silently dropped.
    while (!a.Empty()) {
        if (a.Accept("local")) {
            c.local = true;
        } else if (a.Accept("within")) {
            c.within = a.Number(unit);
            // Written as a negated comparison so that a NaN is refused too.
            if (!(c.within >= 0)) a.Fail(std::string(unit) + " must not be negative");
        } else {
            a.Fail("expected local or within " + std::string(unit) + ", got " + Quoted(a.Peek().text));
        }
    }
    return c;
}

bool PoseTarget(Runtime& rt, const PoseCheck& c, SceneObject*& g, glm::dvec3& want, std::string& error) {
    Place p;
    if (!rt.Resolve(c.addr, p, error)) return false;
    g = p.ObjectOf();
    if (g == nullptr) {
        error = c.addr.text + " is " + Describe(p.Read()) + ", not an object";
        return false;
    }
    // Evaluation stops at the first coordinate that fails, so the error belongs to that one. The
    // target is complete only when the result is true.
    return c.x.Get(want.x, error) && c.y.Get(want.y, error) && c.z.Get(want.z, error);
}

Outcome CheckPosition(Runtime& rt, const PoseCheck& c) {
    SceneObject* g = nullptr;
    glm::dvec3 want;
    std::string error;
    if (!PoseTarget(rt, c, g, want, error)) return Outcome::Fail(error);
    const Vec3 p = c.local ? g->transform().localPosition() : g->transform().position();
    const glm::dvec3 got(p.x, p.y, p.z);
    // This is the straight distance, not a limit for each axis: being off by 0.0008 on two axes
    // gives about 0.0011 and fails the default of 0.001. A distance equal to the tolerance passes.
    const double away = glm::length(got - want);
    if (away <= c.within) return Outcome::Pass();
    return Outcome::Mismatch(std::string(c.local ? "local " : "") + "position " + VecText(want, c.within) + " within " +
                                 FormatNumber(c.within),
                             VecText(got, c.within) + ", " + Shown(away, c.within) + " away");
}

Outcome CheckRotation(Runtime& rt, const PoseCheck& c) {
    SceneObject* g = nullptr;
    glm::dvec3 want;
    std::string error;
    if (!PoseTarget(rt, c, g, want, error)) return Outcome::Fail(error);
    const Quat q = c.local ? g->transform().localRotation() : g->transform().rotation();
    // Rotations are compared, not the three angles, because different angles can describe the same
    // rotation: 370 degrees about one axis equals 10. The angles in the message may therefore look
    // unlike the expected ones even when the difference is small.
    const double apart = AngleBetween(math::FromEuler(Vec3(want)), q);
    if (apart <= c.within) return Outcome::Pass();
    const Vec3 e = math::ToEuler(q);
    return Outcome::Mismatch(std::string(c.local ? "local " : "") + "angles " + VecText(want, c.within) + " within " +
                                 FormatNumber(c.within) + " degrees",
                             "angles " + VecText(glm::dvec3(e), c.within) + ", " + Shown(apart, c.within) + " degrees apart");
}

// How many of what an address names: an object's children, a list's or a map's entries, or the
// components of @Type on active objects.
bool CountAt(Runtime& rt, const Address& addr, std::size_t& n, std::string& error) {
    // Only a bare type takes this way, and having no such component simply counts as 0. A field
    // step, a pick or a # in the text means one particular place, which is resolved below.
    if (addr.type != nullptr && addr.steps.empty() && addr.pick == 0 && addr.text.find('#') == std::string::npos) {
        n = rt.engine().FindComponents(*addr.type, false).size();
        return true;
    }
    Place p;
    if (!rt.Resolve(addr, p, error)) return false;
    if (p.kind == Place::Kind::Value) {
        // A list that can tell its size is counted in place, without reading it into a Value
        // first.
        if (p.data != nullptr && p.type != nullptr && p.type->kind == TypeDesc::Kind::List && p.type->size) {
            n = p.type->size(p.data);
            return true;
        }
        const Value v = p.Read();
        if (v.IsList()) {
            n = v.AsList().size();
            return true;
        }
        if (v.IsMap()) {
            n = v.AsMap().size();
            return true;
        }
        // A reference to an object is let through, so that its children are counted below. An
        // empty reference is an error here, not a count of 0.
        if (!v.IsObject() || v.AsObject() == nullptr) {
            error = addr.text + " is " + Describe(v) + ": a count needs an object or a list";
            return false;
        }
    }
    SceneObject* g = p.ObjectOf();
    if (g == nullptr) {
        error = addr.text + " is " + Describe(p.Read()) + ": a count needs an object or a list";
        return false;
    }
    n = 0;
    // Children waiting to be destroyed are still in the list but are left out: five children with
    // two of them pending count as 3.
    for (const auto& c : g->children()) n += c->IsDestroyPending() ? 0 : 1;
    return true;
}

Value StoredAsValue(const StoredValue& v) {
    // The integer and the float are widened without loss, so a stored float 0.1 becomes the double
    // nearest to that float, about 0.100000001, and not exactly 0.1.
    if (const auto* i = std::get_if<std::int32_t>(&v)) return Value(static_cast<std::int64_t>(*i));
    if (const auto* f = std::get_if<float>(&v)) return Value(static_cast<double>(*f));
    return Value(std::get<std::string>(v));
}

const bool registered = [] {
    RegisterExpect("position", "expect position ADDRESS X Y Z [local] [within D]", [](Args& a) -> Condition {
        const PoseCheck c = ReadPose(a, kPositionTolerance, "D");
        return [c](Runtime& rt) { return CheckPosition(rt, c); };
    });
    RegisterExpect("rotation", "expect rotation ADDRESS X Y Z [local] [within DEGREES]", [](Args& a) -> Condition {
        const PoseCheck c = ReadPose(a, kAngleTolerance, "DEGREES");
        return [c](Runtime& rt) { return CheckRotation(rt, c); };
    });
    RegisterExpect("count", "expect count ADDRESS N", [](Args& a) -> Condition {
        const Address addr = a.Addr("ADDRESS");
        const Expected want = a.ExpectedValue("N");
        return [addr, want](Runtime& rt) {
            std::size_t n = 0;
            std::string error;
            if (!CountAt(rt, addr, n, error)) return Outcome::Fail(error);
            return want.Check(Value(static_cast<std::int64_t>(n)));
        };
    });
    RegisterCommand("let", "let NAME = ADDRESS | pref KEY | $NAME[+N|-N|*N] | VALUE", [](Args& a) -> Step {
        const std::string name = a.Word("NAME");
        // The empty test must come before the first character is read. The casts are needed
        // because the character functions are undefined for negative char values.
        const bool plain = !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) == 0 &&
                           std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
        if (!plain) a.Fail("a name is letters, digits and _, not starting with a digit, got " + Quoted(name));
        if (!a.Accept("=")) a.Fail("expected = after the name");
        // Tested before the general value, so pref here is taken as the keyword and the next token
        // as the key.
        if (a.Accept("pref")) {
            const std::string key = a.Text("KEY");
            return [name, key](Runtime& rt) {
                const auto stored = rt.session().store().Get(key);
                if (!stored) return Outcome::Fail("no value to keep: the pref " + Quoted(key) + " is absent");
                rt.variables()[name] = StoredAsValue(*stored);
                return Outcome::Pass();
            };
        }
        const Args::ValueArg from = a.JsonOrAddress("VALUE");
        return [name, from](Runtime& rt) {
            Value v;
            std::string error;
            // The value is read into a local first, so a failed read leaves a variable of that
            // name as it was.
            if (!rt.ValueOf(from, v, error)) return Outcome::Fail(error);
            rt.variables()[name] = v;
            return Outcome::Pass();
        };
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
