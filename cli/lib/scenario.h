#pragma once
// The scenario runner: scripts that drive the game on the headless engine and check what a player
// would see. This header is also its extension API: commands and `expect` conditions are looked up
// by name in two tables that any linked source file can add to.
//
// A script line is split into tokens: blanks separate them; "double quotes" make one token, with
// \" \\ and \n escapes; ~"..." is one token "~..." that keeps its backslashes (a pattern, where
// only \" stands for a quote); a JSON list or object, [..] or {..}, is one token; # starts a comment.
// The runner takes the longest registered command name that the leading words spell ("clock set",
// "app pause", "frames"), hands the remaining tokens to that command's parser when the script is
// read, and runs the step the parser returned when the script plays. `expect KIND ...` and
// `wait-until KIND ...` find KIND among the registered conditions in the same way. A parser reports
// a malformed line by throwing ParseError (the Args readers do it for it); a step or condition
// reports failure in its Outcome.
//
// Registering, from a static registrar in a source file of the feature:
//
//     #include "cli/lib/scenario.h"
//     namespace {
//     struct AdBehaviour { bool fill = true; };  // kept by the session, across app starts
//     const bool registered = [] {
//         using namespace tq::scenario;
//         RegisterCommand("ad fill", "ad fill yes|no", [](Args& a) -> Step {
//             const bool fill = a.OneOf("yes|no", {"yes", "no"}) == "yes";
//             a.End();
//             return [fill](Runtime& rt) {
//                 rt.session().Service<AdBehaviour>().fill = fill;
//                 return Outcome::Pass();
//             };
//         });
//         RegisterExpect("ad-fill", "expect ad-fill yes|no", [](Args& a) -> Condition {
//             const Expected want = a.ExpectedValue("VALUE");
//             a.End();
//             return [want](Runtime& rt) {
//                 return want.Check(Value(rt.session().Service<AdBehaviour>().fill));
//             };
//         });
//         return true;
//     }();
//     }  // namespace
//
// Names may have several words; a longer name wins over its prefix ("ad fill" over "ad").
// Registering a name again replaces the earlier entry.
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/lib/game_session.h"
#include "engine/engine.h"
#include "engine/value.h"
#include "platform/analytics/analytics.h"

namespace tq::scenario {

class Runtime;

// A malformed script line, found while reading the script.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result of a step or a condition.
struct Outcome {
    bool ok = true;
    std::string message;  // when failed: "expected X, got Y", or what went wrong

    static Outcome Pass() { return {}; }
    static Outcome Fail(std::string message) { return {false, std::move(message)}; }
    static Outcome Mismatch(const std::string& expected, const std::string& actual) {
        return {false, "expected " + expected + ", got " + actual};
    }
};

using Step = std::function<Outcome(Runtime&)>;
using Condition = std::function<Outcome(Runtime&)>;

struct Token {
    std::string text;   // unescaped
    bool quoted = false;
    std::size_t begin = 0, end = 0;  // where it stands in the line
};

// A value the script keeps (`let NAME = ...`), used as $NAME, $NAME+N, $NAME-N or $NAME*N, where N
// is a number or another $NAME. It is read when the step that uses it runs.
struct VarRef {
    std::string name;
    char op = 0;     // '+', '-', '*', or 0 for the value as it is
    Value operand;   // an integer or a float
    std::string operandName;  // N written as $NAME: that value, read with this one
    std::string text;  // as written

    // The value now; false with `error` when the name has no value or the arithmetic needs a number.
    bool Evaluate(Value& out, std::string& error) const;
};
// Reads "$NAME", "$NAME+N", "$NAME-N", "$NAME*N" (N a number or $NAME); throws ParseError when malformed.
VarRef ParseVarRef(const std::string& text);

// An address: an object path ("/Canvas/MainPanel", "Menu:/Canvas"), or "@Type" (the first
// component of that type, preferring active objects), followed by ".field" and "[index]" steps.
// "Name#k" in a path picks the k-th (from 0) of several same-named objects, and "@Type#k" the k-th
// live component of the type (those on active objects first, in scene order). A quoted address
// may hold blanks ("/-Reflection Camera-"). Objects and components also have the transform's
// fields: position, localPosition, angles, localAngles (Euler angles, z then x then y) and scale.
struct Address {
    std::string text;              // as written
    std::string scene;             // the scene of "Scene:/path", else empty
    std::string path;              // the object path with any steps after it, split when resolved
    const TypeInfo* type = nullptr;  // @Type
    std::size_t pick = 0;          // @Type#k
    std::string steps;             // the steps after @Type (".levels[0].reward")
};

// A numeric VALUE or a range LOW..HIGH, or any JSON value, as an `expect` compares it.
struct Expected {
    Value value;
    bool isRange = false;
    double low = 0, high = 0;
    std::string text;  // as written, for messages
    std::optional<VarRef> var;  // $NAME: the value is the variable's when compared
    std::optional<VarRef> lowVar, highVar;  // a range's ends written as $NAME
    bool numberFromText = false;  // a number is compared with a text read as a number ("1,500")

    bool Matches(const Value& actual) const;
    Outcome Check(const Value& actual) const;  // Mismatch(text, actual) when it does not match
    // The expectation with its variable read now (text "$x+1 (5)"); false with `error` when it cannot be read.
    bool Now(Expected& out, std::string& error) const;
};

// The tokens after a command's name, read in order. Each reader throws ParseError naming `what`.
class Args {
public:
    Args(std::string line, std::vector<Token> tokens, std::string scriptDir, std::string usage);

