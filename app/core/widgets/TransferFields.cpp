#include "core/widgets/TransferFields.h"

#include "core/widgets/Components.h"
#include "core/data/Dataset.h"
#include "core/services/Dates.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>


namespace {

const QStringList kKinds = {QStringLiteral("se"),  QStringLiteral("fse"), QStringLiteral("me"),
                            QStringLiteral("mem"), QStringLiteral("cb"),  QStringLiteral("de"),
                            QStringLiteral("chb"), QStringLiteral("rg"),  QStringLiteral("ce")};

// The strict integer conversion of the parameters a and b: a text that is
// not an integer raises; the value is held in 16 bits, as the
// definitions' parameters have always been read.
qint16 strictParameter(const QString &text, const QString &what)
{
    if (!IsValidInteger(text, false, 0))
        throw ConversionError(QStringLiteral("'%1' ist kein gültiger Ganzzahlwert (%2)")
                                  .arg(text, what)
                                  .toStdString());
    return static_cast<qint16>(StrToInt64Checked(text, 0));
}

// A decimal value as a four-decimal fixed-point count: x * 10000 rounded to
// the nearest whole count, ties to even. A value whose count would not fit
// counts as invalid input, which the engine stores as 0.
qint64 toFixed4(double value)
{
    return Amount::fromDouble(value).value_or(Amount()).count();
}

// The number of decimals a row gives. A count outside 0..15 (no list has
// one) is held to that range: more decimals than a double carries mean
// nothing, and a negative count must not wrap round to 65535.
quint16 places(qint16 b) { return static_cast<quint16>(qBound(0, static_cast<int>(b), 15)); }

QString amountText(const Field &field, qint16 decimals)
{
    return Amount::fromCount(field.asFixed4()).toText(places(decimals));
}

struct Row {
    QString kind;
    QString direction;
    QString control;
    QString field;
    qint16 a = 0;
    qint16 b = 0;
    bool negatives = false;
};

class Transfer {
public:
    Transfer(QWidget *form, Dataset &dataset)
        : m_form(form)
        , m_dataset(dataset)
    {
    }

    void load(const Row &row);
    void save(const Row &row);

private:
    QWidget *control(const Row &row) const;
    Field &field(const Row &row) const { return m_dataset.fieldByName(row.field); }
    [[noreturn]] void wrongClass(const Row &row) const;
    void setText(const Row &row, QWidget *widget, const QString &text) const;
    QString text(const Row &row, QWidget *widget) const;

    QWidget *m_form;
    Dataset &m_dataset;
};

QWidget *Transfer::control(const Row &row) const
{
    QWidget *widget = FindOwnedComponent(m_form, row.control);
    if (!widget) {
        const QString window = m_form ? m_form->objectName() : QString();
        throw TransferError(QStringLiteral("Das Fenster %1 hat kein Eingabefeld %2.")
                                .arg(window, row.control)
                                .toStdString());
    }
    return widget;
}

void Transfer::wrongClass(const Row &row) const
{
    throw TransferError(QStringLiteral("Das Eingabefeld %1 passt nicht zur Art %2.")
                            .arg(row.control, row.kind)
                            .toStdString());
}

void Transfer::setText(const Row &row, QWidget *widget, const QString &text) const
{
    if (!SetControlText(widget, text))
        wrongClass(row);
}

QString Transfer::text(const Row &row, QWidget *widget) const
{
    if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QAbstractSpinBox *>(widget)
        && !qobject_cast<QPlainTextEdit *>(widget) && !qobject_cast<QComboBox *>(widget))
        wrongClass(row);
    return ControlText(widget);
}

void Transfer::load(const Row &row)
{
    QWidget *widget = control(row);
    Field &f = field(row);
    if (row.kind == QLatin1String("se")) {
        setText(row, widget, row.a == 0 ? QString::number(f.asInteger()) : f.asString());
    } else if (row.kind == QLatin1String("fse")) {
        if (row.b == 0) {
            if (auto *spin = qobject_cast<FloatSpinEdit *>(widget))
                spin->setDecimals(0);
            setText(row, widget, QString::number(f.asInteger()));
        } else if (row.a == 0) {
            // The binding gives the number of decimals the control shows.
            if (auto *spin = qobject_cast<FloatSpinEdit *>(widget))
                spin->setDecimals(places(row.b));
            setText(row, widget, amountText(f, row.b));
        } else {
            setText(row, widget, f.asString());
        }
    } else if (row.kind == QLatin1String("me")) {
        setText(row, widget, row.b == 0 ? f.asString() : amountText(f, row.b));
    } else if (row.kind == QLatin1String("mem")) {
        setText(row, widget, f.asString());
    } else if (row.kind == QLatin1String("cb")) {
        auto *combo = qobject_cast<QComboBox *>(widget);
        if (!combo)
            wrongClass(row);
        const QString stored = f.asString();
        const int index = ComboIndexOfText(combo, stored);
        auto *lookup = qobject_cast<ComboBox *>(combo);
        if (index >= 0) {
            combo->setCurrentIndex(index); // choosing an item drops a kept text
        } else if (lookup && !IsEmptyText(stored)) {
            // A reference that no item offers (renamed, deleted, no longer
            // marked for selection) is kept, so that saving without touching
            // the combo does not erase it.
            lookup->keepUnmatchedText(stored);
        } else if (lookup) {
            lookup->clearSelection();
        } else {
            combo->setCurrentIndex(-1);
        }
    } else if (row.kind == QLatin1String("de")) {
        QString text;
        if (!f.isNull()) {
            const QDateTime value = f.asDateTime();
            if (value.isValid())
                text = FormatDate(false, QStringLiteral("DE"), value);
        }
        setText(row, widget, text);
    } else if (row.kind == QLatin1String("chb")) {
        auto *box = qobject_cast<QAbstractButton *>(widget);
        if (!box || !box->isCheckable())
            wrongClass(row);
        box->setChecked(IsYesFlag(f.asString()));
    } else if (row.kind == QLatin1String("rg")) {
        auto *group = qobject_cast<RadioGroup *>(widget);
        if (!group)
            wrongClass(row);
        const qint64 index = StrToInt64Checked(f.asString(), 0);
        // An index no item has chooses nothing instead of failing the load.
        group->setItemIndex(index >= 0 && index < group->count() ? static_cast<int>(index) : -1);
    } else if (row.kind == QLatin1String("ce")) {
        if (auto *calc = qobject_cast<CalcEdit *>(widget))
            calc->setDecimals(places(row.b));
        setText(row, widget, amountText(f, row.b));
    }
}

