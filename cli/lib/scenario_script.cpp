// Reading scenario scripts: tokens, the command and condition tables, argument readers, and the
// values an `expect` compares against.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/lib/scenario_internal.h"

namespace tq::scenario {

namespace {

// A command's usage text, which Args::Fail appends to errors, and the parser that turns the rest
// of its line into a step.
struct Entry {
    std::string usage;
    CommandParser parser;
};
struct CondEntry {
    std::string usage;
    ConditionParser parser;
};

// Built on first use, so a registration made during static initialisation finds a live table
// whichever source file is initialised first. The map keeps names sorted, which gives
// RegisteredCommands its order.
std::map<std::string, Entry>& Commands() {
    static std::map<std::string, Entry> table;
    return table;
}
std::map<std::string, CondEntry>& Conditions() {
    static std::map<std::string, CondEntry> table;
    return table;
}

// The longest name of the table that the leading unquoted words spell; the number of words used.
template <typename Table>
typename Table::mapped_type* Lookup(Table& table, const std::vector<Token>& tokens, std::size_t from, std::size_t& words) {
    // Only unquoted words can be part of a name, and at most four of them, so a registered name of
    // five words would never be found.
    std::size_t most = 0;
    while (from + most < tokens.size() && !tokens[from + most].quoted && most < 4) ++most;
    // Goes from the longest candidate down, so with both "a" and "a b" registered the line a b c
    // tries "a b c", then finds "a b" and sets words to 2. With no leading unquoted word the loop
    // doesn't run and the result is null; words is then left as it was.
    for (std::size_t k = most; k >= 1; --k) {
        std::string name;
        for (std::size_t i = 0; i < k; ++i) name += (i ? " " : "") + tokens[from + i].text;
        auto it = table.find(name);
        if (it != table.end()) {
            words = k;
            return &it->second;
        }
    }
    return nullptr;
}

// Recurses once per nesting level and has no limit of its own; TryJson checks the depth before
// calling it.
Value FromJson(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return Value();
        case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer: return Value(j.get<std::int64_t>());
        // The JSON library types integer literals without a minus sign as unsigned, so 5 arrives
        // here and -5 in the case above. Both end as a signed 64-bit value.
        case nlohmann::json::value_t::number_unsigned: return Value(static_cast<std::int64_t>(j.get<std::uint64_t>()));
        case nlohmann::json::value_t::number_float: return Value(j.get<double>());
        case nlohmann::json::value_t::string: return Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            ValueList l;
            for (const auto& e : j) l.push_back(FromJson(e));
            return Value(std::move(l));
        }
        case nlohmann::json::value_t::object: {
            ValueMap m;
            for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = FromJson(it.value());
            return Value(std::move(m));
        }
        default: return Value();
    }
}

// Deeper values are refused: reading and freeing them recurses once a level, and no script needs
// them (a line of brackets alone would otherwise overflow the stack).
constexpr int kMaxJsonDepth = 128;

// False when the text is no JSON value, or one nested deeper than kMaxJsonDepth (then `tooDeep`).
bool TryJson(const std::string& text, Value& out, bool* tooDeep = nullptr) {
    bool deep = false;
    auto j = nlohmann::json::parse(
        text,
        [&deep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            // The outermost bracket is reported at depth 0, so 128 nested levels pass and the
            // opening of the 129th sets the flag. The flag stays set for the rest of the parse.
            if ((event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) &&
                depth >= kMaxJsonDepth)
                deep = true;
            return !deep;  // nothing more is kept once too deep
        },
        false);
    // Written on success as well, so a caller can tell "too deep" from "no JSON" without resetting
    // its flag. The parse was told not to throw, so a syntax error shows up as a discarded value
    // instead.
    if (tooDeep != nullptr) *tooDeep = deep;
    if (deep || j.is_discarded()) return false;
    out = FromJson(j);
    return true;
}

// Quoting is how a script passes a text that begins with / or @ without having it read as an
// address.
bool LooksLikeAddress(const Token& t) {
    if (t.quoted || t.text.empty()) return false;
    return t.text[0] == '/' || t.text[0] == '@' || t.text.find(":/") != std::string::npos;
}

std::string Quoted(const std::string& s) { return Value(s).ToText(); }

constexpr double kTolerance = 1e-4;

