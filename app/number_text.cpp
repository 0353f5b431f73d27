/*
 * Formats numbers as text and does range-checked 32-bit integer work. General and ShortestFloat
 * share one path: std::to_chars writes scientific text, Split takes it apart into digits and
 * exponent, and Layout puts these together again in fixed or scientific form. They differ in how
 * many digits they ask for and when they switch form. The functions keep no state between calls.
 */
#include "app/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace NumberText {

namespace {

// Significant digits (no trailing zeros) and decimal exponent of a scientific text "d.dddde+XX".
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Dropping the trailing zeros turns "5.500000e+00" into digits "55" with exponent 0. One digit is
// always kept.
Decimal Split(const char* begin, const char* end) {
    Decimal d;
    const char* p = begin;
    if (p != end && *p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') d.digits.push_back(*p);
    // atoi takes the sign as well, so "+07" gives 7 and "-05" gives -5.
    if (p != end) d.exponent = std::atoi(std::string(p + 1, end).c_str());
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Lays out digits in the general format: fixed while -5 < exponent < maxDigits, else d.dddE+XX.
std::string Layout(const Decimal& d, int maxDigits) {
    std::string out = d.negative ? "-" : "";
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    if (e > -5 && e < maxDigits) {
        if (e >= 0) {
            // All digits lie before the point, so zeros fill up the rest: "15" with exponent 3
            // becomes 1500.
            if (n <= e + 1) {
                out += d.digits + std::string(static_cast<std::size_t>(e + 1 - n), '0');
            } else {
                out += d.digits.substr(0, static_cast<std::size_t>(e + 1)) + "." + d.digits.substr(static_cast<std::size_t>(e + 1));
            }
        } else {
            // Exponent -4 with digit "1" puts three zeros after the point: 0.0001.
            out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
        }
        return out;
    }
    out += d.digits.substr(0, 1);
    if (n > 1) out += "." + d.digits.substr(1);
    out += e < 0 ? "E-" : "E+";
    out += fmt::format("{:02d}", std::abs(e));
    return out;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string General(double value, int significantDigits) {
    if (!std::isfinite(value)) return NonFinite(value);
    // Also catches negative zero, which would otherwise come out as "-0".
    if (value == 0) return "0";
    const int p = std::max(1, significantDigits);
    char buf[64];
    // Scientific form has one digit before the point, hence p - 1 after it. Rounding happens here,
    // before the layout is chosen: 9999999.6 at 7 digits becomes 1.000000e+07, whose exponent 7
    // then selects "1E+07".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, p - 1);
    return Layout(Split(buf, r.ptr), p);
}

std::string ShortestFloat(float value) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same float.
    // 16777216 needs eight, so the limit below rises to 8 and it stays fixed, while 1e7 needs one
    // and becomes "1E+07".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const Decimal d = Split(buf, r.ptr);
    // A float shows up to 7 digits before switching to scientific, more when its digits need them.
    return Layout(d, std::max(7, static_cast<int>(d.digits.size())));
}

std::string TwoDigits(double wholeNumber) {
    if (!std::isfinite(wholeNumber)) return NonFinite(wholeNumber);
    // The fraction is cut toward zero: -1.7 gives "-01", and -0.5 gives "00" without a sign.
    const double magnitude = std::fabs(std::trunc(wholeNumber));
    std::string digits;
    if (magnitude < 1e18) {
        // Exact as an integer: the common case (clock digits) without the general float formatter.
        const auto whole = static_cast<long long>(magnitude);
        digits = whole < 10 ? "0" + std::to_string(whole) : std::to_string(whole);
    } else {
        digits = fmt::format("{:02.0f}", magnitude);
    }
    return (wholeNumber < 0 && magnitude != 0) ? "-" + digits : digits;
}

// The 64-bit sum or product of two 32-bit values cannot overflow, so clamping afterwards is exact:
// 2147483647 + 1 stays 2147483647.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) { return Clamp32(std::int64_t{a} + std::int64_t{b}); }

std::int32_t SaturatingMul(std::int32_t a, std::int32_t b) { return Clamp32(std::int64_t{a} * std::int64_t{b}); }

bool ParseInt32(const std::string& text, std::int32_t& out) {
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b < e && text[b] == '+') {  // from_chars takes a minus sign only
        ++b;
        // Without this check "+-5" would be read as -5.
        if (b >= e || text[b] < '0' || text[b] > '9') return false;
    }
    if (b >= e) return false;
    std::int32_t v = 0;
    const auto r = std::from_chars(text.data() + b, text.data() + e, v);
    // Parsing must use up the whole text, so "12x" fails, as does a value beyond 32 bits. On
    // failure out keeps its old value.
    if (r.ec != std::errc() || r.ptr != text.data() + e) return false;
    out = v;
    return true;
}

}  // namespace NumberText
