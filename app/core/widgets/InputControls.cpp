#include "core/widgets/InputControls.h"

#include "core/services/Dates.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/services/Numbers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <climits>
#include <cmath>

namespace {

// Small pictograms for the buttons inside the edits, drawn here so that no
// artwork has to be shipped.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(190, 40, 40));
    p.setPen(QColor(60, 60, 60));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawPoint(3 + col * 3, 8 + row * 2);
    return QIcon(pixmap);
}

QIcon calculatorIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(2, 1, 11, 14);
    p.fillRect(4, 3, 8, 3, QColor(150, 190, 150));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.fillRect(4 + col * 3, 8 + row * 2, 2, 1, QColor(60, 60, 60));
    return QIcon(pixmap);
}

// Decimal text of the program's form: optional sign, digits, one decimal
// mark ("," or "."), no exponent while typing.
bool isNumberDraft(const QString &text, bool allowDecimals)
{
    static const QRegularExpression withDecimals(QStringLiteral("^\\s*[+-]?\\d*([.,]\\d*)?\\s*$"));
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?\\d*\\s*$"));
    return (allowDecimals ? withDecimals : integer).match(text).hasMatch();
}

} // namespace

// ---------------------------------------------------------------- SpinEdit

SpinEdit::SpinEdit(QWidget *parent)
    : SpinInputControl(parent)
{
    // Designer writes only the limits that differ from QSpinBox's 0..99; a
    // spin edit whose limits were left alone takes any non-negative value.
    setRange(0, INT_MAX);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    watchText();
}

void SpinEdit::setText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    showText(text, ok && QString::number(value) == text, ok ? std::optional(value) : std::nullopt);
}

QValidator::State SpinEdit::validate(QString &input, int &) const
{
    if (m_held && input == *m_held)
        return QValidator::Acceptable;
    if (!isNumberDraft(input, false))
        return QValidator::Invalid;
    m_held.reset(); // the user has changed the held text
    bool ok = false;
    const qlonglong value = input.trimmed().toLongLong(&ok);
    if (!ok)
        return QValidator::Intermediate;
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

int SpinEdit::valueFromText(const QString &text) const
{
    if (m_held && text == *m_held)
        return value();
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    return ok ? parsed : value();
}

QString SpinEdit::textFromValue(int value) const
{
    if (m_held)
        return *m_held;
    return QString::number(value);
}

QString SpinEdit::checkedText() { return NormalizeNumberText(text(), 0, false); }

// ----------------------------------------------------------- FloatSpinEdit

FloatSpinEdit::FloatSpinEdit(QWidget *parent)
    : SpinInputControl(parent)
{
    setRange(0.0, 9999999999.0);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    watchText();
}

void FloatSpinEdit::setText(const QString &text)
{
    const bool number = IsValidFloat(text);
    const double value = number ? ParseFloatRounded(text, decimals(), QStringLiteral(",")) : 0.0;
    showText(text, number && FormatFloatFixed(decimals(), value) == text,
             number ? std::optional(value) : std::nullopt);
}

QValidator::State FloatSpinEdit::validate(QString &input, int &) const
{
    if (m_held && input == *m_held)
        return QValidator::Acceptable;
    if (!isNumberDraft(input, true))
        return QValidator::Invalid;
    m_held.reset();
    if (!IsValidFloat(input))
        return QValidator::Intermediate;
    const double value = ParseFloatRounded(input, decimals(), QStringLiteral(","));
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

double FloatSpinEdit::valueFromText(const QString &text) const
{
    if ((m_held && text == *m_held) || !IsValidFloat(text))
        return value();
    return ParseFloatRounded(text, decimals(), QStringLiteral(","));
}

QString FloatSpinEdit::textFromValue(double value) const
{
    if (m_held)
        return *m_held;
    return FormatFloatFixed(decimals(), value);
}

void FloatSpinEdit::fixup(QString &) const
{
    // No group separators to remove: the program's numbers have none.
}

QString FloatSpinEdit::checkedText()
{
    return NormalizeNumberText(text(), decimals(), decimals() > 0);
}

// ---------------------------------------------------------------- MaskEdit

MaskEdit::MaskEdit(QWidget *parent)
    : CheckedInputControl(parent)
{
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::changed);
}

QString MaskEdit::checkedText()
{
    return NormalizeNumberText(text(), m_numberDecimals, m_numberDecimals > 0);
}

// ---------------------------------------------------------------- MemoEdit

MemoEdit::MemoEdit(QWidget *parent)
    : InputControl(parent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &MemoEdit::changed);
}

QString MemoEdit::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void MemoEdit::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (plain != toPlainText())
        setPlainText(plain);
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget *parent)
    : InputControl(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (m_keeping)
            return;
        m_keptText.clear(); // choosing an item drops a kept text
        Q_EMIT changed();
    });
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (isEditable() && !m_keeping)
            Q_EMIT changed();
    });
}

QString ComboBox::text() const
{
    if (isEditable() || currentIndex() >= 0)
        return currentText();
    return m_keptText;
}

void ComboBox::keepUnmatchedText(const QString &text)
{
    const bool changes = currentIndex() != -1 || m_keptText != text;
    m_keeping = true;
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(text);
    m_keeping = false;
    m_keptText = text;
    update();
    if (changes)
        Q_EMIT changed();
}