// The tolerance is 1e-4 for expected values up to 100 in size and a millionth of the value beyond
// that: expecting 5000 allows a difference of 0.005. The test is not symmetric, so the expected
// number has to be the second argument.
bool Near(double a, double b) { return std::abs(a - b) <= std::max(kTolerance, std::abs(b) * 1e-6); }

// The wanted value's type decides the comparison and nothing is converted: a wanted 5 does not
// match the text "5". Integers and reals do compare with each other, as both are numbers. Lists
// and maps recurse, so the number tolerance applies inside them too.
bool ValueMatches(const Value& want, const Value& got) {
    // A null also matches an object value whose pointer is null, so a script can expect null of an
    // empty reference.
    if (want.IsNull()) return got.IsNull() || (got.IsObject() && got.AsObject() == nullptr);
    if (want.IsNumber()) return got.IsNumber() && Near(got.AsDouble(), want.AsDouble());
    if (want.IsBool()) return got.IsBool() && got.AsBool() == want.AsBool();
    if (want.IsString()) return got.IsString() && got.AsString() == want.AsString();
    if (want.IsObject()) return got.IsObject() && got.AsObject() == want.AsObject();
    if (want.IsList()) {
        if (!got.IsList() || got.AsList().size() != want.AsList().size()) return false;
        for (std::size_t i = 0; i < want.AsList().size(); ++i)
            if (!ValueMatches(want.AsList()[i], got.AsList()[i])) return false;
        return true;
    }
    if (want.IsMap()) {
        // With equal sizes, finding each wanted key proves that the key sets are the same. Without
        // the size test, extra keys in the actual map would go unnoticed.
        if (!got.IsMap() || got.AsMap().size() != want.AsMap().size()) return false;
        for (const auto& [k, w] : want.AsMap()) {
            auto it = got.AsMap().find(k);
            if (it == got.AsMap().end() || !ValueMatches(w, it->second)) return false;
        }
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ tokens and numbers

std::vector<Token> Tokenize(const std::string& line) {
    // Each token records where it begins and ends in the line, quotes included, so ParseScript and
    // ExpectedValue can cut the original spelling out of it. Those offsets hold only for this same
    // line, which is why Args carries the line along with its tokens.
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // A # opens a comment only where a token could start; in a bare word such as a#b it is an
        // ordinary character.
        if (line[i] == '#') break;
        Token t;
        t.begin = i;
        // The token's text keeps the leading ~ and drops the quotes, and it stays unquoted, so
        // readers can tell a pattern from a string that happens to start with ~.
        if (line[i] == '~' && i + 1 < n && line[i + 1] == '"') {
            // A pattern keeps its backslashes for the pattern's own escapes; \" is a quote.
            t.text = "~";
            i += 2;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Turns \" into a plain quote, so ~"a\"b" gives ~a"b, whereas ~"\d" keeps its
                // backslash.
                if (c == '\\' && i < n && line[i] == '"') {
                    t.text += line[i++];
                    continue;
                }
                t.text += c;
                // Takes the character after a backslash in the same step. In ~"a\\" the second
                // backslash is thus used up with the first, and the quote after it closes the
                // pattern.
                if (c == '\\' && i < n) t.text += line[i++];
            }
            if (!closed) throw ParseError("unterminated pattern: a \" is missing after ~\"");
            if (i < n && !blank(line[i]) && line[i] != '#')
                throw ParseError("a blank must follow the closing \" of the pattern " + Quoted(t.text));
        } else if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    t.text += c;
                    continue;
                }
                // A backslash as the line's last character leaves the string unclosed, and the
                // check after the loop reports it.
                if (i >= n) break;
                const char e = line[i++];
                if (e == '"' || e == '\\')
                    t.text += e;
                else if (e == 'n')
                    t.text += '\n';
                else
                    throw ParseError(std::string("unknown escape \\") + e + " in a string (use \\\", \\\\ or \\n)");
            }
            if (!closed) throw ParseError("unterminated string: a \" is missing");
            // Refuses "a"b, which would otherwise split silently into two tokens. A comment may
            // follow the quote directly.
            if (i < n && !blank(line[i]) && line[i] != '#')
                throw ParseError("a blank must follow the closing \" of " + Quoted(t.text));
        } else if (line[i] == '[' || line[i] == '{') {
            // A JSON list or object is one token, blanks and strings inside it included.
            int depth = 0;
            bool inString = false;
            while (i < n) {
                const char c = line[i];
                // A blank ends the token only outside all brackets and strings, so [1, 2] stays
                // whole while [1] 2 gives two tokens.
                if (!inString && depth == 0 && blank(c)) break;
                t.text += c;
                ++i;
                if (inString) {
                    // Keeps the escape as written for the JSON parser to decode. Taking the
                    // escaped character here stops a \" from ending the string.
                    if (c == '\\' && i < n) t.text += line[i++];
                    else if (c == '"') inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '[' || c == '{') {
                    // The depth counts both kinds of bracket alike. A mismatch such as [1} passes
                    // here and is refused once TryJson reads the token.
                    ++depth;
                } else if (c == ']' || c == '}') {
                    --depth;
                }
            }
            if (depth > 0 || inString) throw ParseError("unclosed " + std::string(1, t.text[0]) + " in " + Quoted(t.text));
        } else {
            while (i < n && !blank(line[i])) t.text += line[i++];
        }
        // One past the token's last character, so end - begin is its length in the line, which can
        // differ from the length of text when there are quotes or escapes.
        t.end = i;
        out.push_back(std::move(t));
    }
    return out;
}

