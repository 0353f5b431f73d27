// Number texts the player and analytics see: general format with 7 digits, the shortest float
// text, two-digit clock fields, and the checked arithmetic and parsing of stored integers.
#include <gtest/gtest.h>

#include <limits>

#include "app/number_text.h"

namespace {

using namespace NumberText;

TEST(NumberTextTest, GeneralSevenDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3820.0f / 1024.0f, "3.730469"}, {5632.0f / 1024.0f, "5.5"}, {6144.0f / 1024.0f, "6"},
        {0.0, "0"},                     {-2.5, "-2.5"},           {0.0001, "0.0001"},
        {0.00001, "1E-05"},             {1234567.0, "1234567"},   {12345678.0, "1.234568E+07"},
        {9999999.6, "1E+07"},           {120.0, "120"},           {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases) EXPECT_EQ(General(c.value, 7), c.text) << c.value;
}

// The text carries just enough digits to read back as the same float, so 1.0000001f keeps all
// eight. The rows fit the shorter of two forms: 1E+07 beats 10000000, but 12345678 is shorter
// plain than with an exponent.
TEST(NumberTextTest, ShortestFloat) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {5.0f, "5"},    {2.5f, "2.5"},         {0.1f, "0.1"},      {0.0f, "0"},          {-3.0f, "-3"},
        {1e7f, "1E+07"}, {12345678.0f, "12345678"}, {1.0000001f, "1.0000001"}, {5000.0f, "5000"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortestFloat(c.value), c.text) << c.value;
}

TEST(NumberTextTest, TwoDigits) {
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(5), "05");
    EXPECT_EQ(TwoDigits(59), "59");
    EXPECT_EQ(TwoDigits(123), "123");
    // The sign stands outside the two-digit padding, so -1 keeps its zero. Negative zero below
    // must lose its sign.
    EXPECT_EQ(TwoDigits(-1), "-01");
    EXPECT_EQ(TwoDigits(-0.0), "00");
    EXPECT_EQ(TwoDigits(1e12), "1000000000000") << "large values print in full, with no overflow";
    // The fraction is cut toward zero, not rounded: -7.9 gives -07, not -08.
    EXPECT_EQ(TwoDigits(-7.9), "-07");
    EXPECT_EQ(TwoDigits(1e20), "100000000000000000000") << "beyond a 64-bit integer too";
}

TEST(NumberTextTest, SaturatingArithmeticHoldsAtTheLimits) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(SaturatingAdd(100, -30), 70);
    // kMax / 2 + 1 is 1073741824, and twice that is 2147483648, one past the limit: the smallest
    // overflow that doubling can give.
    EXPECT_EQ(SaturatingMul(kMax / 2 + 1, 2), kMax);
    EXPECT_EQ(SaturatingMul(kMin, 2), kMin);
    EXPECT_EQ(SaturatingMul(-140, 2), -280);
}

TEST(NumberTextTest, ParseInt32) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"140", true, 140},       {"-7", true, -7},          {"+7", true, 7},         {" 12 ", true, 12},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"", false, 0},  {"   ", false, 0},
        {"12a", false, 0},        {"1.5", false, 0},         {"+-3", false, 0},       {"1,000", false, 0},
    };
    for (const auto& c : cases) {
        // The value is compared only after a successful parse, so what a refused text leaves in v
        // is not fixed here.
        std::int32_t v = -99;
        EXPECT_EQ(ParseInt32(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace
