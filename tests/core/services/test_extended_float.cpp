// The software extended precision stands in where the hardware has none. On x86
// both exist, so the software version is checked bit for bit against the
// hardware here.
#include "core/services/ExtendedFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using extended::SoftFloat80;

#if LDBL_MANT_DIG == 64
using extended::HardFloat80;

namespace {

// Same value and same sign of zero.
::testing::AssertionResult SameBits(SoftFloat80 soft, HardFloat80 hard)
{
    const long double s = soft.toLongDouble();
    const long double h = hard.toLongDouble();
    if (s == h && std::signbit(s) == std::signbit(h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "soft " << static_cast<double>(s) << " hard " << static_cast<double>(h)
                                         << " differ by " << static_cast<double>(s - h);
}

SoftFloat80 Soft(long double v) { return SoftFloat80::fromLongDouble(v); }
HardFloat80 Hard(long double v) { return HardFloat80(v); }

// Random values with full 64-bit significands, some with a half in the bits a
// conversion to double drops.
long double RandomValue(std::mt19937_64 &rng)
{
    std::uint64_t significand = rng() | (std::uint64_t(1) << 63);
    if (rng() % 4 == 0)
        significand = (significand & ~std::uint64_t(0x7FF)) | 0x400;
    const int exponent = static_cast<int>(rng() % 160) - 110;
    const long double value = std::ldexp(static_cast<long double>(significand), exponent);
    return rng() % 2 ? -value : value;
}

} // namespace

TEST(ExtendedFloat, SoftwareArithmeticMatchesHardwareBitForBit)
{
    std::mt19937_64 rng(20240305);
    for (int i = 0; i < 20000; ++i) {
        const long double a = RandomValue(rng);
        const long double b = RandomValue(rng);
        ASSERT_TRUE(SameBits(Soft(a) * Soft(b), Hard(a) * Hard(b)));
        ASSERT_TRUE(SameBits(Soft(a) / Soft(b), Hard(a) / Hard(b)));
        ASSERT_TRUE(SameBits(Soft(a).roundedToInteger(), Hard(a).roundedToInteger()));
        ASSERT_TRUE(SameBits(Soft(a).roundedHalfAway(), Hard(a).roundedHalfAway()));
        ASSERT_TRUE(SameBits(Soft(a).truncated(), Hard(a).truncated()));
        ASSERT_EQ(Soft(a).toDouble(), Hard(a).toDouble());
        ASSERT_EQ(Soft(a).toInt64(), Hard(a).toInt64());
        ASSERT_EQ(Soft(a) < Soft(b), a < b);
    }
    // Exact halves: k + 1/2 rounds to even, or away from zero.
    for (std::int64_t k = -6; k <= 6; ++k) {
        const long double half = static_cast<long double>(k) + 0.5L;
        EXPECT_TRUE(SameBits(Soft(half).roundedToInteger(), Hard(half).roundedToInteger())) << k;
        EXPECT_TRUE(SameBits(Soft(half).roundedHalfAway(), Hard(half).roundedHalfAway())) << k;
    }
    EXPECT_TRUE(SameBits(SoftFloat80::fromInt64(INT64_MIN), HardFloat80::fromInt64(INT64_MIN)));
    EXPECT_EQ(SoftFloat80::fromInt64(INT64_MIN).toInt64(), INT64_MIN);
}

TEST(ExtendedFloat, SoftwareDecimalConversionMatchesHardware)
{
    std::mt19937_64 rng(42);
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const int length = 1 + static_cast<int>(rng() % 30);
        for (int k = 0; k < length; ++k)
            digits += static_cast<char>('0' + rng() % 10);
        // Mostly amounts as typed: a few decimals ending in 5.
        if (rng() % 2)
            digits.back() = '5';
        const int exponent = static_cast<int>(rng() % 60) - 40;
        const bool negative = rng() % 2 != 0;
        ASSERT_TRUE(SameBits(SoftFloat80::fromDecimal(negative, digits, exponent),
                             HardFloat80::fromDecimal(negative, digits, exponent)))
            << digits << "e" << exponent;
    }
    for (int exponent : {-4900, -400, 300, 4900})
        EXPECT_TRUE(SameBits(SoftFloat80::fromDecimal(false, "123456789", exponent),
                             HardFloat80::fromDecimal(false, "123456789", exponent)))
            << exponent;
}

TEST(ExtendedFloat, DecimalScaleIsTheSameInSoftwareAndHardware)
{
    for (unsigned n = 0; n <= 18; ++n)
        EXPECT_TRUE(SameBits(extended::DecimalScale<SoftFloat80>(n), extended::DecimalScale<HardFloat80>(n)))
            << n;
    // The reason typed halves round down: the scale lies above one hundredth.
    EXPECT_GT(extended::DecimalScale<HardFloat80>(2).toLongDouble() * 12.5L, 0.125L);
}
#endif

TEST(ExtendedFloat, SoftwareRoundsTypedHalvesLikeTheProgram)
{
    // Independent of the hardware: the rounding the program's tables pin.
    const auto round = [](const char *digits, int exponent10, unsigned decimals) {
        const SoftFloat80 value = SoftFloat80::fromDecimal(false, digits, exponent10);
        return extended::RoundToScale(value, extended::DecimalScale<SoftFloat80>(decimals)).toDouble();
    };
    EXPECT_DOUBLE_EQ(round("125", -3, 2), 0.12);
    EXPECT_DOUBLE_EQ(round("375", -3, 2), 0.37);
    EXPECT_DOUBLE_EQ(round("135", -3, 2), 0.14);
    EXPECT_DOUBLE_EQ(round("25", -1, 0), 2);
    EXPECT_DOUBLE_EQ(round("35", -1, 0), 4);
}
