// Whole-number and bit primitives on the engine's one number type, the double: saturating
// conversion to 64 bits, shifts, guarded division and remainder, integrality checks and the
// power-of-ten scaling of number literals. Errors are runtime errors with the user's text.
#pragma once

#include <cstdint>
#include <optional>

namespace tallix {

// 2^63: the first magnitude a signed 64-bit integer cannot hold.
inline constexpr double twoTo63 = 9223372036854775808.0;

// Truncates toward zero; NaN gives 0, values beyond the 64-bit range saturate.
std::int64_t toInt64(double x);

// Counts above 63, or negative, throw "Shift count out of range" (checked before `a`).
double shiftLeft(double a, double b);
// Arithmetic: copies the sign bit.
double shiftRight(double a, double b);
double bitAnd(double a, double b);
double bitOr(double a, double b);

// A zero divisor (either sign) throws "Division by zero"; NaN divides as IEEE says.
double divide(double a, double b);
// A zero divisor throws "Modulo by zero"; otherwise fmod (sign of the dividend, exact).
double modulo(double a, double b);

// False for infinities and NaN.
bool isInteger(double x);
// x as an integer when it is integral and within 0..max.
std::optional<std::int64_t> toCountInRange(double x, std::uint32_t max);

// Divides by 10^-power for negative powers, so that "0.1" is 1 / 10, the double nearest 0.1.
double scaleByPowerOfTen(double mantissa, int power);

} // namespace tallix
