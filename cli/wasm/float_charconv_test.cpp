// The WebAssembly build's float conversions (float_charconv.h) against what the native C++ library
// writes and reads for the same numbers: the view's JSON and the game's number texts depend on them.
//   node --no-experimental-fetch float_charconv_test.js    exit 0 when every case holds
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

int failures = 0;

// Compares texts, not numbers, so a lost minus on -0 or an exponent written as 1e-7 instead of
// 1e-07 counts as a mismatch. v only labels the message.
void Expect(const std::string& got, const char* want, const char* what, double v) {
    if (got == want) return;
    std::printf("FAIL %s of %.17g: got %s, want %s\n", what, v, got.c_str(), want);
    ++failures;
}

// The arguments pick the to_chars overload: a value alone gives the shortest form, a format fixes
// the notation, and a precision fixes the digits after the point. A float argument stays a float,
// so its own shorter digits are tested.
template <typename... A>
std::string Write(A... args) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, args...);
    // to_chars writes no terminating zero, so the string is cut at r.ptr.
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "error";
}

}  // namespace

int main() {
    struct Case {
        double value;
        const char* shortest;     // to_chars(double)
        const char* scientific;   // to_chars(double, scientific)
        const char* precision3;   // to_chars(double, scientific, 3)
        const char* floatSci;     // to_chars(float, scientific)
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Without a format, the shorter of fixed and scientific wins: 100 beats 1e+02, yet 1e+20 beats
    // 21 digits. 12345678901234567890 comes out in fixed form as the exact value of the nearest
    // double, ending in 7168. 1.2345e+13 lies halfway at three digits and rounds to the even
    // 1.234e+13.
    const Case cases[] = {
        {0.1, "0.1", "1e-01", "1.000e-01", "1e-01"},
        {-2.5, "-2.5", "-2.5e+00", "-2.500e+00", "-2.5e+00"},
        {100, "100", "1e+02", "1.000e+02", "1e+02"},
        {1e20, "1e+20", "1e+20", "1.000e+20", "1e+20"},
        {1e-7, "1e-07", "1e-07", "1.000e-07", "1e-07"},
        {123456.789, "123456.789", "1.23456789e+05", "1.235e+05", "1.2345679e+05"},
        {1.5e16, "1.5e+16", "1.5e+16", "1.500e+16", "1.5e+16"},
        {12345678901234567890.0, "12345678901234567168", "1.2345678901234567e+19", "1.235e+19", "1.2345679e+19"},
        {0.000123, "0.000123", "1.23e-04", "1.230e-04", "1.23e-04"},
        {-0.0, "-0", "-0e+00", "-0.000e+00", "-0e+00"},
        {1e300, "1e+300", "1e+300", "1.000e+300", "inf"},
        {5e-324, "5e-324", "5e-324", "4.941e-324", "0e+00"},
        {2.0 / 3, "0.6666666666666666", "6.666666666666666e-01", "6.667e-01", "6.666667e-01"},
        {1234.5e10, "1.2345e+13", "1.2345e+13", "1.234e+13", "1.2345e+13"},
        {9007199254740992.0, "9007199254740992", "9.007199254740992e+15", "9.007e+15", "9.007199e+15"},
        {inf, "inf", "inf", "inf", "inf"},
        {0.30000000000000004, "0.30000000000000004", "3.0000000000000004e-01", "3.000e-01", "3e-01"},
    };
    for (const Case& c : cases) {
        Expect(Write(c.value), c.shortest, "shortest", c.value);
        Expect(Write(c.value, std::chars_format::scientific), c.scientific, "scientific", c.value);
        Expect(Write(c.value, std::chars_format::scientific, 3), c.precision3, "scientific with 3 digits", c.value);
        // The value is narrowed before it is written: 1e300 becomes inf and 5e-324 becomes 0.
        Expect(Write(static_cast<float>(c.value), std::chars_format::scientific), c.floatSci, "float scientific", c.value);
        double back = 0;
        const std::string text = Write(c.value);
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        // The whole text must be consumed and give an equal double. The self-comparison is false
        // only for NaN, which equals nothing, so a NaN case would skip the value check.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || (back != c.value && c.value == c.value)) {
            std::printf("FAIL reading back %s\n", text.c_str());
            ++failures;
        }
    }
    // What from_chars refuses or stops at, as the standard says.
    struct Read {
        const char* text;
        std::errc ec;
        int used;
    };
    // used counts the characters consumed: 1e5x stops at the x after 3, while 1e400 matches all 5
    // although its value does not fit.
    const Read reads[] = {{" 1", std::errc::invalid_argument, 0}, {"+1", std::errc::invalid_argument, 0},
                          {"abc", std::errc::invalid_argument, 0}, {"1e5x", std::errc(), 3},
                          {"-inf", std::errc(), 4}, {"1e400", std::errc::result_out_of_range, 5}};
    for (const Read& r : reads) {
        double v = 7;
        const auto got = std::from_chars(r.text, r.text + std::strlen(r.text), v);
        if (got.ec != r.ec || got.ptr - r.text != r.used) {
            std::printf("FAIL from_chars(\"%s\"): used %d\n", r.text, static_cast<int>(got.ptr - r.text));
            ++failures;
        }
    }
    // With no failures the chosen format has no conversion, and printf ignores the spare argument.
    std::printf(failures ? "%d failed\n" : "float conversions: all held\n", failures);
    return failures ? 1 : 0;
}
