#pragma once
// A query result held in memory, with a current record, editing and cached
// updates: what every window of the program reads and writes through.
//
// Rows: open() runs the SQL and reads every row. The rows are listed in the
// local sort order (setIndexFieldNames) when one is set, otherwise in the
// order the SQL returned them; rows tied on the sort fields are listed by
// their key fields ascending (then by their arrival). A detail dataset
// (setMaster) lists only the rows whose detail fields equal the master's
// current values and follows the master's current record. It either reads
// every row once and filters them (the default), or reads by key
// (setDetailReadsByKey): its SQL takes the master's current values as
// parameters and runs again whenever the master's current record changes,
// so a detail of one field of many years reads that field's rows only.
// Both list the same rows; reading by key only reads fewer.
//
// Editing: edit() / append(), field values, post() or cancel(). Posted
// changes are cached in order (insert, update, delete) until applyUpdates()
// writes them to the updating table. A delete is cached like the others and
// then handed to the after-delete hook, which the program uses to apply it at
// once. When that apply fails, the database still holds the record, and so
// does the dataset: the row is listed again at its place with the cursor on
// it, and the delete is no longer pending, so no later apply carries it out.
//
// Signals: a change of the listed rows is announced before it is made and
// reported when it is done (the shape a model of a view needs). The dataset
// settles its own state first (browsing or inserting, where the cursor is):
// a view that follows the change and moves the cursor meanwhile finds no
// edit or insert to post or cancel. Cursor moves asked for while the rows are
// half changed are ignored: the dataset places the cursor itself and tells
// its followers with currentChanged. Changing the rows again from inside such
// a signal is a programming error and throws.
//
// Applying: applyUpdates() writes the cached changes in the order they were
// made, all or nothing. Inside a transaction of the connection the changes
// stay pending until that transaction commits (Database::commit) and remain
// pending if it rolls back; without a transaction applyUpdates runs its own
// and forgets the changes as pending once it committed. A failed apply
// leaves the database and the pending changes as they were and throws the
// database's error.
//
// Inserting: a new record writes the columns that were assigned to it, by a
// field setter, as a column default of the dataset (setDefaultValues) or from
// the master; a column nobody assigned is left out of the INSERT, so the
// table's DEFAULT applies. After the insert the new record learns what the
// database gave it: its key, and the value of every column that was left
// out and has a DEFAULT (read back by the INSERT itself). Inside a
// transaction of the connection the record shows them once it commits.
// Columns left out without a DEFAULT hold null, as the record shows them.
// Updated rows are not read back: they hold what was written.
//
// Values are always bound as parameters; table and column names come from
// the program and the database schema, never from input.

#include "core/data/Database.h"
#include "core/data/Field.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

struct sqlite3_stmt;

