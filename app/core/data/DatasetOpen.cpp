// Opening a Dataset: running its SQL, making its fields, reading its rows, the
// updating table's columns and defaults, its key fields; closing, refreshing
// and running SQL without a result.
//
// What must stay true: open() does nothing on an open dataset and lists the
// rows filtered by the master and in the local order with the first one
// current; close() forgets rows and pending changes in one reset, and bookmarks
// of the rows before never find a row read later. refresh() refuses while
// changes are pending rather than drop them, keeps the fields (the same
// objects) while the SQL returns the same columns, and stays on the current
// record by its key. Every value is bound, never written into the SQL.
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

Database &Dataset::checkedDatabase() const
{
    if (!database_)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Datenbankverbindung.").arg(objectName()));
    if (!database_->isOpen())
        throw DatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return *database_;
}

void Dataset::checkActive() const
{
    if (!isActive())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' ist geschlossen.").arg(objectName()));
}

void Dataset::open()
{
    if (isActive())
        return;
    ReadWithCurrentColumns([this] { openOnce(); });
}

void Dataset::openOnce()
{
    Database &db = checkedDatabase();
    Statement stmt(db, sql_.toUtf8());
    std::vector<QVariant> master = currentMasterValues();
    const bool read = bindParameters(stmt, master);

    const int columns = sqlite3_column_count(stmt.get());
    std::vector<std::unique_ptr<Field>> fields;
    QHash<QString, int> lookup;
    fields.reserve(size_t(columns));
    QStringList columnNames;
    for (int i = 0; i < columns; ++i) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        columnNames.append(name);
        // A repeated column name (a join) gets a suffix, so every field can
        // be addressed by its name.
        if (lookup.contains(name.toLower())) {
            int n = 1;
            while (lookup.contains(QStringLiteral("%1_%2").arg(name).arg(n).toLower()))
                ++n;
            name = QStringLiteral("%1_%2").arg(name).arg(n);
        }
        lookup.insert(name.toLower(), i);
        const FieldType type = FieldTypeFromDeclared(sqlite3_column_decltype(stmt.get(), i));
        fields.push_back(std::unique_ptr<Field>(new Field(this, i, name, type)));
    }

    std::vector<RowPtr> rows = read ? readRows(stmt, columns) : std::vector<RowPtr>();
    // Expression columns (TOTAL(...) AS x) have no declared type: the values
    // they hold decide.
    for (auto &field : fields) {
        if (field->type_ != FieldType::Variant)
            continue;
        for (const RowPtr &row : rows) {
            const QVariant &v = row->values[size_t(field->index_)];
            if (!v.isNull()) {
                field->type_ = FieldTypeFromValue(v);
                break;
            }
        }
    }

    {
        RowChange change(*this);
        Q_EMIT aboutToReset();
        try {
            fields_ = std::move(fields);
            fieldLookup_ = std::move(lookup);
            fieldSpellings_.clear();
            columnNames_ = std::move(columnNames);
            adoptRows(std::move(rows));
            defaults_.clear();
            defaultFields_.clear();
            defaultsEvaluated_ = false;
            readTableInfo();
            resolveKeys();
            sort_ = parseSortOrder(indexFieldNames_);
            lastMasterValues_ = std::move(master);
            state_ = DatasetState::Browse;
            modified_ = false;
            filterRows();
            sortView();
            cur_ = view_.empty() ? -1 : 0;
            bof_ = true;
            eof_ = view_.empty();
        } catch (...) {
            clearOpenState();
            Q_EMIT reset();
            throw;
        }
        Q_EMIT reset();
    }
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Dataset::clearOpenState()
{
    if (markBase_ + Bookmark(marks_.size()) > nextMarkBase_)
        nextMarkBase_ = markBase_ + Bookmark(marks_.size());
    fields_.clear();
    writeTexts_.clear();
    fieldLookup_.clear();
    fieldSpellings_.clear();
    columnNames_.clear();
    keyIndexes_.clear();
    sort_.clear();
    tableDefaults_.clear();
    writable_.clear();
    defaults_.clear();
    defaultFields_.clear();
    defaultsEvaluated_ = false;
    rows_.clear();
    view_.clear();
    marks_.clear();
    log_.clear();
    written_.clear();
    editBackup_.clear();
    assignedBackup_.clear();
    lastMasterValues_.clear();
    insertReturn_ = 0;
    cur_ = -1;
    bof_ = true;
    eof_ = true;
    modified_ = false;
    state_ = DatasetState::Inactive;
    if (database_)
        database_->delist(this);
}

