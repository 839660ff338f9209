// The fertiliser balance of one nutrient: applied minus need as the dialog
// shows it, and whether it counts as covered or as a shortfall.

#include "records/core/FertiliserBalance.h"
#include "core/services/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(FertiliserBalance, IsAppliedMinusNeedOfTheTwoShownAmounts)
{
    const struct {
        const char *applied;
        const char *need;
        const char *balance;
        BalanceClass marked;
    } cases[] = {
        {"150,00", "180,00", "-30,00", BalanceClass::Shortfall},
        {"80,00", "80,00", "0,00", BalanceClass::Covered},
        // A crop that brings lime along has a negative CaO need.
        {"0,00", "-50,00", "50,00", BalanceClass::Covered},
        {"23,00", "60,00", "-37,00", BalanceClass::Shortfall},
        {"abc", "40,00", "-40,00", BalanceClass::Shortfall},
        {"", "", "0,00", BalanceClass::Covered},
        // Each operand is rounded to what is shown before the subtraction:
        // 0,01 - 0,00, although the exact difference would show 0,00.
        {"0,006", "0,004", "0,01", BalanceClass::Covered},
        {"1234567,89", "0,01", "1234567,88", BalanceClass::Covered},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.applied) + " - " + c.need);
        const QString balance = CalcNutrientBalance(S(c.applied), S(c.need));
        EXPECT_EQ(balance.toStdString(), c.balance);
        EXPECT_EQ(ClassifyBalance(balance), c.marked);
    }
}

TEST(FertiliserBalance, IsAShortfallOnlyBelowZeroAtTwoDecimals)
{
    const struct {
        const char *balance;
        BalanceClass marked;
    } cases[] = {
        {"-0,01", BalanceClass::Shortfall},
        {"-0,004", BalanceClass::Covered}, // shows as 0,00
        {"0,00", BalanceClass::Covered},
        {"", BalanceClass::Covered},
        {"-1e3", BalanceClass::Shortfall},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyBalance(S(c.balance)), c.marked) << c.balance;
}

} // namespace
