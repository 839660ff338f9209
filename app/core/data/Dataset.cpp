#include "core/data/Dataset.h"

#include "core/data/Database.h"

#include <QCollator>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <map>
#include <numeric>
#include <optional>
#include <utility>

struct Dataset::Row : std::enable_shared_from_this<Dataset::Row> {
    enum Status : quint8 { Unchanged, Modified, Inserted, Deleted };
    Bookmark mark = 0;
    Status status = Unchanged;
    std::vector<QVariant> values;
    // The values before the first cached change (rows in Modified state).
    std::vector<QVariant> original;
    // Per field of a new record (Inserted): whether anyone gave it a value.
    // The INSERT writes only these, so the others take the table's DEFAULT.
    std::vector<bool> assigned;
};

struct Dataset::LogEntry {
    enum Kind { Insert, Update, Delete };
    Kind kind;
    RowPtr row;
    // A delete of a row with a pending update replaces that update: where the
    // update stood, so that taking the delete back restores it in its place.
    std::ptrdiff_t replacedUpdateAt = -1;
};

// Marks the listed rows as half changed, from the signal that announces a
// change to the one that reports it done. Followers (a grid) react to those
// signals; a change of the rows begun by one of them meanwhile would change
// the rows under the announcement and is refused before it touches anything.
class Dataset::RowChange {
public:
    explicit RowChange(Dataset &dataset) : dataset_(dataset)
    {
        if (dataset.changingRows_)
            throw DatabaseError(QStringLiteral("Die Datenmenge '%1' wird gerade geändert; sie kann nicht "
                                               "gleichzeitig ein zweites Mal geändert werden.")
                                    .arg(dataset.objectName()));
        dataset.changingRows_ = true;
    }
    ~RowChange() { dataset_.changingRows_ = false; }
    RowChange(const RowChange &) = delete;
    RowChange &operator=(const RowChange &) = delete;

private:
    Dataset &dataset_;
};

// What writing one change learnt: the key the database gave a new row, and
// the values its DEFAULTs gave the columns the insert left out.
struct Dataset::Written {
    RowPtr row;
    int keyField = -1;
    qint64 key = 0;
    std::vector<std::pair<int, QVariant>> readBack;
};

// The statements of one apply, prepared once per shape of change.
class Dataset::StatementCache {
public:
    explicit StatementCache(Database &db) : db_(db) {}
    ~StatementCache()
    {
        for (auto &[shape, stmt] : statements_)
            sqlite3_finalize(stmt);
    }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    sqlite3_stmt *find(const std::string &shape) const
    {
        const auto it = statements_.find(shape);
        return it == statements_.end() ? nullptr : it->second;
    }

    sqlite3_stmt *add(const std::string &shape, const QString &sql)
    {
        sqlite3 *handle = db_.checkedHandle();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            db_.raise(rc);
        }
        statements_.emplace(shape, stmt);
        return stmt;
    }

    // The bytes of the texts and blobs bound, one buffer per parameter index:
    // the statement reads them in place, so they live until it has stepped.
    // Every parameter is bound again before a statement steps the next time,
    // and the buffers are reused from change to change.
    std::vector<QByteArray> kept;

private:
    Database &db_;
    std::map<std::string, sqlite3_stmt *> statements_;
};