// Succeeds only if the whole text is a finite decimal number. The output may have been written
// even when the result is false, so callers must test the result first.
bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    out = std::strtod(begin, &end);
    // The end pointer rejects trailing characters, as in 12abc, and the finite test rejects
    // overflow, as in 1e999. The character check below also refuses the leading blanks that strtod
    // skips.
    if (end != begin + text.size() || !std::isfinite(out)) return false;
    // strtod also takes "inf", "nan" and hex; a script number is plain decimal.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    return true;
}

// Judges the value and not the spelling: 2.0 and 1e2 are accepted as 2 and 100, while 2.5 is
// refused.
bool ParseIndex(const std::string& text, int& out) {
    double d = 0;
    // Compared before the conversion: a double beyond an int's range has no int value.
    if (!ParseNumber(text, d) || d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

// Splits at the first "..", so -1..2.5 gives -1 and 2.5. The order of the ends isn't checked here;
// ExpectedValue refuses a low end above the high one.
bool ParseRange(const std::string& text, double& low, double& high) {
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos || dots == 0) return false;
    return ParseNumber(text.substr(0, dots), low) && ParseNumber(text.substr(dots + 2), high);
}

// Drops commas and blanks before parsing, so a displayed "1,250" reads as 1250. Other extra
// characters, such as a unit, still make it fail.
bool ReadNumberFromText(const std::string& text, double& out) {
    std::string s;
    for (char c : text)
        if (c != ',' && c != ' ') s += c;
    return ParseNumber(s, out);
}

std::string FormatNumber(double d) {
    // Whole numbers print without a fraction or exponent, so 5.0 gives 5. The limit of 1e15 keeps
    // the cast well inside the range of long long.
    if (d == std::floor(d) && std::abs(d) < 1e15) return fmt::format("{}", static_cast<long long>(d));
    // Beyond a float's range the conversion below is undefined.
    if (!(std::abs(d) <= std::numeric_limits<float>::max())) return fmt::format("{}", d);
    const float f = static_cast<float>(d);
    // A value that came from a float prints with the digits a float needs: 0.1f widened to double
    // gives 0.1, not 0.10000000149011612. A double that no float holds exactly takes the line
    // below.
    if (static_cast<double>(f) == d) return fmt::format("{}", f);
    return fmt::format("{}", d);
}

// ------------------------------------------------------------------ variables

VarRef ParseVarRef(const std::string& text) {
    VarRef r;
    r.text = text;
    if (text.empty() || text[0] != '$') throw ParseError("expected $NAME, got " + Quoted(text));
    std::size_t i = 1;
    auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    while (i < text.size() && nameChar(text[i])) ++i;
    r.name = text.substr(1, i - 1);
    if (r.name.empty() || std::isdigit(static_cast<unsigned char>(r.name[0])) != 0)
        throw ParseError("expected $NAME (letters, digits and _, not starting with a digit), got " + Quoted(text));
    if (i == text.size()) return r;
    // The first character that can't belong to a name has to be the operator, and what follows it
    // is the operand.
    r.op = text[i];
    const std::string number = text.substr(i + 1);
    double d = 0;
    if (r.op == '+' || r.op == '-' || r.op == '*') {
        std::size_t j = 1;
        while (j < number.size() && nameChar(number[j])) ++j;
        // The operand may be another variable, but it has to be a bare name: $a+$b passes and
        // $a+$b+1 is refused. A name that starts with a digit falls through to the error below.
        if (number.size() > 1 && number[0] == '$' && j == number.size() && std::isdigit(static_cast<unsigned char>(number[1])) == 0) {
            r.operandName = number.substr(1);
            return r;
        }
    }
    if ((r.op != '+' && r.op != '-' && r.op != '*') || !ParseNumber(number, d))
        throw ParseError("expected $NAME, $NAME+N, $NAME-N or $NAME*N with a number or a $NAME for N, got " + Quoted(text));
    // The spelling decides the type: $n+2 keeps an integer an integer, while $n+2.0 gives a real.
    // Below 9e15 a double holds every whole number exactly, so the cast loses nothing.
    const bool whole = number.find_first_of(".eE") == std::string::npos && std::abs(d) < 9e15;
    r.operand = whole ? Value(static_cast<std::int64_t>(d)) : Value(d);
    return r;
}

// Looks the name up in the active runtime at each call, so the same reference follows later
// changes of the variable. On failure it returns false with a message for the script's author, and
// the output is not to be used.
bool VarRef::Evaluate(Value& out, std::string& error) const {
    static const std::map<std::string, Value> none;  // outside a script nothing has a value
    Runtime* rt = Runtime::Active();
    const auto& vars = rt != nullptr ? rt->variables() : none;
    auto it = vars.find(name);
    if (it == vars.end()) {
        // Lists the names that do have values, so a misspelt one is easy to spot in the message.
        std::string known;
        for (const auto& [k, v] : vars) known += (known.empty() ? "$" : ", $") + k;
        error = "$" + name + " has no value: set it with let " + name + " = ... first (" +
                (known.empty() ? std::string("no values yet") : "values: " + known) + ")";
        return false;
    }
    // Without an operation the stored value passes through unchanged, whatever its type; only
    // arithmetic needs a number.
    if (op == 0) {
        out = it->second;
        return true;
    }
    const Value& v = it->second;
    double x = 0;
    bool isInt = v.IsInt();
    if (v.IsNumber()) {
        x = v.AsDouble();
    } else if (v.IsString() && ReadNumberFromText(v.AsString(), x)) {
        // A text that reads as a whole number counts as an integer, so "1,250" with +1 gives the
        // integer 1251.
        isInt = x == std::floor(x) && std::abs(x) < 9e15;
    } else {
        error = "$" + name + " is " + Describe(v) + ": " + text + " needs a number";
        return false;
    }
    Value by = operand;
    if (!operandName.empty()) {
        VarRef other;
        other.name = operandName;
        other.text = "$" + operandName;
        // The second reference is a plain name with no operation of its own, so this recursion
        // goes one level deep. A missing value is reported under the operand's name.
        if (!other.Evaluate(by, error)) return false;
        double y = 0;
        if (by.IsString() && ReadNumberFromText(by.AsString(), y))
            by = y == std::floor(y) && std::abs(y) < 9e15 ? Value(static_cast<std::int64_t>(y)) : Value(y);
        if (!by.IsNumber()) {
            error = other.text + " is " + Describe(by) + ": " + text + " needs a number";
            return false;
        }
    }
    const double n = by.AsDouble();
    const double r = op == '+' ? x + n : op == '-' ? x - n : x * n;
    // The result stays an integer only if both sides were integers and it is still small enough
    // for a double to hold exactly; otherwise it becomes a real.
    if (isInt && by.IsInt() && std::abs(r) < 9e15)
        out = Value(static_cast<std::int64_t>(r));
    else
        out = Value(r);
    return true;
}

// ------------------------------------------------------------------ expected values

bool ReadVarRange(const std::string& text, Expected& e) {
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos || dots == 0 || text.find('$') == std::string::npos) return false;
    auto end = [](const std::string& part, double& number, std::optional<VarRef>& var) {
        if (!part.empty() && part[0] == '$') {
            var = ParseVarRef(part);
            return;
        }
        if (!ParseNumber(part, number)) throw ParseError("a range's end is a number or a $NAME, got " + Quoted(part));
    };
    // Each end fills either its number or its variable, so $lo..10 sets lowVar and high.
    // Expected::Now works out the variable ends later.
    end(text.substr(0, dots), e.low, e.lowVar);
    end(text.substr(dots + 2), e.high, e.highVar);
    e.isRange = true;
    e.text = text;
    return true;
}

