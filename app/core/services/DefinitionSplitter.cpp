/*
 * Cuts definition text into rows at each ';' and into fields at each '|', filling a two-level
 * table or a flat list. Both splitters size an empty target from delimiter counts, then walk the
 * text once with takePiece, which consumes the text from the front.
 */
#include "core/services/DefinitionSplitter.h"

namespace {

// Takes everything before the first `delimiter` and removes it, delimiter
// included, from the front of `rest`. Without a delimiter the piece is empty
// and `rest` stays as it is.
QStringView takePiece(QStringView &rest, QChar delimiter)
{
    const qsizetype at = rest.indexOf(delimiter);
    if (at < 0)
        return {};
    const QStringView piece = rest.left(at);
    rest = rest.mid(at + 1);
    return piece;
}

// Every character with a code of 32 or below counts as blank, so empty text is blank too.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

} // namespace

int CountChar(const QString &text, QChar ch) { return static_cast<int>(text.count(ch)); }

int CountRecords(const QString &text) { return CountChar(text, QLatin1Char(';')); }

int SplitTable(TDim2Arr &table, int rowCount, int colCount, const QString &text, int firstRow,
               int lastRow, int firstCol, int lastCol)
{
    // For "a|b|;c|d|;" with both counts 0 this gives 2 rows of 4 columns, because the '|' are
    // counted over the whole text rather than per row.
    if (table.isEmpty()) {
        if (rowCount == 0)
            rowCount = CountRecords(text);
        if (colCount == 0)
            colCount = CountChar(text, QLatin1Char('|'));
        rowCount = qMax(rowCount, 0);
        colCount = qMax(colCount, 0);
        table = TDim2Arr(rowCount, TFeldArr(colCount));
    }
    // Blank text leaves a freshly sized table with all fields empty.
    if (isBlank(text))
        return rowCount;

    const int rowEnd = lastRow < 0 ? static_cast<int>(table.size()) - 1 : lastRow;
    QStringView rest(text);
    for (int r = qMax(firstRow, 0); r <= rowEnd; ++r) {
        // The first row of the text goes into table row firstRow, not row 0. A row missing from
        // the text is taken as empty, so its fields become empty strings.
        QStringView row = takePiece(rest, QLatin1Char(';'));
        if (r >= table.size())
            break;
        TFeldArr &fields = table[r];
        const int colEnd = lastCol < 0 ? static_cast<int>(fields.size()) - 1 : lastCol;
        // The first field of a row goes into column firstCol.
        for (int c = qMax(firstCol, 0); c <= colEnd && c < fields.size(); ++c)
            fields[c] = takePiece(row, QLatin1Char('|')).toString();
    }
    // This is the rowCount as passed or counted, not re-read from an already sized table.
    return rowCount;
}

TDim2Arr SplitTable(const QString &text, int colCount)
{
    TDim2Arr table;
    SplitTable(table, 0, colCount, text);
    return table;
}

int SplitRecords(TFeldArr &list, int count, const QString &text)
{
    if (list.isEmpty()) {
        if (count == 0)
            count = CountRecords(text);
        list = TFeldArr(qMax(count, 0));
    }
    if (isBlank(text))
        return count;
    QStringView rest(text);
    // Missing pieces become empty strings, and pieces beyond the list's size are never read.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i] = takePiece(rest, QLatin1Char(';')).toString();
    return count;
}