void Dataset::close()
{
    if (!isActive())
        return;
    {
        RowChange change(*this);
        Q_EMIT aboutToReset();
        clearOpenState();
        Q_EMIT reset();
    }
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

int Dataset::execute()
{
    Database &db = checkedDatabase();
    if (params_.isEmpty()) {
        db.execute(sql_);
        return sqlite3_changes(db.handle());
    }
    return db.execute(sql_, params_);
}

std::vector<Dataset::RowPtr> Dataset::readRows(Statement &stmt, int columns)
{
    std::vector<RowPtr> rows;
    bool more = stmt.step();
    if (stmt.reprepared())
        throw StaleColumns();
    for (; more; more = stmt.step()) {
        RowPtr row = std::make_shared<Row>();
        row->values.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i)
            row->values.push_back(readColumn(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool Dataset::readsColumnsHeld(Statement &stmt) const
{
    const int columns = sqlite3_column_count(stmt.get());
    if (columns != columnNames_.size())
        return false;
    for (int i = 0; i < columns; ++i)
        if (QString::fromUtf8(sqlite3_column_name(stmt.get(), i)) != columnNames_.at(i))
            return false;
    return true;
}

void Dataset::replaceRows(std::vector<RowPtr> &&rows)
{
    {
        RowChange change(*this);
        Q_EMIT aboutToReset();
        if (markBase_ + Bookmark(marks_.size()) > nextMarkBase_)
            nextMarkBase_ = markBase_ + Bookmark(marks_.size());
        adoptRows(std::move(rows));
        filterRows();
        sortView();
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        Q_EMIT reset();
    }
    Q_EMIT currentChanged();
}

void Dataset::refresh()
{
    ReadWithCurrentColumns([this] { refreshOnce(); });
}

void Dataset::refreshOnce()
{
    checkActive();
    checkBrowseMode();
    if (!log_.empty())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat ungespeicherte Änderungen und kann nicht neu gelesen werden.")
                                .arg(objectName()));
    std::vector<QVariant> key;
    const int oldRow = cur_;
    if (Row *row = currentRowPtr())
        for (int k : keyIndexes_)
            key.push_back(row->values[size_t(k)]);

    Statement stmt(checkedDatabase(), sql_.toUtf8());
    std::vector<QVariant> master = currentMasterValues();
    const bool read = bindParameters(stmt, master);
    if (readsColumnsHeld(stmt)) {
        // The fields stay (callers may hold them); only the rows are new.
        std::vector<RowPtr> rows = read ? readRows(stmt, int(columnNames_.size())) : std::vector<RowPtr>();
        lastMasterValues_ = std::move(master);
        replaceRows(std::move(rows));
    } else {
        close();
        open();
    }
    if (!key.empty() && key.size() == keyIndexes_.size()) {
        for (size_t i = 0; i < view_.size(); ++i) {
            bool match = true;
            for (size_t k = 0; k < key.size() && match; ++k)
                match = FieldValues::equal(view_[i]->values[size_t(keyIndexes_[k])], key[k]);
            if (match) {
                moveTo(int(i), false, false);
                return;
            }
        }
    }
    if (oldRow >= 0 && !view_.empty())
        moveTo(std::min(oldRow, int(view_.size()) - 1), false, false);
}

void Dataset::refreshRows(const QVariantList &keys)
{
    // Reading a row twice gives the same row: a read stopped by a schema
    // change simply starts again.
    ReadWithCurrentColumns([&] { refreshRowsOnce(keys); });
}

void Dataset::refreshRowsOnce(const QVariantList &keys)
{
    checkActive();
    checkBrowseMode();
    if (!log_.empty())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat ungespeicherte Änderungen und kann nicht neu gelesen werden.")
                                .arg(objectName()));
    if (keyIndexes_.size() != 1)
        throw DatabaseError(
            QStringLiteral("Die Datenmenge '%1' hat kein einzelnes Schlüsselfeld.").arg(objectName()));
    if (keys.isEmpty())
        return;
    const int keyIndex = keyIndexes_.front();
    // The dataset's own SQL, narrowed to one key: a row that its WHERE no
    // longer takes leaves the list as a full read would drop it.
    const QString sql = QStringLiteral("SELECT * FROM (") + sql_ + QStringLiteral(") WHERE ")
                      + quoted(columnNames_.at(keyIndex)) + QStringLiteral(" = ?");
    Statement stmt(checkedDatabase(), sql.toUtf8());
    if (!readsColumnsHeld(stmt)) {
        refreshOnce();
        return;
    }
    const std::vector<QVariant> master = currentMasterValues();
    const int keyParameter = sqlite3_bind_parameter_count(stmt.get());
    const Row *current = currentRowPtr();
    bool currentGone = false;
    for (const QVariant &key : keys) {
        const auto held = std::find_if(rows_.begin(), rows_.end(), [&](const RowPtr &row) {
            return FieldValues::equal(row->values[size_t(keyIndex)], key);
        });
        if (held == rows_.end())
            continue;
        const RowPtr row = *held;
        stmt.reset();
        std::vector<RowPtr> read;
        if (bindParameters(stmt, master)) {
            Database::bindValue(stmt.get(), keyParameter, key);
            read = readRows(stmt, int(columnNames_.size()));
        }
        if (read.empty()) {
            currentGone = currentGone || row.get() == current;
            removeFromView(row.get());
            removeRow(row.get());
            continue;
        }
        row->values = std::move(read.front()->values);
        const int pos = rowIndex(row.get());
        if (pos >= 0) {
            Q_EMIT rowChanged(pos);
            placeRow(row.get());
        }
    }
    if (currentGone)
        Q_EMIT currentChanged();
}

void Dataset::readTableInfo()
{
    tableDefaults_.assign(fields_.size(), QString());
    writable_.assign(fields_.size(), false);
    primaryKey_.clear();
    for (auto &field : fields_)
        field->writable_ = false;
    if (updatingTable_.isEmpty())
        return;
    std::vector<std::pair<int, int>> pk; // (position in key, field)
    for (const Database::TableColumn &column : *checkedDatabase().tableColumns(updatingTable_)) {
        const int index = fieldLookup_.value(column.lowerName, -1);
        if (column.keyPosition > 0)
            pk.emplace_back(column.keyPosition, index);
        if (index < 0)
            continue;
        fields_[size_t(index)]->writable_ = true;
        writable_[size_t(index)] = true;
        if (!column.defaultValue.isNull())
            tableDefaults_[size_t(index)] = column.defaultValue.toString();
    }
    std::sort(pk.begin(), pk.end());
    for (const auto &[pos, index] : pk)
        primaryKey_.push_back(index);
}

void Dataset::resolveKeys()
{
    writeTexts_.clear();
    for (auto &field : fields_)
        field->key_ = false;
    keyIndexes_.clear();
    const QStringList names = splitNames(keyFields_);
    if (!names.isEmpty()) {
        for (const QString &name : names) {
            const int index = fieldIndex(name);
            if (index >= 0)
                keyIndexes_.push_back(index);
        }
        // Every named key field must be there, or the key is unusable.
        if (keyIndexes_.size() != size_t(names.size()))
            keyIndexes_.clear();
    } else if (std::find(primaryKey_.begin(), primaryKey_.end(), -1) == primaryKey_.end()) {
        keyIndexes_ = primaryKey_;
    }
    for (int index : keyIndexes_)
        fields_[size_t(index)]->key_ = true;
}

std::vector<Dataset::SortKey> Dataset::parseSortOrder(const QString &order) const
{
    std::vector<SortKey> keys;
    QString text = order;
    text.replace(QLatin1Char(','), QLatin1Char(';'));
    for (const QString &part : splitNames(text)) {
        QString name = part;
        bool descending = false;
        const qsizetype blank = part.lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            const QString word = part.mid(blank + 1);
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
                descending = true;
                name = part.left(blank).trimmed();
            } else if (word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
                name = part.left(blank).trimmed();
            }
        }
        const int index = fieldIndex(name);
        if (index < 0)
            throw DatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
        keys.push_back({index, descending});
    }
    return keys;
}