namespace {

QVariant readColumn(sqlite3_stmt *stmt, int i) { return Database::columnValue(stmt, i); }

QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList splitNames(const QString &names)
{
    QStringList result;
    const auto parts = QStringView(names).split(QLatin1Char(';'));
    for (QStringView part : parts) {
        const QStringView name = part.trimmed();
        if (!name.isEmpty())
            result.append(name.toString());
    }
    return result;
}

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

Dataset::Dataset(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    if (database_)
        database_->delist(this);
}

// ---- setup ----------------------------------------------------------------

void Dataset::setDatabase(Database *database)
{
    if (database_ == database)
        return;
    close();
    database_ = database;
}

void Dataset::setSql(const QString &sql)
{
    sql_ = sql;
}

void Dataset::setUpdatingTable(const QString &table)
{
    updatingTable_ = table.trimmed();
    if (isActive()) {
        readTableInfo();
        resolveKeys();
    }
}

void Dataset::setKeyFields(const QString &names)
{
    keyFields_ = names;
    if (isActive())
        resolveKeys();
}

void Dataset::setIndexFieldNames(const QString &order)
{
    if (!isActive()) {
        indexFieldNames_ = order;
        return;
    }
    std::vector<SortKey> parsed = parseSortOrder(order); // throws before anything changes
    checkBrowseMode();
    RowChange change(*this);
    indexFieldNames_ = order;
    sort_ = std::move(parsed);
    Q_EMIT layoutAboutToChange();
    Row *current = currentRowPtr();
    if (sort_.empty())
        filterRows(); // back to the order of the SQL
    else
        sortView();
    cur_ = current ? rowIndex(current) : (view_.empty() ? -1 : 0);
    Q_EMIT layoutChanged();
}

void Dataset::setMaster(Dataset *master, const QString &masterFields, const QString &detailFields)
{
    for (auto &connection : masterConnections_)
        QObject::disconnect(connection);
    master_ = master;
    masterFields_ = masterFields;
    detailFields_ = detailFields;
    masterNames_ = splitNames(masterFields);
    if (master) {
        masterConnections_[0] = connect(master, &Dataset::reset, this, &Dataset::onMasterChanged);
        masterConnections_[1] = connect(master, &Dataset::currentChanged, this, &Dataset::onMasterChanged);
        masterConnections_[2] = connect(master, &Dataset::rowChanged, this, &Dataset::onMasterChanged);
        masterConnections_[3] = connect(master, &Dataset::layoutChanged, this, &Dataset::onMasterChanged);
    }
    if (isActive()) {
        checkBrowseMode();
        if (readsByKey()) {
            readMasterRows(currentMasterValues());
            return;
        }
        lastMasterValues_ = currentMasterValues();
        rebuildView(false);
    }
}

void Dataset::setDetailReadsByKey(bool on)
{
    if (on == detailReadsByKey_)
        return;
    // The rows held were read the other way: which of them belong to the
    // master, and which are missing, would be anybody's guess.
    if (isActive())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' ist geöffnet; wie sie die Datensätze ihres "
                                           "Masters liest, lässt sich nur im geschlossenen Zustand ändern.")
                                .arg(objectName()));
    detailReadsByKey_ = on;
}

// ---- opening ----------------------------------------------------------------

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
    while (stmt.step()) {
        RowPtr row = std::make_shared<Row>();
        row->values.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i)
            row->values.push_back(readColumn(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    return rows;
}

void Dataset::refresh()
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
    const int columns = sqlite3_column_count(stmt.get());
    bool sameColumns = columns == columnNames_.size();
    for (int i = 0; i < columns && sameColumns; ++i)
        sameColumns = QString::fromUtf8(sqlite3_column_name(stmt.get(), i)) == columnNames_.at(i);
    if (sameColumns) {
        // The fields stay (callers may hold them); only the rows are new.
        std::vector<RowPtr> rows = read ? readRows(stmt, columns) : std::vector<RowPtr>();
        {
            RowChange change(*this);
            Q_EMIT aboutToReset();
            if (markBase_ + Bookmark(marks_.size()) > nextMarkBase_)
                nextMarkBase_ = markBase_ + Bookmark(marks_.size());
            adoptRows(std::move(rows));
            lastMasterValues_ = std::move(master);
            filterRows();
            sortView();
            cur_ = view_.empty() ? -1 : 0;
            bof_ = true;
            eof_ = view_.empty();
            Q_EMIT reset();
        }
        Q_EMIT currentChanged();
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

void Dataset::readTableInfo()
{
    tableDefaults_.assign(fields_.size(), QString());
    writable_.assign(fields_.size(), false);
    primaryKey_.clear();
    for (auto &field : fields_)
        field->writable_ = false;
    if (updatingTable_.isEmpty())
        return;
    Statement info(checkedDatabase(), QStringLiteral("PRAGMA table_info(%1)").arg(quoted(updatingTable_)).toUtf8());
    std::vector<std::pair<int, int>> pk; // (position in key, field)
    while (info.step()) {
        const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
        const int index = fieldIndex(column);
        const int pkPos = sqlite3_column_int(info.get(), 5);
        if (pkPos > 0)
            pk.emplace_back(pkPos, index);
        if (index < 0)
            continue;
        fields_[size_t(index)]->writable_ = true;
        writable_[size_t(index)] = true;
        if (sqlite3_column_type(info.get(), 4) != SQLITE_NULL)
            tableDefaults_[size_t(index)] =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 4)));
    }
    std::sort(pk.begin(), pk.end());
    for (const auto &[pos, index] : pk)
        primaryKey_.push_back(index);
}

