// Integer-times-decimal arithmetic as the 8087 did it: the constant's double
// value times the integer, held without rounding, truncated toward zero.
// Done in exact integer arithmetic so every compiler gives the same results,
// whether or not its long double has a 64-bit mantissa.
#pragma once

#include <cmath>
#include <cstdint>

namespace xp {

__extension__ typedef __int128 i128;

namespace detail {
// c = mantissa / 2^shift exactly, mantissa a 53-bit integer.
struct Exact {
    i128 mantissa;
    int shift;
};
inline Exact exact(double c) {
    int exponent = 0;
    double fraction = std::frexp(c, &exponent);  // c = fraction * 2^exponent
    auto mantissa = static_cast<i128>(std::ldexp(fraction, 53));
    return {mantissa, 53 - exponent};
}
// numerator / 2^shift truncated toward zero
inline long shift_trunc(i128 numerator, int shift) {
    if (shift <= 0) return static_cast<long>(numerator << -shift);
    i128 magnitude = numerator < 0 ? -numerator : numerator;
    magnitude >>= shift;
    return static_cast<long>(numerator < 0 ? -magnitude : magnitude);
}
}  // namespace detail

// trunc(n * c)
inline long mul_trunc(long n, double c) {
    auto e = detail::exact(c);
    return detail::shift_trunc(static_cast<i128>(n) * e.mantissa, e.shift);
}

// trunc(a + n * c)
inline long mul_add_trunc(long a, long n, double c) {
    auto e = detail::exact(c);
    i128 sum = static_cast<i128>(n) * e.mantissa;
    if (e.shift >= 0)
        sum += static_cast<i128>(a) << e.shift;
    else
        return a + mul_trunc(n, c);
    return detail::shift_trunc(sum, e.shift);
}

// trunc(n * c * m / d), evaluated left to right
inline long mul_mul_div_trunc(long n, double c, long m, long d) {
    auto e = detail::exact(c);
    i128 numerator = static_cast<i128>(n) * e.mantissa * m;
    i128 denominator = static_cast<i128>(d) << e.shift;
    return static_cast<long>(numerator / denominator);
}

// n * c > v
inline bool mul_greater(long n, double c, long v) {
    auto e = detail::exact(c);
    return static_cast<i128>(n) * e.mantissa > (static_cast<i128>(v) << e.shift);
}

}  // namespace xp
