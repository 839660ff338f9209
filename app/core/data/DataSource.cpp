/*
 * Gives data sources and report datasets their owner and object name; a data source signals
 * datasetChanged only when its dataset actually changes.
 */
#include "core/data/DataSource.h"

#include "core/data/Dataset.h"

DataSource::DataSource(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}

void DataSource::setDataset(Dataset *dataset)
{
    // Setting the same dataset again returns here, so bound grids and detail links are not told to
    // rebind.
    if (dataset_ == dataset)
        return;
    dataset_ = dataset;
    Q_EMIT datasetChanged();
}

ReportDataSet::ReportDataSet(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}
