#pragma once
// Extended precision: binary floating point with a 64-bit significand, every
// operation rounded to nearest with ties to even (the x87 extended format).
//
// The program's rounding of decimal numbers is defined in this precision (see
// DecimalScale): the scale 0.1^n is built by repeated squaring and lies slightly
// above its decimal value, which decides how typed halves round. GCC and Clang on
// x86 give it as `long double`; elsewhere (MSVC, ARM) a software version with the
// same results stands in. Never build this with fast-math: it relies on every
// operation being rounded exactly once.

#include <cfloat>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__FAST_MATH__)
#error "The rounding of amounts needs exact IEEE arithmetic; do not build with fast-math."
#endif

namespace extended {

// Software extended precision: value = (-1)^negative × significand × 2^exponent,
// the significand's top bit set unless the value is zero. Finite values only.
class SoftFloat80 {
public:
    constexpr SoftFloat80() = default; // +0

    static SoftFloat80 fromInt64(std::int64_t value);
    static SoftFloat80 fromDouble(double value);          // finite values
    static SoftFloat80 fromLongDouble(long double value); // finite values
    // (negative ? -1 : 1) × digits × 10^exponent10, correctly rounded (digits
    // beyond the 800th count only as "something follows"). Digits are ASCII
    // decimal digits; an empty text is zero. The caller keeps the magnitude within
    // about 10^±4900.
    static SoftFloat80 fromDecimal(bool negative, std::string_view digits, int exponent10);

    friend SoftFloat80 operator*(SoftFloat80 a, SoftFloat80 b);
    friend SoftFloat80 operator/(SoftFloat80 a, SoftFloat80 b); // b != 0

    SoftFloat80 roundedToInteger() const;  // nearest integer, ties to even
    SoftFloat80 roundedHalfAway() const;   // nearest integer, ties away from zero
    SoftFloat80 truncated() const;         // integer part, towards zero
    // The value as a 64-bit integer when it is one and fits.
    std::optional<std::int64_t> toInt64() const;
    SoftFloat80 negated() const;

    bool isZero() const { return significand_ == 0; }
    bool isNegative() const { return negative_ && significand_ != 0; }
    double toDouble() const;
    long double toLongDouble() const;

    std::uint64_t significand() const { return significand_; }
    int exponent() const { return exponent_; }

    friend std::partial_ordering operator<=>(const SoftFloat80 &a, const SoftFloat80 &b);
    friend bool operator==(const SoftFloat80 &a, const SoftFloat80 &b)
    {
        return (a <=> b) == std::partial_ordering::equivalent;
    }

private:
    friend struct SoftFloat80Access;
    bool negative_ = false;
    int exponent_ = 0;
    std::uint64_t significand_ = 0;
};

#if LDBL_MANT_DIG == 64
// The hardware's extended precision behind the same interface.
class HardFloat80 {
public:
    constexpr HardFloat80() = default;
    constexpr explicit HardFloat80(long double value) : value_(value) {}

    static HardFloat80 fromInt64(std::int64_t value) { return HardFloat80(static_cast<long double>(value)); }
    static HardFloat80 fromDouble(double value) { return HardFloat80(value); }
    static HardFloat80 fromLongDouble(long double value) { return HardFloat80(value); }
    static HardFloat80 fromDecimal(bool negative, std::string_view digits, int exponent10);

    friend HardFloat80 operator*(HardFloat80 a, HardFloat80 b) { return HardFloat80(a.value_ * b.value_); }
    friend HardFloat80 operator/(HardFloat80 a, HardFloat80 b) { return HardFloat80(a.value_ / b.value_); }

    HardFloat80 roundedToInteger() const;
    HardFloat80 roundedHalfAway() const;
    HardFloat80 truncated() const;
    std::optional<std::int64_t> toInt64() const;
    HardFloat80 negated() const { return HardFloat80(-value_); }

    bool isZero() const { return value_ == 0; }
    bool isNegative() const { return value_ < 0; }
    double toDouble() const { return static_cast<double>(value_); }
    long double toLongDouble() const { return value_; }

    friend std::partial_ordering operator<=>(const HardFloat80 &a, const HardFloat80 &b)
    {
        return a.value_ <=> b.value_;
    }
    friend bool operator==(const HardFloat80 &a, const HardFloat80 &b) { return a.value_ == b.value_; }

private:
    long double value_ = 0;
};
#endif

// DIDUD_SOFT_EXTENDED builds the software path on x86 too, to check it there.
#if LDBL_MANT_DIG == 64 && !defined(DIDUD_SOFT_EXTENDED)
using Float80 = HardFloat80;
#else
using Float80 = SoftFloat80;
#endif

// (1/10)^n by repeated squaring, each step rounded in extended precision.
template <class X>
X DecimalScale(unsigned n)
{
    X base = X::fromInt64(1) / X::fromInt64(10);
    X result = X::fromInt64(1);
    unsigned i = n;
    while (i > 0) {
        while ((i & 1u) == 0) {
            i >>= 1;
            base = base * base;
        }
        --i;
        result = result * base;
    }
    return result;
}

// value / scale rounded to the nearest integer (ties to even), times scale. A
// result of zero is +0, never -0.
template <class X>
X RoundToScale(X value, X scale)
{
    const X steps = (value / scale).roundedToInteger();
    if (steps.isZero())
        return X();
    return steps * scale;
}

} // namespace extended