// Identifies a row for as long as the dataset stays open, across sorting,
// filtering, edits and applies. 0 is no row.
using Bookmark = qint64;

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject *owner = nullptr, const QString &name = {});
    ~Dataset() override;

    // ---- setup --------------------------------------------------------
    void setDatabase(Database *database);
    Database *database() const { return database_; }
    void setSql(const QString &sql);
    const QString &sql() const { return sql_; }
    // Values for the ?-placeholders of the SQL, in order.
    void setParams(const QVariantList &params) { params_ = params; }
    const QVariantList &params() const { return params_; }
    // The table that cached changes are written to (its columns are the
    // writable fields, its primary key the default key fields). When the
    // table's rows belong to another table's (RegisterOwnedTable), a row is
    // inserted or updated only while its owner is in the database.
    void setUpdatingTable(const QString &table);
    const QString &updatingTable() const { return updatingTable_; }
    // Key field names separated by ';' (empty: the table's primary key).
    void setKeyFields(const QString &names);
    const QString &keyFields() const { return keyFields_; }
    // Local sort order: "Field[ ASC|DESC][;Field...]". Sorts at once when
    // the dataset is open; an unknown field name throws and keeps the order.
    void setIndexFieldNames(const QString &order);
    const QString &indexFieldNames() const { return indexFieldNames_; }
    // Fill appended rows with the table's column defaults.
    void setDefaultValues(bool on) { defaultValues_ = on; }
    bool defaultValues() const { return defaultValues_; }
    // Off: every post and delete is applied at once.
    void setCachedUpdates(bool on) { cachedUpdates_ = on; }
    bool cachedUpdates() const { return cachedUpdates_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }
    // Master/detail link; field names separated by ';'. nullptr unlinks.
    void setMaster(Dataset *master, const QString &masterFields, const QString &detailFields);
    Dataset *master() const { return master_; }
    const QString &masterFields() const { return masterFields_; }
    const QString &detailFields() const { return detailFields_; }
    // A detail that reads by key: the SQL's first ?-placeholders take the
    // master's current values in the order of the master fields (bound,
    // never written into the text), params() follow. An SQL without any
    // placeholder (the empty "... WHERE (1=0)" of a fresh setup) is read as
    // it is. Without a current master record nothing is read and the detail
    // is empty. When the master moves on, an edit of the detail is posted
    // first and the SQL runs again: the rows are new (a bookmark of the
    // rows before finds none of them) and the views hear of one reset.
    // Changes still pending stay pending across such a read and are listed
    // again as they were left when their master comes back; the database's
    // older state of those rows is not listed. Set while the dataset is
    // closed; throws when it is open.
    void setDetailReadsByKey(bool on);
    bool detailReadsByKey() const { return detailReadsByKey_; }
    // Off: the detail does not follow its master's moves meanwhile (it keeps
    // the rows it has and must not be used until it follows again), for a
    // loop that moves the master through many records for another detail.
    // On again, it catches up with the master's current record at once.
    void setFollowsMaster(bool on);
    bool followsMaster() const { return followsMaster_; }
    // Reads the rows of the master's current record unless they were read
    // already: after a read that failed, also while the master stays where
    // it was.
    void catchUpWithMaster() { onMasterChanged(); }
    // Called after every delete (also one through a grid's navigator).
    void setAfterDelete(std::function<void(Dataset &)> hook) { afterDelete_ = std::move(hook); }

    // ---- opening ------------------------------------------------------
    // Runs the SQL and reads its rows; the current record is the first.
    // Nothing changes when the dataset is open already.
    void open();
    // Forgets the rows and any pending change.
    void close();
    bool isActive() const { return state_ != DatasetState::Inactive; }
    // Runs the SQL without a result set: every statement of a text, or one
    // statement with the parameters. Returns the rows the last one changed.
    int execute();
    // Reads the rows again and stays on the current record (by its key); a
    // detail that reads by key reads its master's rows.
    // The fields stay the same objects while the SQL returns the same
    // columns. Throws when changes are pending, instead of dropping them.
    void refresh();
    // Reads again only the rows of these keys (a dataset with one key
    // field): each listed row takes what its SQL gives for it now, or leaves
    // the list when the SQL no longer gives it; a key not listed adds no
    // row. The cursor stays on its record. For a list of thousands of rows
    // of which a write changed a few. Throws when changes are pending, as
    // refresh() does.
    void refreshRows(const QVariantList &keys);

    // ---- fields -------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    Field &field(int index) const;
    // Without regard to case; nullptr when there is no such field.
    Field *findField(const QString &name) const;
    // Without regard to case; throws DatabaseError naming the field.
    Field &fieldByName(const QString &name) const;
    int fieldIndex(const QString &name) const;
    QStringList fieldNames() const;

    // ---- rows and cursor ------------------------------------------------
    int recordCount() const { return int(view_.size()); }
    bool isEmpty() const { return view_.empty(); }
    // 1-based position of the current record, 0 when there is none.
    int recNo() const { return cur_ + 1; }
    void setRecNo(int recNo);
    // 0-based listed row of the current record, -1 when there is none.
    int currentRow() const { return cur_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    // Moving posts a modified record first and drops an unchanged insert.
    void first();
    void last();
    void next();
    void prior();
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    // Throws DatabaseError when the row is gone.
    void gotoBookmark(Bookmark bookmark);
    // Moves to the first listed row whose field equals the value exactly
    // (typed, case-sensitive). False, and the cursor stays, when none does.
    bool locate(const QString &fieldName, const QVariant &value);

    // Values of any listed row, without moving (for grids).
    QVariant valueAt(int row, int column) const;
    Bookmark bookmarkAt(int row) const;
    // Listed row of a bookmark, -1 when it is not listed.
    int rowOf(Bookmark bookmark) const;

    // ---- editing --------------------------------------------------------
    DatasetState state() const { return state_; }
    bool isModified() const { return modified_; }
    // In edit state: the record counts as changed although no value was set.
    // Its post then logs an update that writes nothing but still finds out,
    // in the apply's transaction, that its row (or the row it belongs to) is
    // gone. A save of a record shown unchanged says so instead of a success.
    void markModified();
    // Open, not read-only, on a connection that can write (Database::
    // isReadOnly), with an updating table and key fields.
    bool canModify() const;
    // Puts the current record into edit state. False, and nothing happens,
    // when there is no record to edit: editing must not invent a record.
    bool edit();
    // Adds a new record at the end of the list and makes it current, with
    // the column defaults (when switched on) and the master's values in the
    // detail fields.
    void append();
    // Adds many new records at once, as if each were appended, given the
    // values and posted: record r assigns records[r][k] to field fields[k],
    // with the column defaults and the master's values as append gives them.
    // The records are converted for their fields first; a value that does
    // not fit throws DatabaseError and nothing is added. The view hears of
    // them as one reset instead of a signal per record, which is what makes
    // filling a list of tens of thousands of records fast; the current
    // record stays (on an empty list: the first record).
    void appendRecords(const std::vector<int> &fields, std::vector<std::vector<QVariant>> &&records);
    void post();
    void cancel();
    // Deletes the current record (in insert state: cancels the insert). A
    // failed apply afterwards (without cached updates, or in the after-delete
    // hook) takes the delete back (revertDelete) and throws the error.
    void deleteRecord();
    // Takes back the pending delete of the row `bookmark` names: the row is
    // listed again at its place and becomes the current record, and a change
    // of it that was pending before the delete is pending again. False when
    // no delete of that row is pending, or when it is written already and
    // waits for the commit of the connection's transaction.
    bool revertDelete(Bookmark bookmark);

    // ---- cached updates ---------------------------------------------------
    bool updatesPending() const;
    int pendingCount() const;
    // The values of `fieldName` of the rows whose delete is pending, in the
    // order they were deleted (what must go with them: their records in
    // other tables).
    QVariantList pendingDeletes(const QString &fieldName) const;
    // Told while applyUpdates writes: the changes written so far and in all.
    // It may throw to stop the apply, which then undoes what it wrote and
    // passes the exception on.
    using ApplyProgress = std::function<void(int written, int total)>;
    void applyUpdates(const ApplyProgress &progress = {});
    // Forgets the pending changes as stored (the rows keep their values).
    void commitUpdates();
    // Undoes every pending change in memory.
    void cancelUpdates();

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void layoutAboutToChange();
    void layoutChanged();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentChanged();
    void stateChanged();

private:
    friend class Field;
    friend class Database;

    struct Row;
    using RowPtr = std::shared_ptr<Row>;
    struct LogEntry;
    struct SortKey {
        int field;
        bool descending;
    };
    struct Written;
    class StatementCache;
    class RowChange;

    Database &checkedDatabase() const;
    std::vector<RowPtr> readRows(Statement &stmt, int columns);
    void openOnce();
    void refreshOnce();
    void refreshRowsOnce(const QVariantList &keys);
    void checkActive() const;
    void checkModifiable() const;
    void clearOpenState();
    Row *currentRowPtr() const;
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant &value);
    // `asStored`: the value is written as it is held (Field::setStoredValue).
    void setCurrentValue(int field, QVariant &&value, bool asStored = false);

    std::vector<SortKey> parseSortOrder(const QString &order) const;
    std::vector<int> resolveFieldList(const QString &names) const;
    void readTableInfo();
    void resolveKeys();
    int compareField(const SortKey &key, const Row *a, const Row *b) const;
    int compareTies(const Row *a, const Row *b) const;
    bool rowListedBefore(const Row *a, const Row *b) const;
    void filterRows();
    void sortView();
    bool viewIsSorted() const;
    void rebuildView(bool keepCurrent);
    void placeRow(Row *row);
    bool linkedToMaster() const;
    std::vector<QVariant> currentMasterValues() const;
    bool readsByKey() const;
    bool bindParameters(Statement &stmt, const std::vector<QVariant> &master) const;
    void readMasterRows(std::vector<QVariant> &&master);
    std::vector<RowPtr> keepPendingRows(std::vector<RowPtr> &&fresh) const;
    std::vector<QVariant> storedKey(const LogEntry &entry) const;
    void onMasterChanged();
    void checkBrowseMode();
    void moveTo(int row, bool bof, bool eof);
    int rowIndex(const Row *row) const;
    Row *rowOfMark(Bookmark bookmark) const;
    void removeFromView(Row *row);
    void removeRow(const Row *row);
    // Index the removed entry had, -1 when there was none.
    std::ptrdiff_t removeLogEntry(const Row *row);
    bool matchesMaster(const Row *row, const std::vector<int> &detail) const;
    int listedPlaceOf(const Row *row) const;
    // A move a follower asks for while the rows are half changed is ignored.
    bool ignoresMoves() const { return changingRows_; }
    void setState(DatasetState state);
    void adoptRows(std::vector<RowPtr> &&rows);
    // Whether the statement reads the columns the fields were laid out by.
    bool readsColumnsHeld(Statement &stmt) const;
    // The rows read anew take the place of those held, in one reset; the
    // cursor goes to the first row.
    void replaceRows(std::vector<RowPtr> &&rows);
    Bookmark newBookmark(Row *row);
    void forgetBookmark(const Row *row);
    void restoreBookmark(Row *row);
    const std::vector<QVariant> &evaluateDefaults();
    RowPtr newRecord();

    Written writeEntry(const LogEntry &entry, StatementCache &cache);
    // Inside the apply's transaction: the row an insert or update writes
    // belongs to a row of the owner table that is still there, and an update
    // that changes no column still has its row. Throws recordGone otherwise.
    void requireRowAndOwner(const LogEntry &entry, bool changes, StatementCache &cache);
    void discardWrittenUpdates();

    // setup
    QPointer<Database> database_;
    QString sql_;
    QVariantList params_;
    QString updatingTable_;
    QString keyFields_;
    QString indexFieldNames_;
    bool defaultValues_ = false;
    bool cachedUpdates_ = true;
    bool readOnly_ = false;
    QPointer<Dataset> master_;
    QString masterFields_;
    QString detailFields_;
    QStringList masterNames_;
    bool detailReadsByKey_ = false;
    bool followsMaster_ = true;
    std::function<void(Dataset &)> afterDelete_;
    QMetaObject::Connection masterConnections_[4];

    // open state
    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, int> fieldLookup_; // lower-case name -> index
    // Names as callers spelled them -> index (or -1), for this layout.
    mutable QHash<QString, int> fieldSpellings_;
    QStringList columnNames_;         // as the SQL named them
    std::vector<int> keyIndexes_;
    // The statement text of each shape of change written before (see
    // writeEntry); it depends on the fields, the table and the key only, so
    // it goes when they are resolved again.
    std::map<std::string, QByteArray> writeTexts_;
    std::vector<int> primaryKey_;        // fields of the table's primary key (-1: not selected)
    std::vector<bool> writable_;         // per field: a column of the updating table
    std::vector<SortKey> sort_;
    std::vector<QString> tableDefaults_; // per field: default expression or ""
    std::vector<QVariant> defaults_;     // evaluated on the first append
    std::vector<int> defaultFields_;     // the fields whose default is not null
    bool defaultsEvaluated_ = false;
    std::vector<RowPtr> rows_;   // every row, in arrival order
    std::vector<Row *> view_;    // the listed rows
    std::vector<Row *> marks_;   // bookmark - markBase_ -> row
    Bookmark markBase_ = 1;
    Bookmark nextMarkBase_ = 1;
    std::vector<QVariant> lastMasterValues_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    bool modified_ = false;
    std::vector<QVariant> editBackup_;
    std::vector<bool> assignedBackup_; // of a new record in edit state
    Bookmark insertReturn_ = 0;
    std::vector<LogEntry> log_;
    std::vector<Written> written_;
    bool changingRows_ = false; // between the announcement of a change of the listed rows and its report
};

// The rows of `table` belong to rows of `ownerTable`, linked by `linkField`
// (a column of both, the owner's key): a field's records to their field. Any
// dataset that writes `table` then inserts or updates a row only while its
// owner is in the database, checked in the transaction that writes it (a
// record is never stored for a field another program deleted meanwhile);
// otherwise the apply throws DatabaseError::recordGone(ownerTable) and
// writes nothing. Deletes are not checked. A dataset without the link column
// is not checked. A module hands its tables down when the program starts;
// a table registered again keeps its first owner.
void RegisterOwnedTable(const QString &table, const QString &ownerTable, const QString &linkField);