    std::size_t Left() const { return tokens_.size() - pos_; }
    bool Empty() const { return Left() == 0; }
    const Token& Peek(std::size_t ahead = 0) const;
    bool PeekWord(const std::string& word, std::size_t ahead = 0) const;  // an unquoted word
    bool Accept(const std::string& word);                                 // consumes it when next
    Token Next(const std::string& what);
    std::string Word(const std::string& what);  // unquoted
    std::string Text(const std::string& what);  // quoted, or one unquoted word
    long long Int(const std::string& what, long long min = -(1LL << 62), long long max = 1LL << 62);
    double Number(const std::string& what);
    bool Bool(const std::string& what);  // true|false
    std::string OneOf(const std::string& what, std::initializer_list<const char*> choices);
    Value Json(const std::string& what);         // a JSON value (a text is a quoted token)
    Address Addr(const std::string& what);
    // An argument of `call` or `set`: a JSON value, or an address (resolved when the step runs).
    struct ValueArg {
        Value value;
        bool isAddress = false;
        Address address;
        std::optional<VarRef> var;  // $NAME, read when the step runs
    };
    ValueArg JsonOrAddress(const std::string& what);
    // A token that starts a variable use ($NAME...).
    bool PeekVar() const { return !Empty() && !Peek().quoted && !Peek().text.empty() && Peek().text[0] == '$'; }
    // A number, a LOW..HIGH range, or any JSON value (a bare word is a string).
    Expected ExpectedValue(const std::string& what);
    void End();  // throws when tokens are left over
    // The remaining tokens, for parsers that pass them on (wait-until gives them to a condition).
    Args Rest() const;
    // Drops the last n tokens and returns them.
    std::vector<Token> TakeLast(std::size_t n);

    const std::string& scriptDir() const { return scriptDir_; }
    const std::string& line() const { return line_; }
    [[noreturn]] void Fail(const std::string& message) const;

private:
    std::string line_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::string scriptDir_;
    std::string usage_;
};

using CommandParser = std::function<Step(Args&)>;
using ConditionParser = std::function<Condition(Args&)>;

// `usage` is shown with parse errors ("frames N").
void RegisterCommand(const std::string& name, const std::string& usage, CommandParser parser);
void RegisterExpect(const std::string& kind, const std::string& usage, ConditionParser parser);

// Reads a condition as `expect` and `wait-until` write it (the kind and its arguments).
Condition ParseCondition(Args& args);

// Where an address leads.
struct Place {
    enum class Kind { Object, Component, Value };
    Kind kind = Kind::Object;
    SceneObject* object = nullptr;     // Object; for Component, its owner
    Component* component = nullptr;  // Component
    // Value: the storage when it can be written (a data field or list element), and its type.
    void* data = nullptr;
    const TypeDesc* type = nullptr;
    Value value;  // Value reached through a property (a copy): data is null then
    // The field of the last step, for writing through it (properties run their setters).
    void* owner = nullptr;
    const FieldInfo* field = nullptr;
    std::string readOnlyReason;  // why the place cannot be written, when it cannot

    Value Read() const;
    // The object the place stands for: itself, a component's owner, or a reference's target.
    SceneObject* ObjectOf() const;
    // The component of a type: the place itself, a reference's target, or the object's component.
    Component* ComponentOf(const TypeInfo& type, std::string& error) const;
};

// Shows a value as messages and `print` do: strings quoted, references as their paths.
std::string Describe(const Value& v);
// "Text on /Canvas/Coins" or "/Canvas/Coins".
std::string DescribeObject(const Object* o);
// The names of an object's components, "Text, Button".
std::string ComponentNames(const SceneObject& o);

// A script's run: the session it plays on, and what it has seen.
class Runtime {
public:
    Runtime(GameSession& session, std::ostream& out, std::string scriptDir);
    ~Runtime();

    GameSession& session() { return session_; }
    Engine& engine() { return session_.engine(); }
    std::ostream& out() { return out_; }
    const std::string& scriptDir() const { return scriptDir_; }
    // The line now running, "file.tqs:12", for debugging output.
    std::string location;

    // Resolves an address in the running app. False with `error` saying which step failed and
    // what exists there instead.
    bool Resolve(const Address& address, Place& place, std::string& error);
    // Resolves a JsonOrAddress argument to a value.
    bool ValueOf(const Args::ValueArg& arg, Value& out, std::string& error);
    // An assignment context that turns paths into objects and names into the loaded scenes' assets.
    AssignContext Context();

    // The log lines written since the script started or the last `log clear`.
    const std::vector<LogLine>& logLines() const;
    // Also starts anew the store's record of writes and flushes (`expect flushed`).
    void ClearLog();
    // The analytics events sent since the script started, by every app start.
    std::vector<AnalyticsEvent> Events();

    // The values the script keeps with `let`.
    std::map<std::string, Value>& variables() { return variables_; }
    // The runtime of the script playing now (the newest that exists), or null.
    static Runtime* Active();

private:
    struct Seen;  // shared with the session's listeners, which may outlive the runtime
    GameSession& session_;
    std::ostream& out_;
    std::string scriptDir_;
    std::shared_ptr<Seen> seen_;
    std::map<std::string, Value> variables_;
    Runtime* previous_ = nullptr;
};

}  // namespace tq::scenario
