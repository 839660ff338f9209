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
}
