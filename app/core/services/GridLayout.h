#pragma once
// The saved column layout of a grid, as it is kept in the parameter file:
// section "Grid", key "dbgGrid" + the list's layout key, and a value holding,
// for every column in display order, "field#title#alignment#width;" with no
// separator between columns and nothing escaped.

#include <QList>
#include <QString>

struct GridColumnLayout {
    QString field;
    QString title;
    int alignment = 0; // 0 left, 1 right, 2 centre
    int width = 0;     // pixels
    bool operator==(const GridColumnLayout &) const = default;
};

// "dbgGrid" + layout key.
QString GridLayoutKey(const QString &layoutKey);

QString EncodeGridLayout(const QList<GridColumnLayout> &columns);

// One entry per ";"-terminated segment, in order. Text after the last ";" is
// no column. Numbers that do not read give 0.
QList<GridColumnLayout> DecodeGridLayout(const QString &value);

// The stored layout of a list, read from the parameter file at `iniPath`;
// empty when the path is empty or the file, section or key is missing.
QString ReadGridLayout(const QString &iniPath, const QString &layoutKey);
struct GridLayoutEntry {
    QString layoutKey;
    QString value; // as EncodeGridLayout gives it
};

// Stores layouts with one write of the parameter file. When the file cannot be
// written it stays as it was and the user is told once (kind F), however many
// layouts were to be stored; the result is then false. Does nothing (and is
// true) when `iniPath` is empty: no parameter file is known, e.g. after a
// failed start.
bool WriteGridLayouts(const QString &iniPath, const QList<GridLayoutEntry> &layouts);
bool WriteGridLayout(const QString &iniPath, const QString &layoutKey, const QString &value);
