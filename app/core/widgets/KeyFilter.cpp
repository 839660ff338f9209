#include "core/widgets/KeyFilter.h"

#include "core/services/DllFunc.h"
#include "core/widgets/InputControls.h"
#include "core/services/Messages.h"
#include "core/services/Texts.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace {

// The hint shows the allowed characters; Backspace and Enter, which the
// lists hold as characters, would show as nothing or break the line.
QString printable(const QString &allowed)
{
    QString shown;
    for (const QChar ch : allowed) {
        if (ch.unicode() >= 32)
            shown += ch;
    }
    return shown;
}

class KeyFilterObject : public QObject {
public:
    KeyFilterObject(QWidget *control, QString listKey, QString defaultText, int position)
        : QObject(control)
        , m_control(control)
        , m_listKey(std::move(listKey))
        , m_defaultText(std::move(defaultText))
        , m_position(position)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString text = keyEvent->text();
        if (text.isEmpty())
            return false;
        QChar key = text.at(0);
        const bool typesCharacter = (key.unicode() >= 32 && key.unicode() != 127)
            || key == QLatin1Char('\b') || key == QLatin1Char('\r');
        if (!typesCharacter)
            return false;
        FilterEditKey(m_defaultText, m_control, key, m_position, m_listKey);
        return key.isNull();
    }

private:
    QWidget *m_control;
    QString m_listKey;
    QString m_defaultText;
    int m_position;
};

QLineEdit *editOf(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->lineEdit();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->findChild<QLineEdit *>();
    return nullptr;
}

// The line edit that holds what the user types into the control.
QLineEdit *typingEditOf(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit;
    return editOf(control);
}

// Text that reaches the edit without a key press (pasted, dropped, the
// selection's middle click) passes the same list: the characters the list
// does not allow are taken out, with the hint once.
void filterEditedText(QLineEdit *edit, const QString &listKey)
{
    const QString allowed = GetDefinition(listKey);
    const QString text = edit->text();
    QString kept;
    kept.reserve(text.size());
    int cursor = edit->cursorPosition();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < 32 || allowed.contains(UpperAscii(QString(ch)))) {
            kept += ch;
        } else if (i < cursor) {
            --cursor;
        }
    }
    if (kept == text)
        return;
    edit->setText(kept);
    edit->setCursorPosition(cursor);
    QChar refused = QLatin1Char(' ');
    for (const QChar ch : text) {
        if (ch.unicode() >= 32 && !allowed.contains(UpperAscii(QString(ch)))) {
            refused = ch;
            break;
        }
    }
    FilterKey(allowed, refused); // shows the hint
}

} // namespace

bool FilterKey(const QString &allowed, QChar &key)
{
    const QString upper = UpperAscii(QString(key));
    if (!upper.isEmpty() && allowed.contains(upper))
        return true;
    key = QChar();
    ShowMessageKind(QStringLiteral("Nur folgende Eingaben erlaubt: ") + printable(allowed),
                    MessageKind::Info);
    return false;
}

void FilterEditKey(const QString &defaultText, QWidget *control, QChar &key, int position,
                   const QString &listKey)
{
    QLineEdit *edit = nullptr;
    if (control && control->metaObject() == &MaskEdit::staticMetaObject)
        edit = static_cast<MaskEdit *>(control);
    else if (control && control->metaObject() == &ComboBox::staticMetaObject)
        edit = static_cast<ComboBox *>(control)->lineEdit(); // editable combos only
    if (edit && IsEmptyText(edit->text())) {
        edit->setText(defaultText);
        edit->setCursorPosition(qBound(0, position, static_cast<int>(edit->text().size())));
    }
    if (!listKey.isEmpty())
        FilterKey(GetDefinition(listKey), key);
}

void InstallKeyFilter(QWidget *control, const QString &listKey, const QString &defaultText, int position)
{
    if (!control)
        return;
    auto *filter = new KeyFilterObject(control, listKey, defaultText, position);
    control->installEventFilter(filter);
    // Keys may reach the inner line edit of a spin or combo box directly.
    if (QLineEdit *edit = editOf(control))
        edit->installEventFilter(filter);
    if (QLineEdit *edit = typingEditOf(control); edit && !listKey.isEmpty()) {
        QObject::connect(edit, &QLineEdit::textEdited, filter,
                         [edit, listKey] { filterEditedText(edit, listKey); });
    }
}
