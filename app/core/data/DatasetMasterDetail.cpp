// A detail Dataset following its master: the master's current values, reading
// the master's rows by key, keeping pending changes across such reads, and
// filtering the rows held.
//
// What must stay true: a detail lists only the rows whose detail fields equal
// the master's current values, the same rows whether it reads every row once
// and filters (the default) or reads by key. When the master moves on, an edit
// of the detail is posted first; reading by key, the new rows replace the old
// in one reset, and every pending change stays as it was left (a changed or new
// row in place of the stored one, a deleted row not listed) until it is
// applied or its master comes back. Without a current master record nothing is
// listed. A detail that does not follow its master meanwhile catches up at
// once when it follows again.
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
#include <exception>

using namespace dataset_detail;

namespace {

bool sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!FieldValues::same(a[i], b[i]))
            return false;
    return true;
}

} // namespace

std::vector<QVariant> Dataset::currentMasterValues() const
{
    std::vector<QVariant> values;
    if (!master_ || !master_->isActive())
        return values;
    const Row *row = master_->currentRowPtr();
    if (!row)
        return values;
    for (const QString &name : std::as_const(masterNames_)) {
        const int index = master_->fieldIndex(name);
        if (index < 0)
            return {};
        values.push_back(row->values[size_t(index)]);
    }
    return values;
}

bool Dataset::linkedToMaster() const
{
    return master_ && !masterNames_.isEmpty();
}

bool Dataset::readsByKey() const
{
    return detailReadsByKey_ && linkedToMaster();
}

// Binds the SQL's parameters: a detail that reads by key puts its master's
// values first. False when the statement must not run: such a detail
// without a current master record has no rows.
bool Dataset::bindParameters(Statement &stmt, const std::vector<QVariant> &master) const
{
    int index = 0;
    if (readsByKey()) {
        if (master.empty())
            return false;
        // The SQL of a fresh setup ("... WHERE (1=0)") has no placeholder.
        if (sqlite3_bind_parameter_count(stmt.get()) > 0)
            for (const QVariant &value : master)
                Database::bindValue(stmt.get(), ++index, value);
    }
    for (const QVariant &value : params_)
        Database::bindValue(stmt.get(), ++index, value);
    return true;
}

// The master moved on: the rows of its new current record replace the rows
// held, in one reset. Changes still pending are kept (keepPendingRows). When
// the rows cannot be read, the detail lists only those pending changes of
// the new master rather than the rows of the one before, and the error is
// passed on; refresh() or the next word of the master reads again.
void Dataset::readMasterRows(std::vector<QVariant> &&master)
{
    lastMasterValues_ = std::move(master);
    std::vector<RowPtr> fresh;
    std::exception_ptr failure;
    try {
        ReadWithCurrentColumns([&] {
            Statement stmt(checkedDatabase(), sql_.toUtf8());
            // The fields and the pending rows are laid out by the columns read
            // when the dataset opened.
            if (!readsColumnsHeld(stmt))
                throw DatabaseError(QStringLiteral("Die Spalten der Datenmenge '%1' haben sich geändert, seit sie "
                                                   "geöffnet wurde; sie muss neu geöffnet werden.")
                                        .arg(objectName()));
            if (bindParameters(stmt, lastMasterValues_))
                fresh = readRows(stmt, int(columnNames_.size()));
        });
    } catch (...) {
        fresh.clear();
        failure = std::current_exception();
    }
    replaceRows(keepPendingRows(std::move(fresh)));
    if (failure) {
        // Nothing of this master was read: the next word of the master reads
        // again, also while it stays on the same record.
        lastMasterValues_.clear();
        std::rethrow_exception(failure);
    }
}

// The key under which the database holds the row of a pending change; empty
// when it holds none (a new record not written yet) or the dataset has no
// key fields.
std::vector<QVariant> Dataset::storedKey(const LogEntry &entry) const
{
    std::vector<QVariant> key;
    if (keyIndexes_.empty())
        return key;
    const Row &row = *entry.row;
    if (entry.kind == LogEntry::Insert) {
        // Written inside a transaction that has not committed yet: the
        // database holds it under the key it gave.
        const auto w = std::find_if(written_.begin(), written_.end(),
                                    [&entry](const Written &x) { return x.row == entry.row; });
        if (w == written_.end())
            return key;
        if (w->keyField >= 0) {
            key.push_back(QVariant(w->key));
            return key;
        }
    }
    const std::vector<QVariant> &values = row.original.empty() ? row.values : row.original;
    for (int k : keyIndexes_)
        key.push_back(values[size_t(k)]);
    return key;
}

