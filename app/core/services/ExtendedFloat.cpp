/*
 * Implements the software extended-precision number (sign, 64-bit significand, binary exponent)
 * and the parts of its hardware counterpart that are not inline. Each conversion and arithmetic
 * operation first forms an exact or wider intermediate: a 128-bit hi:lo pair plus a sticky flag
 * for lost nonzero bits. Round128 takes that intermediate, normalizes it and rounds it once to
 * nearest, ties to even. Results are built only through SoftFloat80Access::make, which gives every
 * zero exponent 0. Decimal text is converted through BigUInt, by an exact product for non-negative
 * powers of ten and by long division otherwise, while Split backs the integer roundings.
 */
#include "core/services/ExtendedFloat.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace extended {

// Friend helper that assembles a SoftFloat80 from raw fields without normalizing, so callers must
// pass a significand that is either zero or has its top bit set.
struct SoftFloat80Access {
    static SoftFloat80 make(bool negative, int exponent, std::uint64_t significand)
    {
        SoftFloat80 x;
        x.negative_ = negative;
        // A zero keeps its sign but always gets exponent 0, so zeros differ only in the sign,
        // which comparison ignores.
        x.exponent_ = significand == 0 ? 0 : exponent;
        x.significand_ = significand;
        return x;
    }
};

namespace {

// Rounds (hi:lo) × 2^exponent, plus `sticky` standing for non-zero bits below lo,
// to a 64-bit significand, nearest with ties to even.
SoftFloat80 Round128(bool negative, int exponent, std::uint64_t hi, std::uint64_t lo, bool sticky)
{
    if (hi == 0 && lo == 0)
        return SoftFloat80Access::make(negative, 0, 0);
    // Moving lo into hi leaves hi nonzero below, so countl_zero yields 0 to 63 and the shift by 64
    // - shift stays defined.
    if (hi == 0) {
        hi = lo;
        lo = 0;
        exponent -= 64;
    }
    // Normalizing puts the top set bit at bit 63; e.g. FromMagnitude(5) arrives as hi 0, lo 5,
    // becomes hi 5 at exponent -64, then shift 61 gives hi 5×2^61 at exponent -125, returned with
    // exponent -61.
    const int shift = std::countl_zero(hi);
    if (shift > 0) {
        hi = (hi << shift) | (lo >> (64 - shift));
        lo <<= shift;
        exponent -= shift;
    }
    // value = hi × 2^(exponent + 64) + lo × 2^exponent
    const bool roundBit = (lo >> 63) != 0;
    // The bits of lo below the round bit and the caller's sticky flag together tell whether the
    // value lies above the halfway point.
    const bool rest = (lo << 1) != 0 || sticky;
    std::uint64_t significand = hi;
    int resultExponent = exponent + 64;
    // Round up when above half, or on an exact tie when the kept significand is odd, so ties go to
    // the even neighbour.
    if (roundBit && (rest || (significand & 1u) != 0)) {
        ++significand;
        // All ones plus one wraps to 0: the value is 2^64 × 2^exponent, written as 2^63 with the
        // exponent raised by one.
        if (significand == 0) {
            significand = std::uint64_t(1) << 63;
            ++resultExponent;
        }
    }
    return SoftFloat80Access::make(negative, resultExponent, significand);
}

// Exact for any magnitude, since a 64-bit integer needs no rounding; Round128 only normalizes it.
SoftFloat80 FromMagnitude(bool negative, std::uint64_t magnitude)
{
    return Round128(negative, 0, 0, magnitude, false);
}

// Full 128-bit product from four 32×32 partial products; middle sums three values below 2^32 each,
// so it cannot overflow, and its upper bits carry into hi.
void Multiply64(std::uint64_t a, std::uint64_t b, std::uint64_t &hi, std::uint64_t &lo)
{
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// Unsigned integer of any size, little-endian 32-bit limbs without leading
// zero limbs; only what the decimal conversion needs.
class BigUInt {
public:
    bool isZero() const { return limbs_.empty(); }

    // Computes *this × factor + addend limb by limb; on a zero value the addend alone becomes the
    // first limb, and a zero addend leaves zero empty, keeping the no-leading-zero rule.
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t &limb : limbs_) {
            const std::uint64_t t = std::uint64_t(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    int bitLength() const
    {
        if (limbs_.empty())
            return 0;
        // Counts bits up to the highest set one, e.g. limbs {0, 1} give 32 + 1 = 33.
        return static_cast<int>(limbs_.size() - 1) * 32 + (32 - std::countl_zero(limbs_.back()));
    }

    bool bit(int index) const
    {
        const auto limb = static_cast<std::size_t>(index / 32);
        return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1u) != 0;
    }

    // True when any bit below `index` is set.
    bool anyBitBelow(int index) const
    {
        for (int i = 0; i < index; ++i) {
            if (bit(i))
                return true;
        }
        return false;
    }

    // Bits [from, from + count) as a number, count <= 64.
    std::uint64_t bits(int from, int count) const
    {
        std::uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 1) | (from + i >= 0 && bit(from + i) ? 1u : 0u);
        return value;
    }

    void shiftLeft(int count)
    {
        if (limbs_.empty() || count <= 0)
            return;
        const auto whole = static_cast<std::size_t>(count / 32);
        const int part = count % 32;
        // Whole limbs are inserted at the low end, then the remaining 1 to 31 bits are shifted
        // across limbs, the bits pushed out of each limb carried into the next and, at the top,
        // into a new limb.
        limbs_.insert(limbs_.begin(), whole, 0u);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = whole; i < limbs_.size(); ++i) {
                const std::uint32_t next = limbs_[i] >> (32 - part);
                limbs_[i] = (limbs_[i] << part) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
    }

    void shiftRightOne()
    {
        // Each limb takes the low bit of the limb above as its new bit 31; trim drops a top limb
        // that became zero.
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            limbs_[i] >>= 1;
            if (i + 1 < limbs_.size())
                limbs_[i] |= limbs_[i + 1] << 31;
        }
        trim();
    }

