#include "core/data/DBFunc.h"

#include "core/services/DllFunc.h"
#include "core/services/Numbers.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cmath>

namespace {

std::function<void()> g_setWaitCursor;
std::function<void()> g_restoreCursor;

// Lets queued events run so that a changed cursor shows. User input stays
// queued: a second click on Save must not start a second save in the
// middle of the first.
void processPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int g_busyDepth = 0;

} // namespace

// Only the outermost scope shows the cursor and lets events run: inside an
// action (a save with its totals) no event may run between two queries, and
// a hundred queries need not redraw the window two hundred times.
BusyScope::BusyScope()
{
    if (g_busyDepth++ > 0)
        return;
    if (g_setWaitCursor)
        g_setWaitCursor();
    processPendingEvents();
}

BusyScope::~BusyScope()
{
    if (--g_busyDepth > 0)
        return;
    if (g_restoreCursor)
        g_restoreCursor();
    processPendingEvents();
}

namespace {

using WaitCursor = BusyScope;

// Removes the characters of code 32 and below at both ends.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

quint16 decimalCount(int decimals)
{
    return quint16(std::clamp(decimals, 0, 18));
}

} // namespace

Dataset *NewQuery(QObject *owner, const QString &name)
{
    return new Dataset(owner, name);
}

DataSource *NewDataSource(QObject *owner, const QString &name)
{
    return new DataSource(owner, name);
}

ReportDataSet *NewReportDataSet(QObject *owner, const QString &name, Dataset *dataset, ReportRangeBegin rangeBegin,
                                ReportRangeEnd rangeEnd)
{
    auto *report = new ReportDataSet(owner, name);
    report->setDataset(dataset);
    report->setRangeBegin(rangeBegin);
    report->setRangeEnd(rangeEnd);
    return report;
}

void SetupQuery(Dataset &query, DataSource &dataSource, Database &connection, const QuerySetup &setup)
{
    const QString &table = setup.table;
    if (!connection.isOpen())
        connection.open();
    // Closed first, so that a sort order for the new table is not checked
    // against the fields of an earlier result.
    query.close();
    query.setDatabase(&connection);
    query.setDefaultValues(setup.defaultValues);
    query.setCachedUpdates(setup.cachedUpdates);
    query.setDetailReadsByKey(setup.detailReadsByKey);
    query.setAfterDelete(&TDBDelete::ApplyAfterDelete);
    if (!setup.keyFields.trimmed().isEmpty())
        query.setKeyFields(setup.keyFields);
    if (!setup.sortOrder.trimmed().isEmpty())
        query.setIndexFieldNames(setup.sortOrder);
    query.setUpdatingTable(table);
    query.setParams({});
    query.setSql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE (1=0)"));
    dataSource.setDataset(&query);
    LinkMasterDetail(query, setup.masterSource, setup.masterFields, setup.detailFields);
}

void LinkMasterDetail(Dataset &query, DataSource *masterSource, const QString &masterFields,
                      const QString &detailFields)
{
    query.close();
    query.setMaster(masterSource ? masterSource->dataset() : nullptr, masterFields, detailFields);
    query.open();
}

void FreeQuery(Dataset *&query, DataSource *&dataSource)
{
    if (!query)
        return;
    query->close();
    delete query;
    query = nullptr;
    delete dataSource;
    dataSource = nullptr;
}

void ApplyInTransaction(Dataset &query)
{
    Database *db = query.database();
    if (!db)
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Datenbankverbindung.").arg(query.objectName()));
    // Inside a transaction the caller opened (several writes that belong
    // together) the changes join it: they are stored when it commits.
    if (db->inTransaction()) {
        query.applyUpdates();
        return;
    }
    db->startTransaction();
    try {
        query.applyUpdates();
        // The changes stop being pending only when this commit succeeded.
        db->commit();
    } catch (...) {
        db->rollback();
        throw;
    }
}

void DeleteRecord(Dataset &dataset)
{
    if (!HasRecords(dataset))
        return;
    dataset.edit();
    const Bookmark deleted = dataset.bookmark();
    // A failed apply in the after-delete hook takes the delete back by itself.
    dataset.deleteRecord();
    try {
        ApplyInTransaction(dataset);
    } catch (...) {
        // The database kept the record: so does the list, and no later save
        // may delete it.
        dataset.revertDelete(deleted);
        throw;
    }
    if (!dataset.eof())
        dataset.next();
}

