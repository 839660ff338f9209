/*
 * Computes applied minus need as two-decimal fixed-point text, and classes a balance as a
 * shortfall only when it reads below zero.
 */
#include "records/core/FertiliserBalance.h"

#include "core/services/Numbers.h"

QString CalcNutrientBalance(const QString &appliedText, const QString &needText)
{
    const QString zero = QStringLiteral("0");
    return CalcFixedPoint(QStringLiteral("-"), 2, appliedText, needText, zero, zero);
}

BalanceClass ClassifyBalance(const QString &balanceText)
{
    return ParseFloatRounded(balanceText, 2) < 0 ? BalanceClass::Shortfall : BalanceClass::Covered;
}
