// Editing a Dataset: edit, append (one record or many at once), post,
// cancel, delete and taking a delete back.
//
// What must stay true: editing never invents a record; a posted change is
// logged once per row in the order made (insert, update, delete) and, without
// cached updates, applied at once. A new record writes only the columns
// assigned to it (by a setter, the column defaults or the master). The state
// (browsing, inserting) and the cursor are settled before the followers hear
// of a change. Appending many records converts every value first, so a value
// that does not fit leaves the dataset as it was. A delete whose apply fails
// is taken back: the row is listed again at its place, current, and a change
// pending before the delete is pending again.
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

using namespace dataset_detail;

void Dataset::setState(DatasetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

void Dataset::checkBrowseMode()
{
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
}

bool Dataset::canModify() const
{
    return isActive() && !readOnly_ && database_ && !database_->isReadOnly() && !updatingTable_.isEmpty()
        && !keyIndexes_.empty()
        && std::find(writable_.begin(), writable_.end(), true) != writable_.end();
}

void Dataset::checkModifiable() const
{
    if (readOnly_)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' kann nicht geändert werden.").arg(objectName()));
}

bool Dataset::edit()
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return true;
    Row *row = currentRowPtr();
    if (!row)
        return false;
    checkModifiable();
    editBackup_ = row->values;
    assignedBackup_ = row->assigned;
    modified_ = false;
    setState(DatasetState::Edit);
    return true;
}

void Dataset::markModified()
{
    if (state_ == DatasetState::Edit)
        modified_ = true;
}

const std::vector<QVariant> &Dataset::evaluateDefaults()
{
    if (defaultsEvaluated_)
        return defaults_;
    defaults_.assign(fields_.size(), QVariant());
    defaultFields_.clear();
    Database &db = checkedDatabase();
    for (size_t i = 0; i < tableDefaults_.size(); ++i) {
        if (tableDefaults_[i].isEmpty())
            continue;
        // The expression is the table's own DEFAULT clause from the schema.
        Statement stmt(db, (QStringLiteral("SELECT ") + tableDefaults_[i]).toUtf8());
        if (stmt.step()) {
            QVariant value;
            const QVariant raw = readColumn(stmt.get(), 0);
            defaults_[i] = FieldValues::tryCoerce(raw, fields_[i]->type(), value) ? value : raw;
            if (!defaults_[i].isNull())
                defaultFields_.push_back(int(i));
        }
    }
    defaultsEvaluated_ = true;
    return defaults_;
}

Dataset::RowPtr Dataset::newRecord()
{
    RowPtr row = std::make_shared<Row>();
    row->status = Row::Inserted;
    row->values.resize(fields_.size());
    row->assigned.assign(fields_.size(), false);
    if (defaultValues_) {
        const std::vector<QVariant> &defaults = evaluateDefaults();
        for (int i : defaultFields_) {
            row->values[size_t(i)] = defaults[size_t(i)];
            row->assigned[size_t(i)] = true;
        }
    }
    if (linkedToMaster()) {
        // A new detail record belongs to the master's current record.
        const std::vector<int> detail = resolveFieldList(detailFields_);
        const std::vector<QVariant> master = currentMasterValues();
        for (size_t i = 0; i < detail.size() && i < master.size(); ++i) {
            QVariant value;
            const Field &f = *fields_[size_t(detail[i])];
            row->values[size_t(detail[i])] = FieldValues::tryCoerce(master[i], f.type(), value) ? value : master[i];
            row->assigned[size_t(detail[i])] = true;
        }
    }
    return row;
}

void Dataset::append()
{
    checkActive();
    checkBrowseMode();
    checkModifiable();
    RowPtr row = newRecord();
    const int pos = int(view_.size());
    {
        RowChange change(*this);
        insertReturn_ = bookmark();
        Row *added = row.get();
        newBookmark(added);
        rows_.push_back(std::move(row));
        Q_EMIT rowAboutToBeInserted(pos);
        view_.push_back(added);
        Q_EMIT rowInserted(pos);
    }
    // Insert state and cursor on the new record are both set before either is
    // told, so every follower sees the two together.
    modified_ = false;
    state_ = DatasetState::Insert;
    moveTo(pos, false, false);
    Q_EMIT stateChanged();
}