    // *this -= other, where *this >= other.
    void subtract(const BigUInt &other)
    {
        // Borrowing subtraction in 64-bit signed arithmetic; the loop visits only this value's
        // limbs, which is why other must not exceed it.
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = std::int64_t(limbs_[i]) - borrow
                - (i < other.limbs_.size() ? std::int64_t(other.limbs_[i]) : 0);
            borrow = t < 0 ? 1 : 0;
            if (t < 0)
                t += std::int64_t(1) << 32;
            limbs_[i] = static_cast<std::uint32_t>(t);
        }
        trim();
    }

    friend int Compare(const BigUInt &a, const BigUInt &b)
    {
        // Because trim keeps no leading zero limbs, more limbs means a larger value; equal sizes
        // are compared from the top limb down.
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    void trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// Builds 10^n from 1 by factors of 10^9, which fit a limb, then single tens; e.g. n = 20 takes two
// 10^9 steps and two 10 steps.
BigUInt PowerOfTen(int n)
{
    BigUInt result;
    result.multiplyAdd(1, 1);
    for (; n >= 9; n -= 9)
        result.multiplyAdd(1000000000u, 0);
    for (; n > 0; --n)
        result.multiplyAdd(10u, 0);
    return result;
}

} // namespace

SoftFloat80 SoftFloat80::fromInt64(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic gives 2^63 for INT64_MIN, where signed negation would
    // overflow.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return FromMagnitude(negative, magnitude);
}

SoftFloat80 SoftFloat80::fromDouble(double value)
{
    if (value == 0)
        return SoftFloat80Access::make(std::signbit(value), 0, 0);
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // The fraction × 2^53 is an integer below 2^53, exact for a double's significand, so value =
    // significand × 2^(exponent - 53) and Round128 only normalizes.
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return Round128(value < 0, exponent - 53, 0, significand, false);
}

SoftFloat80 SoftFloat80::fromLongDouble(long double value)
{
    if (value == 0)
        return SoftFloat80Access::make(std::signbit(value), 0, 0);
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    // Where long double is wider than 64 bits (quad), the bits beyond the first
    // 64 take part in the rounding; otherwise they are zero.
    const long double scaled = std::ldexp(fraction, 64);
    // scaled lies in [2^63, 2^64): whole holds the first 64 significand bits, rest the next 64,
    // and anything left after restWhole becomes the sticky flag.
    const long double whole = std::trunc(scaled);
    const long double rest = std::ldexp(scaled - whole, 64);
    const long double restWhole = std::trunc(rest);
    // hi:lo is the fraction scaled by 2^128, hence exponent - 128.
    return Round128(value < 0, exponent - 128, static_cast<std::uint64_t>(whole),
                    static_cast<std::uint64_t>(restWhole), rest != restWhole);
}