namespace {

// Range ends accept the same texts as arithmetic does, so a variable holding "1,250" can serve as
// the bound 1250.
bool RangeEnd(const VarRef& v, double& out, std::string& error) {
    Value x;
    if (!v.Evaluate(x, error)) return false;
    if (x.IsNumber()) {
        out = x.AsDouble();
        return true;
    }
    if (x.IsString() && ReadNumberFromText(x.AsString(), out)) return true;
    error = v.text + " is " + Describe(x) + ": a range needs numbers";
    return false;
}

}  // namespace

// Produces a copy with its variables replaced by their present values. Clearing them in the copy
// matters: Matches and Check call themselves on the result, and would never finish if a variable
// were left in it.
bool Expected::Now(Expected& out, std::string& error) const {
    out = *this;
    if (!var && !lowVar && !highVar) return true;
    out.var.reset();
    out.lowVar.reset();
    out.highVar.reset();
    if (var) {
        if (!var->Evaluate(out.value, error)) return false;
        out.text = text + " (" + Describe(out.value) + ")";
        return true;
    }
    if ((lowVar && !RangeEnd(*lowVar, out.low, error)) || (highVar && !RangeEnd(*highVar, out.high, error))) return false;
    // Shows both the spelling and the values in a mismatch message: $lo..10 with lo at 3 reads as
    // $lo..10 (3..10).
    out.text = text + " (" + FormatNumber(out.low) + ".." + FormatNumber(out.high) + ")";
    return true;
}