void AppendRecord(Dataset &dataset)
{
    dataset.edit();
    dataset.append();
}

void NextRecord(Dataset &dataset)
{
    if (!dataset.eof())
        dataset.next();
}

qint64 GetRecordCount(const Dataset &dataset)
{
    return dataset.recordCount();
}

bool HasRecords(const Dataset &dataset)
{
    return GetRecordCount(dataset) > 0;
}

void SetRunSqlCursorHooks(std::function<void()> setWaitCursor, std::function<void()> restoreCursor)
{
    g_setWaitCursor = std::move(setWaitCursor);
    g_restoreCursor = std::move(restoreCursor);
}

QString RunSql(Dataset &query, const QString &sql, bool openFlag, const QVariantList &params)
{
    WaitCursor cursor;
    query.close();
    query.setSql(QString());
    query.setSql(sql);
    query.setParams(params);
    if (openFlag) {
        query.open();
        for (int i = 0; i < query.fieldCount(); ++i)
            if (query.field(i).type() == FieldType::Float)
                query.field(i).setDisplayFormat(QStringLiteral("###,##0.00"));
        query.first();
    } else {
        query.execute();
    }
    return QString::number(query.recordCount());
}

void ToggleSortOrder(Dataset &query, int &sortTag, const QString &fieldName)
{
    if (fieldName.trimmed().isEmpty())
        return;
    QString direction;
    if (sortTag != 1) {
        sortTag = 1;
        direction = QStringLiteral(" ASC");
    } else {
        sortTag = 2;
        direction = QStringLiteral(" DESC");
    }
    query.setIndexFieldNames(fieldName.trimmed() + direction);
}

QString LookupValue(Database &connection, Dataset *dataset, const QString &table, const QString &sql,
                    const QString &keyField, const QVariant &keyValue, const QString &resultField,
                    const QString &defaultText)
{
    // A temporary query lives on the stack: it is gone however this ends.
    Dataset seek(nullptr, QStringLiteral("uqSeek"));
    DataSource seekSource(nullptr, QStringLiteral("udsSeek"));
    if (!dataset) {
        SetupQuery(seek, seekSource, connection, {.table = table});
        RunSql(seek, sql, true);
        dataset = &seek;
    }
    if (!keyField.trimmed().isEmpty()) {
        if (dataset->locate(keyField.trimmed(), keyValue))
            return trimControls(dataset->fieldByName(resultField).asString());
    } else if (dataset->recordCount() == 1) {
        return trimControls(dataset->fieldByName(resultField).asString());
    }
    return defaultText;
}

QString QueryValue(Database &connection, const QString &table, const QString &sqlKey, const QString &a1,
                   const QString &a2, const QString &a3, const QString &a4, const QString &a5,
                   const QString &resultField)
{
    Dataset seek(nullptr, QStringLiteral("uqSeek"));
    DataSource seekSource(nullptr, QStringLiteral("udsSeek"));
    SetupQuery(seek, seekSource, connection, {.table = table});
    RunSql(seek, GetSql(sqlKey, a1, a2, a3, a4, a5), true);
    const Field &field = seek.fieldByName(resultField);
    if (seek.isEmpty())
        return {};
    seek.first();
    return field.asString();
}

qint64 QueryFixedPointValue(Database &connection, const QString &table, const QString &resultField,
                            const QString &sqlKey, const QString &a1, const QString &a2, const QString &a3,
                            const QString &a4, const QString &a5, int decimals)
{
    const QString text = QueryValue(connection, table, sqlKey, a1, a2, a3, a4, a5, resultField);
    const double count = std::nearbyint(ParseFloatRounded(text, decimalCount(decimals)) * 10000.0);
    if (!std::isfinite(count) || std::fabs(count) >= 9.2e18)
        return 0;
    return qint64(count);
}

QString FieldDisplayText(const Dataset &dataset, const QString &fieldName, int decimals, bool decimalFlag)
{
    const Field &field = dataset.fieldByName(fieldName);
    if (field.isNull())
        return decimalFlag ? FormatFloatFixed(2, 0.0) : QStringLiteral("0");
    if (decimalFlag)
        return FormatFloatFixed(decimalCount(decimals),
                                ParseFloatRounded(field.asString(), decimalCount(decimals)));
    return QString::number(StrToInt64Checked(field.asString()));
}

void TDBDelete::ApplyAfterDelete(Dataset &dataset)
{
    dataset.applyUpdates();
}