SoftFloat80 SoftFloat80::fromDecimal(bool negative, std::string_view digits, int exponent10)
{
    // Digits beyond these cannot move the rounding of a 64-bit significand for
    // any value the program reads; they only tell that something follows.
    constexpr std::size_t MaxDigits = 800;
    // Leading zeros are dropped so that MaxDigits counts significant digits; an all-zero or empty
    // text gives a signed zero.
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    digits.remove_prefix(first);
    if (digits.empty())
        return SoftFloat80Access::make(negative, 0, 0);

    BigUInt numerator;
    const std::size_t used = digits.size() < MaxDigits ? digits.size() : MaxDigits;
    for (std::size_t i = 0; i < used; ++i)
        numerator.multiplyAdd(10u, static_cast<std::uint32_t>(digits[i] - '0'));
    // Ignored digits still count as powers of ten; e.g. 805 digits keep 800 and add 5 to
    // exponent10.
    exponent10 += static_cast<int>(digits.size() - used);
    if (digits.substr(used).find_first_not_of('0') != std::string_view::npos) {
        // A nonzero ignored tail is represented by one extra digit 1, which keeps the value
        // strictly between the truncated number and the next one, as a sticky bit does; the
        // exponent drops by one to make room.
        numerator.multiplyAdd(10u, 1u);
        --exponent10;
    }

    // Non-negative exponent: the product is an exact integer, multiplied in steps of 10^9 and then
    // by single tens.
    if (exponent10 >= 0) {
        BigUInt product = numerator;
        for (int n = exponent10; n >= 9; n -= 9)
            product.multiplyAdd(1000000000u, 0);
        for (int n = exponent10 % 9; n > 0; --n)
            product.multiplyAdd(10u, 0);
        const int length = product.bitLength();
        // Up to 128 bits fit hi:lo exactly; longer products keep their top 128 bits at exponent
        // from and pass whether any lower bit is set as sticky.
        if (length <= 128)
            return Round128(negative, 0, product.bits(64, 64), product.bits(0, 64), false);
        const int from = length - 128;
        return Round128(negative, from, product.bits(from + 64, 64), product.bits(from, 64),
                        product.anyBitBelow(from));
    }

    // numerator / 10^-e: a quotient of at least 66 bits, then round.
    const BigUInt divisor = PowerOfTen(-exponent10);
    // Scale so that the quotient has 66 or 67 bits.
    const int shift = divisor.bitLength() - numerator.bitLength() + 66;
    // Scaling the numerator by 2^shift, or the divisor by 2^-shift when shift is negative, makes
    // their bit lengths differ by 66, which puts the quotient between 2^65 and 2^67.
    BigUInt remainder = numerator;
    BigUInt step = divisor;
    if (shift >= 0)
        remainder.shiftLeft(shift);
    else
        step.shiftLeft(-shift);
    constexpr int QuotientBits = 68; // the quotient is below 2^67
    // step starts as the scaled divisor times 2^67 and halves each round, a restoring division
    // that sets quotient bit b whenever the remainder still holds step; bits 64 to 67 go to hi.
    step.shiftLeft(QuotientBits - 1);
    std::uint64_t hi = 0, lo = 0;
    for (int b = QuotientBits - 1; b >= 0; --b) {
        if (Compare(remainder, step) >= 0) {
            remainder.subtract(step);
            if (b >= 64)
                hi |= std::uint64_t(1) << (b - 64);
            else
                lo |= std::uint64_t(1) << b;
        }
        step.shiftRightOne();
    }
    // The quotient is numerator × 2^shift / divisor, so its exponent is -shift; a nonzero
    // remainder is the sticky flag.
    return Round128(negative, -shift, hi, lo, !remainder.isZero());
}

SoftFloat80 operator*(SoftFloat80 a, SoftFloat80 b)
{
    // The sign is the XOR of the operand signs, also for a zero result.
    const bool negative = a.negative_ != b.negative_;
    if (a.isZero() || b.isZero())
        return SoftFloat80Access::make(negative, 0, 0);
    std::uint64_t hi = 0, lo = 0;
    Multiply64(a.significand_, b.significand_, hi, lo);
    // The 128-bit product of two significands is exact, so Round128 rounds once; exponents add.
    return Round128(negative, a.exponent_ + b.exponent_, hi, lo, false);
}