// A variable without a value counts as no match here and its message is lost. Check is the one to
// call when the reason has to reach the user.
bool Expected::Matches(const Value& actual) const {
    if (var || lowVar || highVar) {
        Expected now;
        std::string error;
        return Now(now, error) && now.Matches(actual);
    }
    double fromText = 0;
    // With numberFromText set, a wanted 1250 matches the displayed text "1,250". If the text is no
    // number, the comparison goes on to ValueMatches, which fails on the differing types.
    if (numberFromText && value.IsNumber() && actual.IsString() && ReadNumberFromText(actual.AsString(), fromText))
        return Near(fromText, value.AsDouble());
    if (!isRange) return ValueMatches(value, actual);
    double x = 0;
    if (actual.IsNumber())
        x = actual.AsDouble();
    else if (!actual.IsString() || !ReadNumberFromText(actual.AsString(), x))
        return false;
    // Both ends are included and widened by the tolerance, so 1..5 still accepts 5.00005.
    return x >= low - kTolerance && x <= high + kTolerance;
}

// Resolves the variables before comparing, so that a mismatch shows the text with their values and
// a missing variable fails with its own message.
Outcome Expected::Check(const Value& actual) const {
    if (var || lowVar || highVar) {
        Expected now;
        std::string error;
        if (!Now(now, error)) return Outcome::Fail(error);
        return now.Check(actual);
    }
    if (Matches(actual)) return Outcome::Pass();
    return Outcome::Mismatch(text, Describe(actual));
}

// ------------------------------------------------------------------ argument readers

Args::Args(std::string line, std::vector<Token> tokens, std::string scriptDir, std::string usage)
    : line_(std::move(line)), tokens_(std::move(tokens)), scriptDir_(std::move(scriptDir)), usage_(std::move(usage)) {}

// Always throws, so the readers below need no return after calling it.
void Args::Fail(const std::string& message) const {
    throw ParseError(message + (usage_.empty() ? "" : " (usage: " + usage_ + ")"));
}

const Token& Args::Peek(std::size_t ahead) const {
    if (pos_ + ahead >= tokens_.size()) Fail("the line ends too early");
    return tokens_[pos_ + ahead];
}

// A quoted token is never a keyword, which lets a script pass a text that equals one. Past the end
// the answer is false, not an error.
bool Args::PeekWord(const std::string& word, std::size_t ahead) const {
    return pos_ + ahead < tokens_.size() && !tokens_[pos_ + ahead].quoted && tokens_[pos_ + ahead].text == word;
}

bool Args::Accept(const std::string& word) {
    if (!PeekWord(word)) return false;
    ++pos_;
    return true;
}

Token Args::Next(const std::string& what) {
    if (Empty()) Fail(what + " is missing");
    return tokens_[pos_++];
}

