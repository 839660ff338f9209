#include "core/widgets/KartFunc.h"

#include "core/data/DBFunc.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/widgets/InputControls.h"
#include "core/services/Messages.h"
#include "core/widgets/TransferFields.h"

#include <QCollator>
#include <QComboBox>
#include <QLocale>

#include <algorithm>
#include <QWidget>

bool SaveRecordFromControls(QWidget *form, Dataset &dataset, const QString &listKey)
{
    if (dataset.state() != DatasetState::Insert && dataset.state() != DatasetState::Edit) {
        // Editing an empty dataset must not invent a record.
        if (!dataset.edit())
            return false;
    }
    const bool ownTransaction = dataset.database() && !dataset.database()->inTransaction();
    try {
        TransferFields(form, dataset, TransferDirection::Save, listKey);
        // Inputs that still show what was loaded set nothing: a save of a
        // record shown unchanged must still find out that another program
        // deleted it (or its field), as a changed one does.
        dataset.markModified();
        ApplyInTransaction(dataset);
    } catch (...) {
        if (ownTransaction) {
            if (dataset.state() == DatasetState::Edit || dataset.state() == DatasetState::Insert)
                dataset.cancel();
            if (dataset.updatesPending())
                dataset.cancelUpdates();
        }
        throw;
    }
    return true;
}

void FillLookupCombo(QComboBox *combo, Dataset &dataset, const QString &codeField,
                     const QString &nameField, const QString &flagField)
{
    if (!combo)
        return;
    combo->clear();
    dataset.first();
    const Field &code = dataset.fieldByName(codeField);
    const Field &name = dataset.fieldByName(nameField);
    const Field *flag = flagField.isEmpty() ? nullptr : &dataset.fieldByName(flagField);
    QStringList items;
    const int count = dataset.recordCount();
    for (int i = 0; i < count; ++i) {
        const QString flagText = flag ? flag->asString() : QString();
        // A substring test: "j", "X", "1" pass; "N" and
        // an empty flag do not.
        if (!flag || (!flagText.isEmpty() && QStringLiteral("J,j,1,X,x").contains(flagText)))
            items.append(code.asString() + QLatin1Char(' ') + name.asString());
        dataset.next();
    }
    if (auto *lookup = qobject_cast<ComboBox *>(combo); lookup && lookup->isSorted()) {
        QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(items.begin(), items.end(), collator);
    }
    combo->addItems(items);
    dataset.first();
}

QString GetKultSql(const QString &year)
{
    return GetSql(QStringLiteral("KULT"), year, QString(), QString());
}

void CloseForm(QWidget *form)
{
    if (form)
        form->close();
}

void WarnIf(const QString &text, bool skip, bool condition)
{
    if (condition && !skip)
        ShowMessageKind(text, MessageKind::Warning);
}
