#pragma once
// Number texts as the game shows and sends them, in the device culture (US English: "." decimal
// separator), and checked 32-bit arithmetic on stored values.
//
// - General(v, 7): the general format with at most 7 significant digits: 3.730469, 5.5, 6,
//   0.0001, 1E-05, 1.234568E+07 (fixed notation while the decimal exponent is above -5 and below
//   the digit count, scientific otherwise).
// - ShortestFloat(f): the shortest text that reads back as the same 32-bit float, in the same
//   general layout (5 for 5.0, 2.5, 0.1, 1E+07).
// - TwoDigits(n): a whole number with at least two digits, zero-padded ("05", "00", "123", "-01").
// - SaturatingAdd/SaturatingMul: 32-bit results held at the limits instead of wrapping.
// - ParseInt32: a decimal integer text (optional sign, surrounding blanks), false when the text is
//   not one or does not fit in 32 bits.
#include <cstdint>
#include <string>

namespace NumberText {

std::string General(double value, int significantDigits);
std::string ShortestFloat(float value);
std::string TwoDigits(double wholeNumber);

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);
std::int32_t SaturatingMul(std::int32_t a, std::int32_t b);
bool ParseInt32(const std::string& text, std::int32_t& out);

}  // namespace NumberText