std::string Args::Word(const std::string& what) {
    Token t = Next(what);
    if (t.quoted) Fail("expected a word for " + what + ", got the string " + Quoted(t.text));
    return t.text;
}

std::string Args::Text(const std::string& what) { return Next(what).text; }

// Accepts any spelling of a whole number, so 3.0 and 1e3 pass. The bound of 9e18 is tested first
// because casting a double outside the range of long long is undefined.
long long Args::Int(const std::string& what, long long min, long long max) {
    Token t = Next(what);
    double d = 0;
    if (t.quoted || !ParseNumber(t.text, d) || d != std::floor(d) || std::abs(d) > 9e18)
        Fail("expected an integer for " + what + ", got " + Quoted(t.text));
    const auto v = static_cast<long long>(d);
    // A maximum of 1 << 62 stands for "no upper limit" in the message, which then names only the
    // minimum.
    if (v < min || v > max)
        Fail(what + " must be " + (max == (1LL << 62) ? "at least " + std::to_string(min)
                                                       : "from " + std::to_string(min) + " to " + std::to_string(max)) +
             ", got " + t.text);
    return v;
}

double Args::Number(const std::string& what) {
    Token t = Next(what);
    double d = 0;
    if (t.quoted || !ParseNumber(t.text, d)) Fail("expected a number for " + what + ", got " + Quoted(t.text));
    return d;
}

bool Args::Bool(const std::string& what) {
    Token t = Next(what);
    if (!t.quoted && t.text == "true") return true;
    if (!t.quoted && t.text == "false") return false;
    Fail("expected true or false for " + what + ", got " + Quoted(t.text));
}

// Gathers the choices while comparing, so the list is complete exactly when none of them matched
// and the error needs it.
std::string Args::OneOf(const std::string& what, std::initializer_list<const char*> choices) {
    Token t = Next(what);
    std::string all;
    for (const char* c : choices) {
        if (!t.quoted && t.text == c) return t.text;
        all += (all.empty() ? "" : ", ") + std::string(c);
    }
    Fail("expected one of " + all + " for " + what + ", got " + Quoted(t.text));
}