void ComboBox::clearSelection()
{
    const bool changes = currentIndex() != -1 || !m_keptText.isEmpty();
    m_keeping = true;
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(QString());
    m_keeping = false;
    m_keptText.clear();
    update();
    if (changes)
        Q_EMIT changed();
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    if (isEditable() || currentIndex() >= 0 || m_keptText.isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The kept text stands where the chosen item's text would.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_keptText;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---------------------------------------------------------------- DateEdit

DateEdit::DateEdit(QWidget *parent)
    : CheckedInputControl(parent)
{
    connect(this, &QLineEdit::textChanged, this, &DateEdit::changed);
    QAction *pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Kalender"));
    connect(pick, &QAction::triggered, this, &DateEdit::showCalendar);
}

void DateEdit::showCalendar()
{
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(true);
    const QDate shown = QDate::fromString(text().trimmed(), QStringLiteral("dd.MM.yyyy"));
    calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](QDate date) {
        setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        calendar->close();
    });
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate date) {
        setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        calendar->close();
    });
    calendar->adjustSize();
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

QString DateEdit::checkedText() { return NormalizeDateText(text()); }

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget *parent)
    : InputControl(parent)
{
    connect(this, &QCheckBox::toggled, this, &CheckBox::changed);
}

// -------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool) {
        const int index = m_group->checkedId();
        if (index == m_lastIndex)
            return;
        m_lastIndex = index;
        Q_EMIT itemIndexChanged(index);
        Q_EMIT changed();
    });
}

void RadioGroup::addButton(QRadioButton *button) const
{
    m_group->addButton(button, static_cast<int>(m_buttons.size()));
    m_buttons.append(button);
    button->installEventFilter(const_cast<RadioGroup *>(this));
}

void RadioGroup::adoptButtons() const
{
    if (!m_buttons.isEmpty() || !m_items.isEmpty())
        return;
    const auto found = findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (QRadioButton *button : found)
        addButton(button);
}

QStringList RadioGroup::items() const
{
    if (!m_items.isEmpty())
        return m_items;
    adoptButtons();
    QStringList texts;
    for (const QRadioButton *button : m_buttons)
        texts.append(button->text());
    return texts;
}

void RadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void RadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    if (!m_items.isEmpty())
        rebuild();
}

void RadioGroup::rebuild()
{
    const int previous = m_buttons.isEmpty() ? -1 : m_group->checkedId();
    for (QRadioButton *button : std::as_const(m_buttons))
        m_group->removeButton(button);
    m_buttons.clear();
    qDeleteAll(m_ownButtons);
    m_ownButtons.clear();
    if (m_items.isEmpty()) {
        adoptButtons();
    } else {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!layout())
            grid = new QGridLayout(this);
        const int rows = (static_cast<int>(m_items.size()) + m_columns - 1) / m_columns;
        for (int i = 0; i < m_items.size(); ++i) {
            auto *button = new QRadioButton(m_items.at(i), this);
            m_ownButtons.append(button);
            addButton(button);
            // Column by column, the order in which the items were laid out.
            if (grid)
                grid->addWidget(button, i % rows, i / rows);
            else
                layout()->addWidget(button);
        }
    }
    m_lastIndex = -1;
    if (previous >= 0)
        setItemIndex(previous);
}

int RadioGroup::count() const
{
    adoptButtons();
    return static_cast<int>(m_buttons.size());
}

int RadioGroup::itemIndex() const
{
    adoptButtons();
    return m_group->checkedId();
}

QRadioButton *RadioGroup::button(int index) const
{
    adoptButtons();
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void RadioGroup::setItemIndex(int index)
{
    adoptButtons();
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // No choice: an exclusive group cannot uncheck its last button.
    if (m_group->checkedId() < 0)
        return;
    m_group->setExclusive(false);
    for (QRadioButton *button : std::as_const(m_buttons))
        button->setChecked(false);
    m_group->setExclusive(true);
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        SetFocusColor(this);
    else if (event->type() == QEvent::FocusOut)
        SetDefaultColor(this);
    return QGroupBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------- CalcEdit

CalcEdit::CalcEdit(QWidget *parent)
    : CheckedInputControl(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CalcEdit::changed);
    QAction *calc = addAction(calculatorIcon(), QLineEdit::TrailingPosition);
    calc->setToolTip(QStringLiteral("Rechnen"));
    connect(calc, &QAction::triggered, this, [this] { calculate(); });
}

bool CalcEdit::calculate()
{
    const auto value = EvaluateExpression(text());
    if (!value)
        return false;
    setText(FormatFloatFixed(m_decimals, *value));
    return true;
}

void CalcEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->text() == QStringLiteral("=")) {
        calculate();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QString CalcEdit::checkedText()
{
    // An expression left in the edit is worked out before the check.
    if (!IsValidFloat(text()))
        calculate();
    return NormalizeNumberText(text(), m_decimals, true);
}

// ------------------------------------------------------------ CheckListBox

CheckListBox::CheckListBox(QWidget *parent)
    : QListWidget(parent)
{
}

void CheckListBox::setItems(const QStringList &items)
{
    clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

bool CheckListBox::isChecked(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry && entry->checkState() == Qt::Checked;
}

void CheckListBox::setChecked(int index, bool checked)
{
    if (QListWidgetItem *entry = item(index))
        entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CheckListBox::uncheckAll()
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}
