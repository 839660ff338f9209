#pragma once
// Measuring a report's texts. The layout places and wraps texts by these
// measures and the renderer draws them with the same font and the same room
// inside their frames, so a line measured to fit is drawn whole. Both take
// the font and the room from here and nowhere else.

#include "reports/ReportTemplate.h"

#include <QFont>
#include <QString>

constexpr double kReportMmPerInch = 25.4;

// Room between a text and its frame, in millimetres.
constexpr double kReportTextPadX = 0.6;
constexpr double kReportTextPadY = 0.3;

// The font a report font is measured and drawn in: metrics not snapped to a
// device's pixel grid, so a line that fits when measured fits on every device.
QFont ReportQFont(const ReportFont &font);

// The widest line of `text` with the room on both sides, in millimetres.
double ReportTextWidthMm(const ReportFont &font, const QString &text);

// The widest word of `text` (parted by white space) with the room on both
// sides, in millimetres.
double ReportLongestWordMm(const ReportFont &font, const QString &text);

// The height of `text` wrapped at words inside a frame `frameWidthMm` wide,
// with the room above and below, in millimetres.
double ReportWrappedHeightMm(const ReportFont &font, const QString &text, double frameWidthMm);