Value Args::Json(const std::string& what) {
    Token t = Next(what);
    // Quotes always mean text: "5" in quotes gives a string and a bare 5 gives a number.
    if (t.quoted) return Value(t.text);
    Value v;
    bool tooDeep = false;
    if (TryJson(t.text, v, &tooDeep)) return v;
    if (tooDeep) Fail("the JSON value for " + what + " is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    Fail("expected a JSON value for " + what + ", got " + t.text + " (a text is written in double quotes)");
}

Address Args::Addr(const std::string& what) {
    Token t = Next(what);
    try {
        return ParseAddress(t.text);
    } catch (const ParseError& e) {
        // Throws the address error again through Fail, which adds the argument's name and the
        // command's usage.
        Fail(what + ": " + e.what());
    }
}

// The order decides the reading: a variable first, then an address, then JSON. An unquoted /name
// is no JSON, so it has to be recognised before Json would refuse it.
Args::ValueArg Args::JsonOrAddress(const std::string& what) {
    ValueArg a;
    if (PeekVar()) {
        const Token t = Next(what);
        try {
            a.var = ParseVarRef(t.text);
        } catch (const ParseError& e) {
            Fail(what + ": " + e.what());
        }
        return a;
    }
    if (!Empty() && LooksLikeAddress(Peek())) {
        a.isAddress = true;
        a.address = Addr(what);
        return a;
    }
    a.value = Json(what);
    return a;
}

// Tries the readings from the most specific to the loosest: a range with variables, a variable, a
// plain range, a bare word, then JSON. The bare word accepts nearly anything, so an earlier place
// for it would swallow the other forms.
Expected Args::ExpectedValue(const std::string& what) {
    Expected e;
    if (Empty()) Fail(what + " is missing");
    const Token& t = Peek();
    e.text = t.quoted ? Quoted(t.text) : t.text;
    bool varRange = false;
    try {
        varRange = !t.quoted && ReadVarRange(t.text, e);
    } catch (const ParseError& err) {
        Fail(what + ": " + err.what());
    }
    if (varRange) {
        ++pos_;
        return e;
    }
    if (PeekVar()) {
        try {
            e.var = ParseVarRef(t.text);
        } catch (const ParseError& err) {
            Fail(what + ": " + err.what());
        }
        ++pos_;
        return e;
    }
    if (!t.quoted && ParseRange(t.text, e.low, e.high)) {
        if (e.low > e.high) Fail("the range " + t.text + " is empty: LOW is above HIGH");
        e.isRange = true;
        ++pos_;
        return e;
    }
    if (!t.quoted) {
        Value v;
        // Text that starts with a bracket is not taken as a bare word when it fails to parse. It
        // goes on to Json, which reports the broken list or object.
        if (!TryJson(t.text, v) && t.text[0] != '[' && t.text[0] != '{') {
            e.value = Value(t.text);  // a bare word stands for itself
            ++pos_;
            return e;
        }
    }
    const std::size_t start = pos_;
    e.value = Json(what);
    // Takes the spelling from the line itself, so a mismatch message quotes the value just as the
    // script wrote it.
    if (!tokens_[start].quoted) e.text = line_.substr(tokens_[start].begin, tokens_[pos_ - 1].end - tokens_[start].begin);
    return e;
}

// Called after a parser has finished, so words that it did not consume are an error and not
// silently ignored.
void Args::End() {
    if (!Empty()) Fail("unexpected " + Quoted(Peek().text));
}

// A copy of the unread tokens. Reading from it doesn't advance this object, so whoever uses it
// still has to consume these tokens here before End.
Args Args::Rest() const {
    return Args(line_, std::vector<Token>(tokens_.begin() + static_cast<long>(pos_), tokens_.end()), scriptDir_, usage_);
}

// Cuts tokens off the end before the rest is read, so later reads and End no longer see them.
// Asking for more than are left returns just those that are left.
std::vector<Token> Args::TakeLast(std::size_t n) {
    n = std::min(n, Left());
    std::vector<Token> out(tokens_.end() - static_cast<long>(n), tokens_.end());
    tokens_.resize(tokens_.size() - n);
    return out;
}

// ------------------------------------------------------------------ the tables

void RegisterCommand(const std::string& name, const std::string& usage, CommandParser parser) {
    // Registering a name again replaces its earlier entry. Lookup joins words with single blanks,
    // so a name of several words has to be written that way.
    Commands()[name] = {usage, std::move(parser)};
}

void RegisterExpect(const std::string& kind, const std::string& usage, ConditionParser parser) {
    Conditions()[kind] = {usage, std::move(parser)};
}

Condition ParseCondition(Args& args) {
    // Consumes all that is left of the line, so a condition has to come last in its command. The
    // caller's own End then finds nothing left over.
    std::vector<Token> rest;
    while (!args.Empty()) rest.push_back(args.Next("CONDITION"));
    std::size_t words = 0;
    CondEntry* entry = rest.empty() ? nullptr : Lookup(Conditions(), rest, 0, words);
    if (entry == nullptr) {
        std::string kinds;
        for (const auto& [k, e] : Conditions()) kinds += (kinds.empty() ? "" : ", ") + k;
        if (rest.empty()) args.Fail("the condition is missing (one of " + kinds + ")");
        throw ParseError("unknown condition " + Quoted(rest[0].text) + " (known: " + kinds + ")");
    }
    // The condition gets its own reader, so errors inside it show the condition's usage and not
    // that of the command around it. The full line goes along because the token offsets refer to
    // it.
    Args sub(args.line(), std::vector<Token>(rest.begin() + static_cast<long>(words), rest.end()), args.scriptDir(),
             entry->usage);
    Condition c = entry->parser(sub);
    sub.End();
    return c;
}

std::vector<std::pair<std::string, std::string>> RegisteredCommands() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, e] : Commands()) out.emplace_back(name, e.usage);
    return out;
}

std::vector<std::pair<std::string, std::string>> RegisteredConditions() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, e] : Conditions()) out.emplace_back(name, e.usage);
    return out;
}

