#pragma once
// The floating-point std::to_chars and std::from_chars that emscripten 3.1.6's C++ library (libc++
// 14) does not have, for the WebAssembly build only (cli/wasm/CMakeLists.txt includes this header
// in every file): the forms the game's code calls, with the results the standard asks for.
//   to_chars(first, last, double|float)                   shortest round-trip, fixed or scientific
//   to_chars(first, last, double|float, scientific)       shortest round-trip digits, scientific
//   to_chars(first, last, double, scientific, precision)  as printf's %.*e
//   from_chars(first, last, double|float)                 as strtod, without blanks or a plus sign
// The shortest digits come from fmt, whose default float format is the shortest round-trip one.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace tq::web_charconv {

// A finite non-zero number's shortest digits (no leading or trailing zeros) and the decimal
// exponent of the first one: value = 0.d1d2d3... x 10^(exponent + 1).
struct Shortest {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

template <typename F>
Shortest ShortestOf(F v) {
    const std::string text = fmt::format("{}", v);
    Shortest s;
    std::size_t i = 0;
    if (text[i] == '-') {
        s.negative = true;
        ++i;
    }
    int pointAt = -1, count = 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            pointAt = count;
            continue;
        }
        s.digits += text[i];
        ++count;
    }
    if (pointAt < 0) pointAt = count;
    int exp10 = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
    std::size_t lead = 0;
    while (lead + 1 < s.digits.size() && s.digits[lead] == '0') ++lead;
    s.digits.erase(0, lead);
    while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
    s.exponent = pointAt - 1 - static_cast<int>(lead) + exp10;
    return s;
}

inline std::string Scientific(const Shortest& s) {
    std::string out = s.negative ? "-" : "";
    out += s.digits[0];
    if (s.digits.size() > 1) out += "." + s.digits.substr(1);
    const int e = s.exponent < 0 ? -s.exponent : s.exponent;
    out += s.exponent < 0 ? "e-" : "e+";
    if (e < 10) out += '0';
    out += std::to_string(e);
    return out;
}

inline std::string Fixed(const Shortest& s) {
    std::string out = s.negative ? "-" : "";
    const int n = static_cast<int>(s.digits.size());
    if (s.exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-s.exponent - 1), '0') + s.digits;
    } else if (s.exponent + 1 >= n) {
        out += s.digits + std::string(static_cast<std::size_t>(s.exponent + 1 - n), '0');
    } else {
        out += s.digits.substr(0, static_cast<std::size_t>(s.exponent + 1)) + "." +
               s.digits.substr(static_cast<std::size_t>(s.exponent + 1));
    }
    return out;
}

inline std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (text.size() > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <typename F>
std::string Special(F v) {  // zero, infinities and NaN as the standard writes them; empty otherwise
    if (v != v) return std::signbit(v) ? "-nan" : "nan";
    if (v == F(0)) return std::signbit(v) ? "-0" : "0";
    if (v > F(0) && v - v != F(0)) return "inf";
    if (v < F(0) && v - v != F(0)) return "-inf";
    return {};
}

template <typename F>
std::to_chars_result Plain(char* first, char* last, F v) {
    std::string text = Special(v);
    if (text.empty()) {
        const Shortest s = ShortestOf(v);
        std::string fixed = Fixed(s);
        const std::string scientific = Scientific(s);
        if (fixed.size() <= scientific.size() && s.exponent + 1 > static_cast<int>(s.digits.size())) {
            // A whole number past its shortest digits: the standard writes its exact digits (as
            // many), as printf's %.0f does.
            char buf[400];
            const int n = std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
            fixed.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        text = fixed.size() <= scientific.size() ? fixed : scientific;
    }
    return Put(first, last, text);
}

template <typename F>
std::to_chars_result InScientific(char* first, char* last, F v) {
    std::string text = Special(v);
    if (text == "0" || text == "-0") text += "e+00";
    if (text.empty()) text = Scientific(ShortestOf(v));
    return Put(first, last, text);
}

template <typename F>
std::from_chars_result Parse(const char* first, const char* last, F& value) {
    if (first == last || *first == ' ' || *first == '\t' || *first == '\n' || *first == '+')
        return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if ((v > 1.7976931348623157e308 || v < -1.7976931348623157e308)) {
        // strtod says overflow with HUGE_VAL; a written infinity is a value.
        if (text.find_first_of("iI") == std::string::npos) return {stop, std::errc::result_out_of_range};
    }
    value = static_cast<F>(v);
    return {stop, std::errc()};
}

}  // namespace tq::web_charconv

namespace std {
inline to_chars_result to_chars(char* first, char* last, double v) { return tq::web_charconv::Plain(first, last, v); }
inline to_chars_result to_chars(char* first, char* last, float v) { return tq::web_charconv::Plain(first, last, v); }
inline to_chars_result to_chars(char* first, char* last, double v, chars_format f) {
    if (f == chars_format::scientific) return tq::web_charconv::InScientific(first, last, v);
    return tq::web_charconv::Plain(first, last, v);
}
inline to_chars_result to_chars(char* first, char* last, float v, chars_format f) {
    if (f == chars_format::scientific) return tq::web_charconv::InScientific(first, last, v);
    return tq::web_charconv::Plain(first, last, v);
}
inline to_chars_result to_chars(char* first, char* last, double v, chars_format, int precision) {
    // Only scientific with a precision is called for: printf's %e is exactly that form.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    return tq::web_charconv::Put(first, last, std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}
inline from_chars_result from_chars(const char* first, const char* last, double& v) {
    return tq::web_charconv::Parse(first, last, v);
}
inline from_chars_result from_chars(const char* first, const char* last, float& v) {
    return tq::web_charconv::Parse(first, last, v);
}
}  // namespace std