void Transfer::save(const Row &row)
{
    QWidget *widget = control(row);
    Field &f = field(row);
    if (row.kind == QLatin1String("se")) {
        const QString value = text(row, widget);
        if (row.a == 0)
            f.setAsInteger(StrToInt64Checked(value, 0));
        else
            f.setAsString(PadString(value, QLatin1Char('0'), row.b, true));
    } else if (row.kind == QLatin1String("fse")) {
        const QString value = text(row, widget);
        if (row.b == 0) {
            qint64 number = StrToInt64Checked(value, 0);
            if (!row.negatives && number < 1)
                number = 0;
            f.setAsInteger(number);
        } else if (row.a == 0) {
            double number = ParseFloatRounded(value, places(row.b));
            if (!row.negatives && !(number > 0.0))
                number = 0.0;
            f.setAsFixed4(toFixed4(number));
        } else {
            f.setAsString(PadString(value, QLatin1Char('0'), row.b, true));
        }
    } else if (row.kind == QLatin1String("me")) {
        const QString value = text(row, widget);
        if (row.b == 0)
            f.setAsString(value);
        else
            f.setAsFixed4(toFixed4(ParseFloatRounded(value, places(row.b))));
    } else if (row.kind == QLatin1String("mem")) {
        f.setAsString(text(row, widget));
    } else if (row.kind == QLatin1String("cb")) {
        if (!qobject_cast<QComboBox *>(widget))
            wrongClass(row);
        int count = row.b;
        if (row.a > 0 && row.b == 0) // the first word: up to the first blank
            count = static_cast<int>(TrimBlanks(ControlText(widget)).indexOf(QLatin1Char(' ')));
        f.setAsString(GetControlTextPart(widget, row.a, count));
    } else if (row.kind == QLatin1String("de")) {
        const QDateTime date = ParseDate(text(row, widget), QStringLiteral("DE"));
        if (date.time() == QTime(0, 0))
            f.setAsDate(date.date());
        else
            f.setAsDateTime(date);
    } else if (row.kind == QLatin1String("chb")) {
        auto *box = qobject_cast<QAbstractButton *>(widget);
        if (!box || !box->isCheckable())
            wrongClass(row);
        f.setAsString(BoolToFlag(box->isChecked(), row.b >= 1));
    } else if (row.kind == QLatin1String("rg")) {
        auto *group = qobject_cast<RadioGroup *>(widget);
        if (!group)
            wrongClass(row);
        f.setAsString(QString::number(group->itemIndex()));
    } else if (row.kind == QLatin1String("ce")) {
        f.setAsFixed4(toFixed4(ParseFloatRounded(text(row, widget), places(row.b))));
    }
}

// Trimmed direction is a non-empty part of `allowed` ("ZB" or "SB").
bool directionApplies(const QString &direction, const QString &allowed)
{
    const QString trimmed = TrimBlanks(direction);
    return !trimmed.isEmpty() && allowed.contains(trimmed);
}

} // namespace

void TransferFields(QWidget *form, Dataset &dataset, const QString &mode, const QString &listKey)
{
    TransferFieldsByList(form, dataset, mode, GetFieldAssignments(listKey));
}

void TransferFieldsByList(QWidget *form, Dataset &dataset, const QString &mode, const QString &listText)
{
    const TDim2Arr table = SplitTable(listText, 7);
    const bool loading = mode == QLatin1String("ZUW");
    const bool saving = mode == QLatin1String("SP");
    Transfer transfer(form, dataset);
    try {
        for (const TFeldArr &fields : table) {
            Row row;
            row.kind = fields.value(0);
            row.direction = fields.value(1);
            row.control = fields.value(2);
            row.field = fields.value(3);
            row.a = strictParameter(fields.value(4), QStringLiteral("a"));
            row.b = strictParameter(fields.value(5), QStringLiteral("b"));
            row.negatives = StrToInt64Checked(fields.value(6), 0) >= 1;
            if (!kKinds.contains(row.kind)) {
                ShowMessageKind(MessageText(Msg::UnknownControlKind) + QStringLiteral(": ") + row.field, MessageKind::Error);
                continue;
            }
            if (loading && directionApplies(row.direction, QStringLiteral("ZB")))
                transfer.load(row);
            else if (saving && directionApplies(row.direction, QStringLiteral("SB")))
                transfer.save(row);
        }
    } catch (...) {
        // A save that stops half-way must not leave its half-written record
        // to be posted by the next move or append.
        if (saving && (dataset.state() == DatasetState::Edit || dataset.state() == DatasetState::Insert))
            dataset.cancel();
        throw;
    }
}