void Dataset::resolveKeys()
{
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

// ---- fields -------------------------------------------------------------------

Field &Dataset::field(int index) const
{
    if (index < 0 || size_t(index) >= fields_.size())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat kein Feld Nummer %2.").arg(objectName()).arg(index));
    return *fields_[size_t(index)];
}

int Dataset::fieldIndex(const QString &name) const
{
    // The callers name a field the same way every time (a template row, a
    // binding, a reference of a report): each spelling is trimmed and
    // lower-cased once per layout and then found as it is written.
    const auto known = fieldSpellings_.constFind(name);
    if (known != fieldSpellings_.constEnd())
        return *known;
    const int index = fieldLookup_.value(name.trimmed().toLower(), -1);
    // Bounded by the spellings the program's code and definitions use; a
    // name made up at run time (a typed text) is not kept.
    if (fieldSpellings_.size() < 4096)
        fieldSpellings_.insert(name, index);
    return index;
}

Field *Dataset::findField(const QString &name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : fields_[size_t(index)].get();
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *found = findField(name);
    if (!found)
        throw DatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
    return *found;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &field : fields_)
        names.append(field->name());
    return names;
}

// ---- rows and cursor ------------------------------------------------------------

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

void Dataset::setCurrentValue(int field, QVariant &&value)
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' ist nicht im Bearbeitungs- oder Einfügemodus.").arg(objectName()));
    Row *row = currentRowPtr();
    const Field &f = *fields_[size_t(field)];
    QVariant &slot = row->values[size_t(field)];
    // Filling many records sets mostly values of the field's own type: they
    // are stored as they come, without a converted copy.
    if (FieldValues::isStored(value, f.type()))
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

// ---- order and master/detail ---------------------------------------------------

int Dataset::compareField(const SortKey &key, const Row *a, const Row *b) const
{
    const Field &f = *fields_[size_t(key.field)];
    const int c = FieldValues::compare(a->values[size_t(key.field)], b->values[size_t(key.field)], f.type(),
                                       f.type() == FieldType::Text ? &FieldValues::textCollator() : nullptr);
    return key.descending ? -c : c;
}

int Dataset::compareTies(const Row *a, const Row *b) const
{
    // Rows equal on the sort fields are listed by their key, ascending; rows
    // not yet stored (no key) after the stored ones, in the order they came.
    for (int k : keyIndexes_) {
        const QVariant &x = a->values[size_t(k)];
        const QVariant &y = b->values[size_t(k)];
        if (x.isNull() != y.isNull())
            return x.isNull() ? 1 : -1;
        const int c = FieldValues::compare(x, y, fields_[size_t(k)]->type());
        if (c != 0)
            return c;
    }
    return a->mark < b->mark ? -1 : (a->mark > b->mark ? 1 : 0);
}

bool Dataset::rowListedBefore(const Row *a, const Row *b) const
{
    for (const SortKey &key : sort_) {
        const int c = compareField(key, a, b);
        if (c != 0)
            return c < 0;
    }
    return compareTies(a, b) < 0;
}