void Dataset::appendRecords(const std::vector<int> &fields, std::vector<std::vector<QVariant>> &&records)
{
    checkActive();
    checkBrowseMode();
    checkModifiable();
    for (int f : fields)
        field(f); // throws for a field the dataset does not have
    const RowPtr start = newRecord();
    for (int f : fields)
        start->assigned[size_t(f)] = true;
    // Every record is made before any is added: a value that does not fit
    // leaves the dataset as it was.
    std::vector<RowPtr> added;
    added.reserve(records.size());
    for (std::vector<QVariant> &record : records) {
        if (record.size() != fields.size())
            throw DatabaseError(QStringLiteral("Die Datenmenge '%1': ein neuer Datensatz hat %2 Werte für %3 Felder.")
                                    .arg(objectName())
                                    .arg(record.size())
                                    .arg(fields.size()));
        RowPtr row = std::make_shared<Row>(*start);
        for (size_t k = 0; k < fields.size(); ++k) {
            const Field &f = *fields_[size_t(fields[k])];
            QVariant &value = record[k];
            QVariant &slot = row->values[size_t(fields[k])];
            if (value.isNull()) // fits every field
                slot = QVariant();
            else
                slot = FieldValues::isStored(value, f.type()) ? std::move(value) : FieldValues::coerce(value, f.type(), f.name());
        }
        added.push_back(std::move(row));
    }
    if (added.empty())
        return;
    rows_.reserve(rows_.size() + added.size());
    marks_.reserve(marks_.size() + added.size());
    log_.reserve(log_.size() + added.size());
    for (RowPtr &row : added) {
        newBookmark(row.get());
        log_.push_back({LogEntry::Insert, row});
        rows_.push_back(std::move(row));
    }
    rebuildView(true);
    if (!cachedUpdates_)
        applyUpdates();
}

void Dataset::post()
{
    checkActive();
    Row *row = currentRowPtr();
    if (state_ == DatasetState::Edit) {
        if (modified_ && row->status == Row::Unchanged) {
            row->original = std::move(editBackup_);
            row->status = Row::Modified;
            log_.push_back({LogEntry::Update, row->shared_from_this()});
        }
    } else if (state_ == DatasetState::Insert) {
        log_.push_back({LogEntry::Insert, row->shared_from_this()});
        insertReturn_ = 0;
    } else {
        return;
    }
    const bool changed = modified_;
    editBackup_.clear();
    assignedBackup_.clear();
    modified_ = false;
    setState(DatasetState::Browse);
    placeRow(row);
    if (changed)
        Q_EMIT rowChanged(cur_);
    if (!cachedUpdates_)
        applyUpdates();
}

void Dataset::cancel()
{
    if (state_ == DatasetState::Edit) {
        Row *row = currentRowPtr();
        row->values = std::move(editBackup_);
        editBackup_.clear();
        row->assigned = std::move(assignedBackup_);
        assignedBackup_.clear();
        modified_ = false;
        setState(DatasetState::Browse);
        Q_EMIT rowChanged(cur_);
    } else if (state_ == DatasetState::Insert) {
        Row *row = currentRowPtr();
        const Bookmark back = insertReturn_;
        insertReturn_ = 0;
        modified_ = false;
        // Browsing before the row leaves the list: a grid that follows the
        // removal moves its cursor, and that move must find no insert left to
        // cancel a second time.
        state_ = DatasetState::Browse;
        removeFromView(row);
        removeRow(row);
        const int pos = rowOf(back);
        moveTo(pos >= 0 ? pos : int(view_.size()) - 1, false, false);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
    }
}

void Dataset::removeFromView(Row *row)
{
    const int pos = rowIndex(row);
    if (pos < 0)
        return;
    RowChange change(*this);
    Q_EMIT rowAboutToBeRemoved(pos);
    view_.erase(view_.begin() + pos);
    if (cur_ > pos || cur_ >= int(view_.size()))
        --cur_;
    Q_EMIT rowRemoved(pos);
}

void Dataset::removeRow(const Row *row)
{
    forgetBookmark(row);
    const auto it = std::find_if(rows_.begin(), rows_.end(), [row](const RowPtr &p) { return p.get() == row; });
    if (it != rows_.end())
        rows_.erase(it);
}

