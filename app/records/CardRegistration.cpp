#include "records/CardRegistration.h"

#include "core/data/Dataset.h"
#include "core/services/EditButtonRules.h"
#include "records/CardPanels.h"
#include "records/core/FieldRecords.h"

#include <QString>

void RegisterRecordCard()
{
    // One row per kind of a field's records, from the card's table of its
    // pages and the kinds' own table: nothing to list a second time.
    QList<RecordPageButtons> pages;
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const FieldRecordKind &record = kind.record();
        pages.append({.key = QLatin1String(record.key),
                      .page = QLatin1String(kind.page),
                      .inputPanel = QLatin1String(kind.inputPanel),
                      .buttonPanel = QLatin1String(kind.buttonPanel),
                      .gridPanel = QLatin1String(kind.gridPanel),
                      .records = QLatin1String(record.dataset),
                      .lookupLists = QString::fromLatin1(kind.lookupLists).split(u' ', Qt::SkipEmptyParts),
                      .recordButtons =
                          kind.recordButton ? QStringList{QLatin1String(kind.recordButton)} : QStringList()});
    }
    RegisterRecordCardPages(QStringLiteral("tsKartA"), pages);
    RegisterFieldRecordIndexes();
}
