// A Dataset's set-up: its making and end, the connection, the SQL, the
// updating table and key fields, the local sort order and the master link.
//
// What must stay true: set-up is read when the dataset opens; on an open
// dataset the updating table and key fields are resolved again at once, a new
// sort order is checked before anything changes and then sorts the listed rows
// in one layout change, and a new master link lists the master's rows at once
// (an edit is posted first). How a detail reads its master's rows is set only
// while it is closed. A dataset that ends leaves its connection's list of those
// waiting for a commit.
//
// The dataset's jobs, one file each: Dataset.cpp (set-up), DatasetOpen.cpp
// (opening and reading), DatasetFields.cpp (fields), DatasetCursor.cpp (rows,
// bookmarks and the cursor), DatasetOrder.cpp (the local order),
// DatasetMasterDetail.cpp (following a master), DatasetEditing.cpp (editing)
// and DatasetUpdates.cpp (cached updates); Dataset_p.h holds what they share.
// Dataset.h states the contract of the whole.

#include "core/data/Dataset.h"
#include "core/data/Dataset_p.h"

using namespace dataset_detail;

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
