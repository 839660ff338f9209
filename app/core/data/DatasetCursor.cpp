// The rows of a Dataset and its cursor: the current record's values, the
// listed rows' values for grids, bookmarks, and the moves.
//
// What must stay true: a bookmark names one row for as long as the dataset is
// open, across sorting, filtering, edits and applies, and rows read anew get
// bookmarks of a new range. A move posts a modified record first, is ignored
// while the listed rows are half changed (the dataset places the cursor
// itself), and tells the followers with currentChanged only when the current
// row changed. bof/eof are set at the ends and whenever nothing is listed.
//
// The dataset's jobs, one file each: Dataset.cpp (set-up), DatasetOpen.cpp
// (opening and reading), DatasetFields.cpp (fields), DatasetCursor.cpp (rows,
// bookmarks and the cursor), DatasetOrder.cpp (the local order),
// DatasetMasterDetail.cpp (following a master), DatasetEditing.cpp (editing)
// and DatasetUpdates.cpp (cached updates); Dataset_p.h holds what they share.
// Dataset.h states the contract of the whole.

#include "core/data/Dataset.h"
#include "core/data/Dataset_p.h"

#include <algorithm>

Dataset::Row *Dataset::currentRowPtr() const
{
    return cur_ >= 0 && size_t(cur_) < view_.size() ? view_[size_t(cur_)] : nullptr;
}

QVariant Dataset::currentValue(int field) const
{
    const Row *row = currentRowPtr();
    if (!row || field < 0 || size_t(field) >= row->values.size())
        return QVariant();
    return row->values[size_t(field)];
}

void Dataset::setCurrentValue(int field, const QVariant &value)
{
    setCurrentValue(field, QVariant(value));
}

void Dataset::setCurrentValue(int field, QVariant &&value, bool asStored)
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' ist nicht im Bearbeitungs- oder Einfügemodus.").arg(objectName()));
    Row *row = currentRowPtr();
    const Field &f = *fields_[size_t(field)];
    QVariant &slot = row->values[size_t(field)];
    // Filling many records sets mostly values of the field's own type: they
    // are stored as they come, without a converted copy.
    if (asStored || FieldValues::isStored(value, f.type()))
        slot = std::move(value);
    else
        slot = FieldValues::coerce(value, f.type(), f.name());
    if (row->status == Row::Inserted && size_t(field) < row->assigned.size())
        row->assigned[size_t(field)] = true;
    modified_ = true;
    Q_EMIT rowChanged(cur_);
}

QVariant Dataset::valueAt(int row, int column) const
{
    if (row < 0 || size_t(row) >= view_.size() || column < 0 || size_t(column) >= fields_.size())
        return QVariant();
    return view_[size_t(row)]->values[size_t(column)];
}

Bookmark Dataset::bookmarkAt(int row) const
{
    if (row < 0 || size_t(row) >= view_.size())
        return 0;
    return view_[size_t(row)]->mark;
}

int Dataset::rowIndex(const Row *row) const
{
    if (cur_ >= 0 && size_t(cur_) < view_.size() && view_[size_t(cur_)] == row)
        return cur_;
    const auto it = std::find(view_.begin(), view_.end(), row);
    return it == view_.end() ? -1 : int(it - view_.begin());
}

Dataset::Row *Dataset::rowOfMark(Bookmark bookmark) const
{
    const Bookmark slot = bookmark - markBase_;
    if (bookmark <= 0 || slot < 0 || slot >= Bookmark(marks_.size()))
        return nullptr;
    return marks_[size_t(slot)];
}

int Dataset::rowOf(Bookmark bookmark) const
{
    const Row *row = rowOfMark(bookmark);
    return row ? rowIndex(row) : -1;
}

Bookmark Dataset::bookmark() const
{
    const Row *row = currentRowPtr();
    return row ? row->mark : 0;
}

bool Dataset::bookmarkValid(Bookmark bookmark) const
{
    return rowOf(bookmark) >= 0;
}

// Takes freshly read rows and gives them bookmarks of a new range, so a
// bookmark of the rows before never finds one of these.
void Dataset::adoptRows(std::vector<RowPtr> &&rows)
{
    rows_ = std::move(rows);
    markBase_ = nextMarkBase_;
    marks_.clear();
    marks_.reserve(rows_.size());
    for (const RowPtr &row : rows_)
        newBookmark(row.get());
}

Bookmark Dataset::newBookmark(Row *row)
{
    row->mark = markBase_ + Bookmark(marks_.size());
    marks_.push_back(row);
    return row->mark;
}

// A deleted row comes back: under its bookmark, or, when the rows were read
// anew since it was deleted, under a new one of the rows held now.
void Dataset::restoreBookmark(Row *row)
{
    const Bookmark slot = row->mark - markBase_;
    if (slot >= 0 && slot < Bookmark(marks_.size()))
        marks_[size_t(slot)] = row;
    else
        newBookmark(row);
}

void Dataset::forgetBookmark(const Row *row)
{
    const Bookmark slot = row->mark - markBase_;
    if (slot >= 0 && slot < Bookmark(marks_.size()) && marks_[size_t(slot)] == row)
        marks_[size_t(slot)] = nullptr;
}

void Dataset::moveTo(int row, bool bof, bool eof)
{
    const Row *before = currentRowPtr();
    cur_ = view_.empty() ? -1 : std::clamp(row, 0, int(view_.size()) - 1);
    bof_ = bof || view_.empty();
    eof_ = eof || view_.empty();
    if (currentRowPtr() != before)
        Q_EMIT currentChanged();
}

void Dataset::first()
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    moveTo(0, true, false);
}

void Dataset::last()
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    moveTo(int(view_.size()) - 1, false, true);
}

void Dataset::next()
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    if (cur_ + 1 < int(view_.size()))
        moveTo(cur_ + 1, false, false);
    else
        eof_ = true;
}

void Dataset::prior()
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    if (cur_ > 0)
        moveTo(cur_ - 1, false, false);
    else
        bof_ = true;
}

void Dataset::setRecNo(int recNo)
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    if (recNo >= 1 && recNo <= int(view_.size()))
        moveTo(recNo - 1, false, false);
}

void Dataset::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    if (ignoresMoves())
        return;
    checkBrowseMode();
    const int row = rowOf(bookmark);
    if (row < 0)
        throw DatabaseError(QStringLiteral("Datensatz nicht gefunden."));
    moveTo(row, false, false);
}

bool Dataset::locate(const QString &fieldName, const QVariant &value)
{
    checkActive();
    const Field &f = fieldByName(fieldName);
    if (ignoresMoves())
        return false;
    checkBrowseMode();
    QVariant wanted;
    if (!FieldValues::tryCoerce(value, f.type(), wanted) || wanted.isNull())
        return false;
    const size_t column = size_t(f.index());
    for (size_t i = 0; i < view_.size(); ++i) {
        if (FieldValues::equal(view_[i]->values[column], wanted)) {
            moveTo(int(i), false, false);
            return true;
        }
    }
    return false;
}