namespace {

// A value reduced to what ordering needs, so that sorting many rows compares
// plain numbers: rank of the storage class (0 null, 1 number, 2 text, 3
// binary data, 4 null of a tie-breaking key), and the number itself or the
// position of the text among all texts of the column.
struct SortValue {
    quint8 rank = 0;
    bool isInt = false;
    union {
        qint64 i = 0;
        double d;
    };
};

int compareSortValues(const SortValue &a, const SortValue &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1 && !(a.isInt && b.isInt)) {
        const double x = a.isInt ? double(a.i) : a.d;
        const double y = b.isInt ? double(b.i) : b.d;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
}

// The sort values of one column over the rows. Texts are ordered once per
// distinct text, in the order FieldValues::compare gives them.
template <typename RowT>
std::vector<SortValue> sortValues(const std::vector<RowT *> &rows, size_t column, FieldType type, bool nullsLast)
{
    std::vector<SortValue> values(rows.size());
    QHash<QString, int> textIndex;
    std::vector<QString> texts;
    std::vector<int> textOf(rows.size(), -1);
    // Each distinct text is ordered once: rows refer to it by its position.
    auto intern = [&](const QString &text) {
        const auto it = textIndex.constFind(text);
        if (it != textIndex.constEnd())
            return *it;
        const int at = int(texts.size());
        textIndex.insert(text, at);
        texts.push_back(text);
        return at;
    };
    std::map<QByteArray, int> blobIndex;
    bool isoDates = true; // every date text seen so far is "YYYY-MM-DD"
    for (size_t r = 0; r < rows.size(); ++r) {
        const QVariant &v = rows[r]->values[column];
        SortValue &sv = values[r];
        switch (v.typeId()) {
        case QMetaType::LongLong:
            sv.rank = 1;
            sv.isInt = true;
            sv.i = *static_cast<const qint64 *>(v.constData());
            break;
        case QMetaType::Double:
            sv.rank = 1;
            sv.d = *static_cast<const double *>(v.constData());
            break;
        case QMetaType::QString: {
            sv.rank = 2;
            const QString &text = *static_cast<const QString *>(v.constData());
            if (type == FieldType::Date && isoDates && text.size() == 10) {
                // The stored form "YYYY-MM-DD" orders as the number YYYYMMDD.
                qint64 number = 0;
                bool digits = text[4] == u'-' && text[7] == u'-';
                for (qsizetype c = 0; c < 10 && digits; ++c) {
                    if (c == 4 || c == 7)
                        continue;
                    const char16_t ch = text[c].unicode();
                    digits = ch >= u'0' && ch <= u'9';
                    number = number * 10 + (ch - u'0');
                }
                if (digits && QDate::isValid(int(number / 10000), int(number / 100 % 100), int(number % 100))) {
                    sv.i = number;
                    break;
                }
            }
            isoDates = false;
            textOf[r] = intern(text);
            break;
        }
        default: {
            const int rank = FieldValues::storageRank(v);
            if (rank == 0) {
                sv.rank = nullsLast ? 4 : 0;
            } else if (rank == 1) {
                sv.rank = 1;
                sv.d = v.toDouble();
            } else {
                sv.rank = 3;
                blobIndex.emplace(v.toByteArray(), 0);
            }
            break;
        }
        }
    }
    if (!blobIndex.empty()) {
        int n = 0;
        for (auto &entry : blobIndex)
            entry.second = n++;
        for (size_t r = 0; r < rows.size(); ++r)
            if (values[r].rank == 3)
                values[r].i = blobIndex[rows[r]->values[column].toByteArray()];
    }
    if (texts.empty())
        return values;
    if (type == FieldType::Date) {
        // Another form of date text came up: order all date texts alike.
        for (size_t r = 0; r < rows.size(); ++r) {
            if (values[r].rank != 2 || textOf[r] >= 0)
                continue;
            textOf[r] = intern(*static_cast<const QString *>(rows[r]->values[column].constData()));
        }
    }
    // Order the distinct texts, then give every row its text's position.
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    if (type == FieldType::Text && texts.size() > 64) {
        const QCollator &collator = FieldValues::textCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString &text : texts)
            keys.push_back(collator.sortKey(text));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return c != 0 ? c < 0 : QString::compare(texts[size_t(a)], texts[size_t(b)], Qt::CaseSensitive) < 0;
        });
    } else if (type == FieldType::Date) {
        // Dates by their value, before texts that are no date (as
        // FieldValues::compare orders them), each text read once.
        std::vector<std::pair<bool, qint64>> date(texts.size());
        for (size_t t = 0; t < texts.size(); ++t) {
            const QDateTime dt = FieldValues::toDateTime(QVariant(texts[t]));
            date[t] = {dt.isValid(), dt.isValid() ? dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay() : 0};
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto &x = date[size_t(a)];
            const auto &y = date[size_t(b)];
            if (x.first != y.first)
                return x.first;
            if (x.second != y.second)
                return x.second < y.second;
            return QString::compare(texts[size_t(a)], texts[size_t(b)], Qt::CaseSensitive) < 0;
        });
    } else {
        const QCollator *collator = type == FieldType::Text ? &FieldValues::textCollator() : nullptr;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return FieldValues::compare(QVariant(texts[size_t(a)]), QVariant(texts[size_t(b)]), type, collator) < 0;
        });
    }
    std::vector<qint64> position(texts.size());
    for (size_t p = 0; p < order.size(); ++p)
        position[size_t(order[p])] = qint64(p);
    for (size_t r = 0; r < rows.size(); ++r)
        if (textOf[r] >= 0)
            values[r].i = position[size_t(textOf[r])];
    return values;
}

} // namespace

