#pragma once
// Splitting of definition lists: rows end with ';', fields inside a row end
// with '|'. Nothing is trimmed or converted and there is no escape; a row has
// as many fields as it has '|', and text after the last delimiter is not read.

#include "core/services/struktur.h"

#include <QChar>
#include <QString>

// Occurrences of `ch` in the whole text.
int CountChar(const QString &text, QChar ch);
// Rows of a definition text: the number of ';'.
int CountRecords(const QString &text);

// Splits `text` into `table`. An empty table is sized first: `rowCount` 0
// counts the rows (';'), `colCount` 0 counts every '|' of the text. Pieces are
// stored from the window's first row and column on; a last row or column of -1
// means up to the end of the table. A table that was already sized is neither
// grown nor cleared, and pieces that fall outside it are dropped.
// Returns the row count of the table.
int SplitTable(TDim2Arr &table, int rowCount, int colCount, const QString &text, int firstRow = 0,
               int lastRow = -1, int firstCol = 0, int lastCol = -1);
// The usual form: a new table of `colCount` columns with one row per ';'.
TDim2Arr SplitTable(const QString &text, int colCount);

// Splits a ';'-terminated list. An empty list is sized first (`count` 0 counts
// the ';'); a list that was already sized keeps its size.
int SplitRecords(TFeldArr &list, int count, const QString &text);