SoftFloat80 operator/(SoftFloat80 a, SoftFloat80 b)
{
    const bool negative = a.negative_ != b.negative_;
    if (a.isZero() || b.isZero())
        return SoftFloat80Access::make(negative, 0, 0);
    // Long division: 66 quotient bits of a.significand × 2^65 / b.significand
    // and the remainder, enough for a correctly rounded 64-bit result.
    const std::uint64_t divisor = b.significand_;
    std::uint64_t remainder = a.significand_;
    std::uint64_t hi = 0, lo = 0;
    // Both significands have bit 63 set, so the first quotient bit is 0 or 1 and, after 65 more,
    // the quotient stays below 2^66.
    if (remainder >= divisor) {
        remainder -= divisor;
        lo = 1;
    }
    for (int i = 0; i < 65; ++i) {
        const bool carry = (remainder >> 63) != 0; // 2 × remainder overflows 64 bits
        remainder <<= 1;
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        // When doubling carried out, the true remainder is at least 2^64, above any divisor, so
        // the subtraction is due regardless of the compare.
        if (carry || remainder >= divisor) {
            remainder -= divisor; // modulo 2^64 gives the true difference, below divisor
            lo |= 1;
        }
    }
    // The quotient carries 65 extra doubled bits, hence the -65 in the exponent; a leftover
    // remainder marks nonzero bits below.
    return Round128(negative, a.exponent_ - b.exponent_ - 65, hi, lo, remainder != 0);
}

namespace {

// Integer part and the fraction compared with one half, for a value below 2^64.
struct SplitValue {
    std::uint64_t whole;
    int fractionVsHalf; // -1 below, 0 exactly, 1 above one half
};

SplitValue Split(std::uint64_t significand, int exponent)
{
    // exponent is in [-64, -1] here
    const int shift = -exponent;
    // shift is 1 to 64, and a shift by 64 is undefined in C++, so that case is spelled out; e.g.
    // 2.5 = (5×2^61) × 2^-62 gives whole 2 and fraction 2^61, equal to half, so fractionVsHalf is
    // 0.
    const std::uint64_t whole = shift == 64 ? 0 : significand >> shift;
    const std::uint64_t fraction =
        shift == 64 ? significand : significand & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    return {whole, fraction < half ? -1 : (fraction == half ? 0 : 1)};
}

} // namespace

SoftFloat80 SoftFloat80::roundedToInteger() const
{
    // A non-negative exponent already means an integer.
    if (isZero() || exponent_ >= 0)
        return *this;
    // Below -64 the value is under 2^64 × 2^-65 = 1/2, so it rounds to zero; at exactly -64 Split
    // handles values in [1/2, 1).
    if (exponent_ < -64)
        return SoftFloat80Access::make(negative_, 0, 0); // below one half
    const SplitValue split = Split(significand_, exponent_);
    std::uint64_t result = split.whole;
    // Ties to even: 2.5 gives 2 and 3.5 gives 4; whole is below 2^63, so the increment cannot
    // overflow.
    if (split.fractionVsHalf > 0 || (split.fractionVsHalf == 0 && (result & 1u) != 0))
        ++result;
    // A zero result keeps the sign of the input.
    if (result == 0)
        return SoftFloat80Access::make(negative_, 0, 0);
    return FromMagnitude(negative_, result);
}

SoftFloat80 SoftFloat80::roundedHalfAway() const
{
    if (isZero() || exponent_ >= 0)
        return *this;
    if (exponent_ < -64)
        return SoftFloat80Access::make(negative_, 0, 0);
    const SplitValue split = Split(significand_, exponent_);
    // Ties go up in magnitude, so 2.5 gives 3 and -2.5 gives -3.
    const std::uint64_t result = split.whole + (split.fractionVsHalf >= 0 ? 1u : 0u);
    if (result == 0)
        return SoftFloat80Access::make(negative_, 0, 0);
    return FromMagnitude(negative_, result);
}