// The rows just read, with every pending change kept as it was left: a
// changed or new row in place of what the database still holds of it, a
// deleted row not at all. Pending rows of other master records stay too,
// unlisted, until they are applied or their master comes back.
std::vector<Dataset::RowPtr> Dataset::keepPendingRows(std::vector<RowPtr> &&fresh) const
{
    if (log_.empty())
        return std::move(fresh);
    struct Pending {
        std::vector<QVariant> key;
        const RowPtr *row; // null for a delete
        bool placed = false;
    };
    std::vector<Pending> pending;
    for (const LogEntry &entry : log_) {
        std::vector<QVariant> key = storedKey(entry);
        if (!key.empty())
            pending.push_back({std::move(key), entry.kind == LogEntry::Delete ? nullptr : &entry.row});
    }
    auto sameKey = [this](const std::vector<QVariant> &key, const Row &row) {
        for (size_t k = 0; k < key.size(); ++k)
            if (!FieldValues::equal(key[k], row.values[size_t(keyIndexes_[k])]))
                return false;
        return true;
    };
    std::vector<RowPtr> rows;
    rows.reserve(fresh.size() + log_.size());
    for (RowPtr &row : fresh) {
        const auto match = std::find_if(pending.begin(), pending.end(),
                                        [&](const Pending &p) { return !p.placed && sameKey(p.key, *row); });
        if (match == pending.end()) {
            rows.push_back(std::move(row));
            continue;
        }
        match->placed = true;
        if (match->row)
            rows.push_back(*match->row);
    }
    // The pending rows that were not read: new ones, and those of other
    // master records, in the order they came.
    for (const RowPtr &row : rows_) {
        if (row->status == Row::Unchanged)
            continue;
        if (std::none_of(pending.begin(), pending.end(),
                         [&row](const Pending &p) { return p.placed && p.row && *p.row == row; }))
            rows.push_back(row);
    }
    return rows;
}

void Dataset::filterRows()
{
    view_.clear();
    if (!linkedToMaster()) {
        view_.reserve(rows_.size());
        for (const RowPtr &row : rows_)
            view_.push_back(row.get());
        return;
    }
    const std::vector<int> detail = resolveFieldList(detailFields_);
    const std::vector<QVariant> &master = lastMasterValues_;
    if (master.empty() || detail.size() != master.size())
        return;
    for (const RowPtr &row : rows_)
        if (matchesMaster(row.get(), detail))
            view_.push_back(row.get());
}

bool Dataset::matchesMaster(const Row *row, const std::vector<int> &detail) const
{
    const std::vector<QVariant> &master = lastMasterValues_;
    if (master.empty() || detail.size() != master.size())
        return false;
    for (size_t i = 0; i < detail.size(); ++i)
        if (!FieldValues::equal(row->values[size_t(detail[i])], master[i]))
            return false;
    return true;
}

std::vector<int> Dataset::resolveFieldList(const QString &names) const
{
    std::vector<int> indexes;
    for (const QString &name : splitNames(names)) {
        const int index = fieldIndex(name);
        if (index < 0)
            return {};
        indexes.push_back(index);
    }
    return indexes;
}

void Dataset::rebuildView(bool keepCurrent)
{
    Row *current = keepCurrent ? currentRowPtr() : nullptr;
    {
        RowChange change(*this);
        Q_EMIT aboutToReset();
        filterRows();
        sortView();
        const int row = current ? rowIndex(current) : -1;
        cur_ = row >= 0 ? row : (view_.empty() ? -1 : 0);
        bof_ = row < 0;
        eof_ = view_.empty();
        Q_EMIT reset();
    }
    Q_EMIT currentChanged();
}

void Dataset::setFollowsMaster(bool on)
{
    if (followsMaster_ == on)
        return;
    followsMaster_ = on;
    if (on)
        onMasterChanged();
}

void Dataset::onMasterChanged()
{
    if (!followsMaster_ || !isActive() || !linkedToMaster())
        return;
    std::vector<QVariant> values = currentMasterValues();
    if (sameValues(values, lastMasterValues_))
        return;
    // The master moved on: an edit of the detail is posted (it stays cached)
    // or, when nothing was changed, dropped.
    checkBrowseMode();
    if (readsByKey()) {
        readMasterRows(std::move(values));
        return;
    }
    lastMasterValues_ = std::move(values);
    rebuildView(false);
}
