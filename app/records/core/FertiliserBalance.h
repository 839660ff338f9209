#pragma once
// The fertiliser balance of a field, nutrient by nutrient: what was applied
// (the totals stored in the field record) against what its main crop needs
// (the crop list). A positive balance is a surplus, a negative one a
// shortfall. Nothing here reads the database or touches a control.

#include <QString>

// The balance as the dialog shows it: applied minus need, 2 decimals, in the
// fixed point of the program's amounts (e.g. "-30,00"). Each operand is read
// with 2 decimals first (ties to even, as every amount the user sees), so a
// balance is always the difference of the two texts shown beside it; a text
// that is no number counts as 0.
QString CalcNutrientBalance(const QString &appliedText, const QString &needText);

// How a balance is marked: zero and a surplus are covered, anything below
// zero (read with 2 decimals) is a shortfall.
enum class BalanceClass {
    Covered,   // shown green
    Shortfall, // shown red
};
BalanceClass ClassifyBalance(const QString &balanceText);