void Dataset::sortView()
{
    const size_t n = view_.size();
    // Often the SQL delivers the rows in the order wanted already.
    if (sort_.empty() || n < 2 || viewIsSorted())
        return;
    // One row's sort values lie side by side: the sort fields, then the key
    // fields that break ties (a sort by the key alone has no ties).
    std::vector<std::vector<SortValue>> columns;
    std::vector<int> sign;
    for (const SortKey &key : sort_) {
        columns.push_back(sortValues(view_, size_t(key.field), fields_[size_t(key.field)]->type(), false));
        sign.push_back(key.descending ? -1 : 1);
    }
    for (int k : keyIndexes_) {
        if (sort_.size() == 1 && sort_[0].field == k)
            continue;
        columns.push_back(sortValues(view_, size_t(k), fields_[size_t(k)]->type(), true));
        sign.push_back(1);
    }
    const size_t levels = columns.size();
    std::vector<SortValue> flat(n * levels);
    for (size_t l = 0; l < levels; ++l) {
        for (size_t r = 0; r < n; ++r)
            flat[r * levels + l] = columns[l][r];
        std::vector<SortValue>().swap(columns[l]);
    }
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const SortValue *x = &flat[a * levels];
        const SortValue *y = &flat[b * levels];
        for (size_t l = 0; l < levels; ++l) {
            const int c = compareSortValues(x[l], y[l]);
            if (c != 0)
                return c * sign[l] < 0;
        }
        return view_[a]->mark < view_[b]->mark;
    });
    std::vector<Row *> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = view_[order[i]];
    view_.swap(sorted);
}

bool Dataset::viewIsSorted() const
{
    for (size_t i = 1; i < view_.size(); ++i)
        if (!rowListedBefore(view_[i - 1], view_[i]))
            return false;
    return true;
}