std::optional<std::int64_t> SoftFloat80::toInt64() const
{
    if (isZero())
        return 0;
    if (exponent_ < 0) {
        // The low bits shifted out must be zero for an integer; from exponent -64 down a nonzero
        // value is below 1.
        if (exponent_ <= -64 || (significand_ & ((std::uint64_t(1) << -exponent_) - 1)) != 0)
            return std::nullopt; // not an integer
    } else if (exponent_ > 0) {
        return std::nullopt; // at least 2^64
    }
    const std::uint64_t magnitude = exponent_ < 0 ? significand_ >> -exponent_ : significand_;
    const std::uint64_t limit = std::uint64_t(1) << 63;
    // With exponent 0 the magnitude has bit 63 set, so only -2^63 fits, returned as INT64_MIN
    // because +2^63 has no int64 form.
    if (negative_) {
        if (magnitude > limit)
            return std::nullopt;
        return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude >= limit)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

SoftFloat80 SoftFloat80::truncated() const
{
    if (isZero() || exponent_ >= 0)
        return *this;
    // An exponent of -64 or lower means a magnitude below 1, which truncates to a signed zero.
    if (exponent_ <= -64)
        return SoftFloat80Access::make(negative_, 0, 0);
    const std::uint64_t whole = significand_ >> -exponent_;
    if (whole == 0)
        return SoftFloat80Access::make(negative_, 0, 0);
    return FromMagnitude(negative_, whole);
}

SoftFloat80 SoftFloat80::negated() const
{
    // Flips the sign of a zero as well, keeping exponent and significand.
    return SoftFloat80Access::make(!negative_, exponent_, significand_);
}

double SoftFloat80::toDouble() const
{
    if (isZero())
        return negative_ ? -0.0 : 0.0;
    // Keeps the top 53 significand bits and rounds the 11 dropped ones to nearest even; 0x400 is
    // exactly half, so e.g. dropped 0x400 with an odd kept rounds up.
    std::uint64_t kept = significand_ >> 11;
    const std::uint64_t dropped = significand_ & 0x7FFu;
    int exponent = exponent_ + 11;
    if (dropped > 0x400u || (dropped == 0x400u && (kept & 1u) != 0)) {
        ++kept;
        // Rounding all ones up gives 2^53, halved with the exponent raised so it stays 53 bits.
        if (kept == (std::uint64_t(1) << 53)) {
            kept >>= 1;
            ++exponent;
        }
    }
    const double magnitude = std::ldexp(static_cast<double>(kept), exponent);
    return negative_ ? -magnitude : magnitude;
}

long double SoftFloat80::toLongDouble() const
{
    if (isZero())
        return negative_ ? -0.0L : 0.0L;
#if LDBL_MANT_DIG >= 64
    const long double magnitude = std::ldexp(static_cast<long double>(significand_), exponent_);
    return negative_ ? -magnitude : magnitude;
#else
    return static_cast<long double>(toDouble());
#endif
}

std::partial_ordering operator<=>(const SoftFloat80 &a, const SoftFloat80 &b)
{
    const bool aNegative = a.isNegative();
    const bool bNegative = b.isNegative();
    // Zeros are equal whatever their signs; isNegative ignores the sign of zero, so -0 against a
    // positive value is settled by magnitudes.
    if (a.isZero() && b.isZero())
        return std::partial_ordering::equivalent;
    if (aNegative != bNegative)
        return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
    // Same sign: order the magnitudes (a zero is below every other magnitude).
    std::partial_ordering magnitude = std::partial_ordering::equivalent;
    // Normalized significands make a larger exponent mean a larger magnitude; equal exponents
    // compare significands.
    if (a.isZero())
        magnitude = std::partial_ordering::less;
    else if (b.isZero())
        magnitude = std::partial_ordering::greater;
    else if (a.exponent_ != b.exponent_)
        magnitude = a.exponent_ < b.exponent_ ? std::partial_ordering::less : std::partial_ordering::greater;
    else
        magnitude = a.significand_ <=> b.significand_;
    // For negative values the magnitude order is reversed.
    if (!aNegative)
        return magnitude;
    if (magnitude == std::partial_ordering::less)
        return std::partial_ordering::greater;
    if (magnitude == std::partial_ordering::greater)
        return std::partial_ordering::less;
    return magnitude;
}

#if LDBL_MANT_DIG == 64
HardFloat80 HardFloat80::fromDecimal(bool negative, std::string_view digits, int exponent10)
{
    // Text with no nonzero digit, empty included, gives a signed zero without parsing.
    if (digits.find_first_not_of('0') == std::string_view::npos)
        return HardFloat80(negative ? -0.0L : 0.0L);
    // Builds text such as -125e-2 for digits 125 and exponent -2 and parses it in scientific
    // notation.
    std::string text;
    text.reserve(digits.size() + 16);
    if (negative)
        text += '-';
    text.append(digits);
    text += 'e';
    text += std::to_string(exponent10);
    long double value = 0;
    // from_chars never consults the locale.
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
    return HardFloat80(value);
}

// nearbyint follows the current rounding mode, which rounds ties to even under the default mode,
// as SoftFloat80::roundedToInteger does.
HardFloat80 HardFloat80::roundedToInteger() const { return HardFloat80(std::nearbyint(value_)); }

HardFloat80 HardFloat80::roundedHalfAway() const { return HardFloat80(std::round(value_)); }

HardFloat80 HardFloat80::truncated() const { return HardFloat80(std::trunc(value_)); }

std::optional<std::int64_t> HardFloat80::toInt64() const
{
    constexpr long double TwoTo63 = 9223372036854775808.0L;
    // The range test is written so that NaN fails it too; values must lie in [-2^63, 2^63) and
    // have no fraction.
    if (!(value_ >= -TwoTo63 && value_ < TwoTo63) || std::trunc(value_) != value_)
        return std::nullopt;
    return static_cast<std::int64_t>(value_);
}
#endif

} // namespace extended