std::ptrdiff_t Dataset::removeLogEntry(const Row *row)
{
    const auto it = std::find_if(log_.begin(), log_.end(), [row](const LogEntry &e) { return e.row.get() == row; });
    if (it == log_.end())
        return -1;
    const std::ptrdiff_t at = it - log_.begin();
    log_.erase(it);
    return at;
}

void Dataset::deleteRecord()
{
    checkActive();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    Row *current = currentRowPtr();
    if (!current)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' ist leer: es gibt keinen Datensatz zum Löschen.").arg(objectName()));
    checkModifiable();
    if (state_ == DatasetState::Edit) {
        current->values = std::move(editBackup_);
        editBackup_.clear();
    }
    RowPtr row = current->shared_from_this();
    if (row->status == Row::Inserted) {
        // Never stored: forgetting the insert is all there is to do.
        removeLogEntry(row.get());
    } else {
        const std::ptrdiff_t update = row->status == Row::Modified ? removeLogEntry(row.get()) : -1;
        row->status = Row::Deleted;
        log_.push_back({LogEntry::Delete, row, update});
    }
    const int pos = cur_;
    modified_ = false;
    // Back to browsing before the row leaves the view: a grid that follows the
    // removal moves the cursor, and a move in edit mode would cancel an edit
    // whose saved values were already restored above.
    const bool wasEditing = state_ != DatasetState::Browse;
    state_ = DatasetState::Browse;
    removeFromView(row.get());
    removeRow(row.get());
    cur_ = -1; // so that moveTo reports the new current record
    moveTo(pos, false, false);
    if (wasEditing)
        Q_EMIT stateChanged();
    if (cur_ < 0)
        Q_EMIT currentChanged();
    try {
        if (!cachedUpdates_)
            applyUpdates();
        if (afterDelete_)
            afterDelete_(*this);
    } catch (...) {
        // The database still holds the record, so the list shows it again,
        // and a later apply, made for another change, must not delete it.
        revertDelete(row->mark);
        throw;
    }
}

bool Dataset::revertDelete(Bookmark bookmark)
{
    checkActive();
    checkBrowseMode();
    const auto entry = std::find_if(log_.rbegin(), log_.rend(), [bookmark](const LogEntry &e) {
        return e.kind == LogEntry::Delete && e.row->mark == bookmark;
    });
    if (entry == log_.rend())
        return false;
    const RowPtr row = entry->row;
    // Written inside a transaction that may still commit: whether the record
    // stays is up to that transaction.
    if (std::any_of(written_.begin(), written_.end(), [&row](const Written &w) { return w.row == row; }))
        return false;
    const std::ptrdiff_t update = entry->replacedUpdateAt;
    log_.erase(std::next(entry).base());
    if (update >= 0) {
        row->status = Row::Modified;
        log_.insert(log_.begin() + std::min(update, std::ptrdiff_t(log_.size())), {LogEntry::Update, row});
    } else {
        row->status = Row::Unchanged;
    }

    // Back among the rows in arrival order, and listed where it belongs.
    restoreBookmark(row.get());
    rows_.insert(std::lower_bound(rows_.begin(), rows_.end(), row,
                                  [](const RowPtr &a, const RowPtr &b) { return a->mark < b->mark; }),
                 row);
    if (linkedToMaster() && !matchesMaster(row.get(), resolveFieldList(detailFields_)))
        return true;
    const int at = listedPlaceOf(row.get());
    {
        RowChange change(*this);
        Q_EMIT rowAboutToBeInserted(at);
        view_.insert(view_.begin() + at, row.get());
        if (cur_ >= at)
            ++cur_;
        Q_EMIT rowInserted(at);
    }
    moveTo(at, false, false);
    return true;
}

// Where a row not listed now belongs among the listed ones: by the sort
// order, or, without one, in arrival order as the SQL returned the rows.
int Dataset::listedPlaceOf(const Row *row) const
{
    const auto at = sort_.empty()
                        ? std::lower_bound(view_.begin(), view_.end(), row,
                                           [](const Row *a, const Row *b) { return a->mark < b->mark; })
                        : std::lower_bound(view_.begin(), view_.end(), row,
                                           [this](const Row *a, const Row *b) { return rowListedBefore(a, b); });
    return int(at - view_.begin());
}