namespace {

constexpr long long kMaxRounds = 1000000;
// Repeats nested deeper than any script needs only cost time to open and close.
constexpr std::size_t kMaxNesting = 100;

// `repeat N` and `end`: true when the line is one of them (then it is added to the script).
bool ReadBlockLine(const std::string& line, const std::vector<Token>& tokens, int number, const std::string& text, Script& out,
                   std::vector<std::size_t>& open) {
    // A quoted "repeat" or "end" isn't a block line; it goes on to the command lookup, which finds
    // no name in a quoted word.
    if (tokens[0].quoted || (tokens[0].text != "repeat" && tokens[0].text != "end")) return false;
    ScriptStep s;
    s.line = number;
    s.text = text;
    if (tokens[0].text == "repeat") {
        Args args(line, std::vector<Token>(tokens.begin() + 1, tokens.end()), out.dir, "repeat N ... end");
        s.flow = ScriptStep::Flow::Repeat;
        s.count = args.Int("N", 0, kMaxRounds);
        args.End();
        if (open.size() >= kMaxNesting)
            throw ParseError("repeats nested more than " + std::to_string(kMaxNesting) + " deep: close some of them with \"end\"");
        // Nested blocks multiply their rounds: the whole nest is bounded, so no script runs away.
        long long rounds = s.count;
        // An outer count of 0 is taken as 1, so it can't hide an oversized block inside it. With
        // 1000 rounds outside, an inner repeat may have 1000 but not 1001. The outer product is
        // already at most a million, so this multiplication stays near 1e12 at most and can't
        // overflow.
        for (std::size_t at : open) rounds *= std::max(1LL, out.steps[at].count);
        if (rounds > kMaxRounds)
            throw ParseError("with the repeats around it this block would run " + std::to_string(rounds) +
                             " rounds (at most " + std::to_string(kMaxRounds) + ")");
        // The step is added at the end of the function, so the present size is the index it will
        // get. Indexes are kept instead of pointers because the vector moves its elements as it
        // grows.
        open.push_back(out.steps.size());
    } else {
        Args args(line, std::vector<Token>(tokens.begin() + 1, tokens.end()), out.dir, "end");
        args.End();
        if (open.empty()) throw ParseError("end without a repeat to close");
        s.flow = ScriptStep::Flow::End;
        // Links the pair both ways: the end points back to its repeat, and the repeat forward to
        // this end, whose index is the present size.
        s.partner = open.back();
        out.steps[open.back()].partner = out.steps.size();
        open.pop_back();
    }
    out.steps.push_back(std::move(s));
    return true;
}

}  // namespace

// Reads lines into steps and stops at the first error, with its line number, text and message. The
// steps read before that stay in the output, so a false result means the script must not be used.
bool ParseScript(const std::string& file, const std::string& source, Script& out, int& errorLine, std::string& errorText,
                 std::string& error) {
    out.file = file;
    std::error_code ec;
    out.dir = std::filesystem::absolute(std::filesystem::path(file), ec).parent_path().string();
    // A byte-order mark an editor put at the start is no part of the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(source.starts_with(kByteOrderMark) ? source.substr(kByteOrderMark.size()) : source);
    std::string line;
    int number = 0;
    std::vector<std::size_t> open;  // the repeats not yet closed
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            std::vector<Token> tokens = Tokenize(line);
            if (tokens.empty()) continue;
            // The command as written, without its indentation or a trailing comment. It is set
            // only after Tokenize succeeds, so an error in the tokens themselves falls back to the
            // whole line.
            errorText = line.substr(tokens.front().begin, tokens.back().end - tokens.front().begin);
            if (ReadBlockLine(line, tokens, number, errorText, out, open)) {
                // Has to be cleared after each line; otherwise a later line that fails in Tokenize
                // would be reported with this line's text.
                errorText.clear();
                continue;
            }
            std::size_t words = 0;
            Entry* entry = Lookup(Commands(), tokens, 0, words);
            if (entry == nullptr) throw ParseError("unknown command " + Quoted(tokens[0].text));
            Args args(line, std::vector<Token>(tokens.begin() + static_cast<long>(words), tokens.end()), out.dir, entry->usage);
            Step step = entry->parser(args);
            args.End();
            out.steps.push_back({number, errorText, std::move(step)});
        } catch (const ParseError& e) {
            errorLine = number;
            if (errorText.empty()) errorText = line;
            error = e.what();
            return false;
        }
        errorText.clear();
    }
    if (!open.empty()) {
        // The last open entry is the innermost unclosed repeat, and the error points at its own
        // line rather than at the end of the script.
        const ScriptStep& s = out.steps[open.back()];
        errorLine = s.line;
        errorText = s.text;
        error = "this repeat has no end: close the block with a line \"end\"";
        return false;
    }
    return true;
}

}  // namespace tq::scenario