void Dataset::placeRow(Row *row)
{
    if (sort_.empty())
        return;
    const int pos = rowIndex(row);
    if (pos < 0)
        return;
    const int n = int(view_.size());
    const bool afterPrevious = pos == 0 || rowListedBefore(view_[size_t(pos - 1)], row);
    const bool beforeNext = pos == n - 1 || rowListedBefore(row, view_[size_t(pos + 1)]);
    if (afterPrevious && beforeNext)
        return;
    RowChange change(*this);
    Q_EMIT layoutAboutToChange();
    const Row *current = currentRowPtr();
    view_.erase(view_.begin() + pos);
    const auto at = std::lower_bound(view_.begin(), view_.end(), row,
                                     [this](const Row *a, const Row *b) { return rowListedBefore(a, b); });
    view_.insert(at, row);
    if (current)
        cur_ = rowIndex(current);
    Q_EMIT layoutChanged();
}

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
// passed on; refresh() or the next move reads again.
void Dataset::readMasterRows(std::vector<QVariant> &&master)
{
    lastMasterValues_ = std::move(master);
    std::vector<RowPtr> fresh;
    std::exception_ptr failure;
    try {
        Statement stmt(checkedDatabase(), sql_.toUtf8());
        const int columns = sqlite3_column_count(stmt.get());
        bool sameColumns = columns == columnNames_.size();
        for (int i = 0; i < columns && sameColumns; ++i)
            sameColumns = QString::fromUtf8(sqlite3_column_name(stmt.get(), i)) == columnNames_.at(i);
        // The fields and the pending rows are laid out by the columns read
        // when the dataset opened.
        if (!sameColumns)
            throw DatabaseError(QStringLiteral("Die Spalten der Datenmenge '%1' haben sich geändert, seit sie "
                                               "geöffnet wurde; sie muss neu geöffnet werden.")
                                    .arg(objectName()));
        if (bindParameters(stmt, lastMasterValues_))
            fresh = readRows(stmt, columns);
    } catch (...) {
        fresh.clear();
        failure = std::current_exception();
    }
    {
        RowChange change(*this);
        Q_EMIT aboutToReset();
        if (markBase_ + Bookmark(marks_.size()) > nextMarkBase_)
            nextMarkBase_ = markBase_ + Bookmark(marks_.size());
        adoptRows(keepPendingRows(std::move(fresh)));
        filterRows();
        sortView();
        cur_ = view_.empty() ? -1 : 0;
        bof_ = true;
        eof_ = view_.empty();
        Q_EMIT reset();
    }
    Q_EMIT currentChanged();
    if (failure)
        std::rethrow_exception(failure);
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

// ---- editing --------------------------------------------------------------------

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

// ---- cached updates -------------------------------------------------------------------

bool Dataset::updatesPending() const
{
    return !log_.empty();
}

int Dataset::pendingCount() const
{
    return int(log_.size());
}

QVariantList Dataset::pendingDeletes(const QString &fieldName) const
{
    const int field = fieldIndex(fieldName);
    QVariantList values;
    if (field < 0)
        return values;
    for (const LogEntry &entry : log_)
        if (entry.kind == LogEntry::Delete)
            values.append(entry.row->values[size_t(field)]);
    return values;
}

Dataset::Written Dataset::writeEntry(const LogEntry &entry, StatementCache &cache)
{
    Row &row = *entry.row;
    const size_t n = fields_.size();
    Written written;
    written.row = entry.row;
    auto isKey = [this](size_t i) { return fields_[i]->isKey(); };
    auto keyValues = [&]() -> const std::vector<QVariant> & {
        if (keyIndexes_.empty())
            throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Schlüsselfelder; Änderungen können nicht gespeichert werden.")
                                    .arg(objectName()));
        return row.original.empty() ? row.values : row.original;
    };
    auto keyClause = [&]() {
        QString where;
        for (int k : keyIndexes_) {
            if (!where.isEmpty())
                where += QLatin1String(" AND ");
            where += quoted(fields_[size_t(k)]->name()) + QLatin1String(" IS ?");
        }
        return where;
    };

    sqlite3_stmt *stmt = nullptr;
    int bound = 0;
    switch (entry.kind) {
    case LogEntry::Insert: {
        // Per column of the table that the dataset has: 'w' written (it was
        // assigned; a null key is left for the database to assign), 'r' left
        // out and read back, because the table's DEFAULT gives it a value,
        // '-' left out and null.
        std::string shape(1, 'I');
        shape.reserve(n + 1);
        for (size_t i = 0; i < n; ++i) {
            if (!writable_[i] || (isKey(i) && row.values[i].isNull()))
                shape += '-';
            else if (row.assigned.empty() || row.assigned[i])
                shape += 'w';
            else
                shape += tableDefaults_[i].isEmpty() ? '-' : 'r';
        }
        stmt = cache.find(shape);
        if (!stmt) {
            QString columns;
            QString marks;
            QString returning;
            for (size_t i = 0; i < n; ++i) {
                const QString name = quoted(fields_[i]->name());
                if (shape[i + 1] == 'r') {
                    returning += (returning.isEmpty() ? QLatin1String(" RETURNING ") : QLatin1String(",")) + name;
                } else if (shape[i + 1] == 'w') {
                    if (!columns.isEmpty()) {
                        columns += QLatin1Char(',');
                        marks += QLatin1Char(',');
                    }
                    columns += name;
                    marks += QLatin1Char('?');
                }
            }
            const QString table = quoted(updatingTable_);
            stmt = cache.add(shape, (columns.isEmpty()
                                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks))
                                        + returning);
        }
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == 'w')
                Database::bindValue(stmt, ++bound, row.values[i], cache.kept);
        // The key the database assigns is the new row's rowid.
        if (keyIndexes_.size() == 1 && row.values[size_t(keyIndexes_[0])].isNull())
            written.keyField = keyIndexes_[0];
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == 'r')
                written.readBack.emplace_back(int(i), QVariant());
        break;
    }
    case LogEntry::Update: {
        std::string shape(1, 'U');
        shape.reserve(n + 1);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            const bool use = writable_[i] && !FieldValues::same(row.values[i], row.original[i]);
            shape += use ? '1' : '0';
            any = any || use;
        }
        if (!any)
            return written;
        const std::vector<QVariant> &key = keyValues();
        stmt = cache.find(shape);
        if (!stmt) {
            QString set;
            for (size_t i = 0; i < n; ++i) {
                if (shape[i + 1] != '1')
                    continue;
                if (!set.isEmpty())
                    set += QLatin1Char(',');
                set += quoted(fields_[i]->name()) + QLatin1String("=?");
            }
            stmt = cache.add(shape, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(updatingTable_), set, keyClause()));
        }
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == '1')
                Database::bindValue(stmt, ++bound, row.values[i], cache.kept);
        for (int k : keyIndexes_)
            Database::bindValue(stmt, ++bound, key[size_t(k)], cache.kept);
        break;
    }
    case LogEntry::Delete: {
        const std::vector<QVariant> &key = keyValues();
        const std::string shape(1, 'D');
        stmt = cache.find(shape);
        if (!stmt)
            stmt = cache.add(shape, QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(updatingTable_), keyClause()));
        for (int k : keyIndexes_)
            Database::bindValue(stmt, ++bound, key[size_t(k)], cache.kept);
        break;
    }
    }

    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && !written.readBack.empty()) {
        // The row as the INSERT stored it: the values its DEFAULTs gave.
        for (size_t c = 0; c < written.readBack.size(); ++c) {
            auto &[index, value] = written.readBack[c];
            QVariant raw = readColumn(stmt, int(c));
            if (!FieldValues::tryCoerce(raw, fields_[size_t(index)]->type(), value))
                value = std::move(raw);
        }
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        sqlite3_reset(stmt);
        throw DatabaseError::fromSqlite(rc, message);
    }
    sqlite3_reset(stmt);
    sqlite3 *db = sqlite3_db_handle(stmt);
    if (entry.kind == LogEntry::Update && sqlite3_changes(db) == 0)
        throw DatabaseError(QStringLiteral("Der Datensatz wurde in der Tabelle %1 nicht gefunden: "
                                           "er wurde inzwischen geändert oder gelöscht.")
                                .arg(updatingTable_));
    if (written.keyField >= 0)
        written.key = sqlite3_last_insert_rowid(db);
    return written;
}

