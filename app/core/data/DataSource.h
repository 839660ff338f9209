#pragma once
// The link between a dataset and what shows it: grids, a detail dataset's
// master link, and the report engine's datasets.

#include <QObject>
#include <QPointer>
#include <QString>

class Dataset;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *owner = nullptr, const QString &name = {});

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }

Q_SIGNALS:
    void datasetChanged();

private:
    QPointer<Dataset> dataset_;
};

// Which records of its dataset a report dataset hands to the report: from
// the first or from the current record, to the last or to the current one.
enum class ReportRangeBegin { First, Current };
enum class ReportRangeEnd { Last, Current };

class ReportDataSet : public QObject {
    Q_OBJECT
public:
    explicit ReportDataSet(QObject *owner = nullptr, const QString &name = {});

    void setDataset(Dataset *dataset) { dataset_ = dataset; }
    Dataset *dataset() const { return dataset_; }
    void setRangeBegin(ReportRangeBegin begin) { rangeBegin_ = begin; }
    ReportRangeBegin rangeBegin() const { return rangeBegin_; }
    void setRangeEnd(ReportRangeEnd end) { rangeEnd_ = end; }
    ReportRangeEnd rangeEnd() const { return rangeEnd_; }

private:
    QPointer<Dataset> dataset_;
    ReportRangeBegin rangeBegin_ = ReportRangeBegin::First;
    ReportRangeEnd rangeEnd_ = ReportRangeEnd::Last;
};