void Dataset::applyUpdates(const ApplyProgress &progress)
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        post();
    if (log_.empty())
        return;
    if (!written_.empty())
        throw DatabaseError(QStringLiteral("Die Änderungen der Datenmenge '%1' sind schon geschrieben und warten "
                                           "auf den Abschluss der Transaktion.")
                                .arg(objectName()));
    if (updatingTable_.isEmpty())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Tabelle zum Speichern.").arg(objectName()));
    Database &db = checkedDatabase();
    // All or nothing: inside the caller's transaction a savepoint undoes a
    // partly written apply; otherwise the apply is a transaction of its own.
    const bool own = !db.inTransaction();
    db.execute(own ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SAVEPOINT didud_apply"));
    std::vector<Written> written;
    written.reserve(log_.size());
    try {
        {
            StatementCache cache(db);
            const int total = int(log_.size());
            for (const LogEntry &entry : log_) {
                written.push_back(writeEntry(entry, cache));
                if (progress)
                    progress(int(written.size()), total);
            }
        }
        db.execute(own ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE didud_apply"));
    } catch (...) {
        if (db.inTransaction()) {
            if (own)
                sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            else if (sqlite3_exec(db.handle(), "ROLLBACK TO didud_apply", nullptr, nullptr, nullptr) == SQLITE_OK)
                sqlite3_exec(db.handle(), "RELEASE didud_apply", nullptr, nullptr, nullptr);
        }
        throw;
    }
    written_ = std::move(written);
    if (own)
        commitUpdates();
    else
        db.enlist(this);
}

void Dataset::commitUpdates()
{
    if (database_)
        database_->delist(this);
    if (log_.empty() && written_.empty())
        return;
    const auto takesValues = [](const Written &w) {
        return (w.keyField >= 0 || !w.readBack.empty()) && w.row->status != Row::Deleted;
    };
    const size_t moved = size_t(std::count_if(written_.begin(), written_.end(), takesValues));
    // Only rows that take keys or values from the database can change what
    // is listed or where: committed updates and deletes are listed as they
    // are already, and the views (and the details that follow the current
    // record) need not hear of them.
    const bool active = isActive() && moved > 0;
    std::optional<RowChange> change;
    if (active) {
        change.emplace(*this);
        Q_EMIT layoutAboutToChange();
    }
    Row *current = currentRowPtr();
    for (Written &w : written_) {
        if (!takesValues(w))
            continue;
        if (w.keyField >= 0)
            w.row->values[size_t(w.keyField)] = QVariant(w.key);
        for (auto &[index, value] : w.readBack)
            w.row->values[size_t(index)] = std::move(value);
    }
    std::vector<RowPtr> placed;
    if (moved * 16 <= view_.size())
        for (const Written &w : written_)
            if (w.keyField >= 0 || !w.readBack.empty())
                placed.push_back(w.row);
    // Stored rows are unchanged from now on: a later edit of the same row
    // must be logged again, and a later delete of a row inserted here must
    // reach the database.
    for (const LogEntry &entry : log_) {
        if (entry.row->status == Row::Modified || entry.row->status == Row::Inserted) {
            entry.row->status = Row::Unchanged;
            entry.row->original.clear();
            entry.row->assigned.clear();
        }
    }
    log_.clear();
    written_.clear();
    if (!active)
        return;
    // New keys and values read back may change the listed order.
    if (!sort_.empty() && moved > 0 && !viewIsSorted()) {
        if (moved * 16 > view_.size()) {
            sortView();
        } else {
            for (const RowPtr &row : placed) {
                const int pos = rowIndex(row.get());
                if (pos < 0)
                    continue;
                view_.erase(view_.begin() + pos);
                const auto at = std::lower_bound(view_.begin(), view_.end(), row.get(),
                                                 [this](const Row *a, const Row *b) { return rowListedBefore(a, b); });
                view_.insert(at, row.get());
            }
        }
    }
    if (current)
        cur_ = rowIndex(current);
    Q_EMIT layoutChanged();
    change.reset();
    Q_EMIT currentChanged();
}

void Dataset::discardWrittenUpdates()
{
    written_.clear();
}

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        cancel();
    if (database_)
        database_->delist(this);
    written_.clear();
    // The entries keep the rows of undone inserts alive until the view no
    // longer lists them.
    const std::vector<LogEntry> undone = std::exchange(log_, {});
    for (auto it = undone.rbegin(); it != undone.rend(); ++it) {
        const RowPtr &row = it->row;
        switch (it->kind) {
        case LogEntry::Insert:
            removeRow(row.get());
            break;
        case LogEntry::Update:
            row->values = std::move(row->original);
            row->original.clear();
            row->status = Row::Unchanged;
            break;
        case LogEntry::Delete: {
            if (!row->original.empty())
                row->values = std::move(row->original);
            row->original.clear();
            row->status = Row::Unchanged;
            restoreBookmark(row.get());
            rows_.push_back(row);
            break;
        }
        }
    }
    // Restored rows go back to their place among the others.
    std::stable_sort(rows_.begin(), rows_.end(), [](const RowPtr &a, const RowPtr &b) { return a->mark < b->mark; });
    rebuildView(true);
}
