#include "core/widgets/KeyFilter.h"

#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Texts.h"
#include "core/widgets/InputControls.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QObject>

#include <optional>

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

void showAllowedKeys(const QString &allowed) { ShowAllowedKeys(allowed); }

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
        if (!InsertsText(*keyEvent))
            return false;
        QChar key = keyEvent->text().at(0);
        FilterEditKey(m_defaultText, m_control, key, m_position, m_listKey);
        return key.isNull();
    }

private:
    QWidget *m_control;
    QString m_listKey;
    QString m_defaultText;
    int m_position;
};

// The guard of one one-line input. Every way a text arrives in one piece is
// caught before the line edit takes it, and the text the rule lets through is
// inserted in its place, as the line edit would have inserted the pasted text:
// at the cursor, in place of the selection, as one step the user made (the
// edit signals and undo treat it so). Nothing else of the input is touched.
class OneLineGuard : public QObject {
public:
    explicit OneLineGuard(QLineEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
    }

    static OneLineGuard *of(const QLineEdit *edit)
    {
        for (QObject *child : edit->children())
            if (auto *guard = dynamic_cast<OneLineGuard *>(child))
                return guard;
        return nullptr;
    }

    // The key list of the input's key filter, if it has one.
    void setAllowedKeys(const QString &allowed) { m_allowed = allowed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the events below are looked at: others also arrive while the
        // edit is being destroyed (its focus going), when it must not be asked.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        if (watched != m_edit || m_passing || m_edit->isReadOnly() || !m_edit->isEnabled())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return pasteKey(static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonRelease:
            return middleClick(static_cast<QMouseEvent *>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent *>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent *>(event));
        case QEvent::InputMethod:
            return inputMethod(static_cast<QInputMethodEvent *>(event));
        default:
            return false;
        }
    }

private:
    // What goes in of `text`; nothing, with the hint, when it is refused.
    std::optional<QString> admitted(const QString &text) const
    {
        // A mask of digits is a key list too; the mask would drop what does
        // not fit it, which would make another value of the text.
        const QString mask = m_edit->inputMask();
        const std::optional<QString> allowed = m_allowed ? m_allowed : MaskCharacters(mask);
        const OneLineInsertion insertion = FilterOneLineInsertion(text, allowed);
        if (insertion.refused || (!mask.isEmpty() && !maskTakesWhole(insertion.text))) {
            if (allowed)
                showAllowedKeys(*allowed);
            else
                ShowInvalidEntryMessage();
            return std::nullopt;
        }
        return insertion.text;
    }

    // Whether the mask takes every character of `text` where it goes in: it
    // drops what does not fit its places or runs past its end.
    bool maskTakesWhole(const QString &text) const
    {
        const auto filled = [](const QString &shown) { return shown.size() - shown.count(QLatin1Char(' ')); };
        QLineEdit scratch;
        scratch.setInputMask(m_edit->inputMask());
        scratch.setText(m_edit->text());
        if (m_edit->hasSelectedText())
            scratch.setSelection(m_edit->selectionStart(), m_edit->selectionLength());
        else
            scratch.setCursorPosition(m_edit->cursorPosition());
        const qsizetype expected = filled(m_edit->text()) - filled(m_edit->selectedText()) + filled(text);
        scratch.insert(text);
        return filled(scratch.text()) == expected;
    }

    void insertFrom(QClipboard::Mode mode)
    {
        // An empty masked input fills from its start, as typing into it does.
        if (!m_edit->inputMask().isEmpty() && TrimBlanks(m_edit->text()).isEmpty())
            m_edit->setCursorPosition(0);
        const QString text = QGuiApplication::clipboard()->text(mode);
        if (text.isEmpty() && !m_edit->hasSelectedText())
            return;
        if (const std::optional<QString> admittedText = admitted(text))
            m_edit->insert(*admittedText);
    }

    bool pasteKey(QKeyEvent *event)
    {
        if (!event->matches(QKeySequence::Paste))
            return false;
        // Ctrl+Shift+Insert pastes the selection where the system keeps one.
        const bool selection = QGuiApplication::clipboard()->supportsSelection() && event->key() == Qt::Key_Insert
            && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        insertFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
        event->accept();
        return true;
    }

    bool middleClick(QMouseEvent *event)
    {
        if (event->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        m_edit->deselect();
        insertFrom(QClipboard::Selection);
        event->accept();
        return true;
    }

    bool contextMenu(QContextMenuEvent *event)
    {
        QMenu *menu = m_edit->createStandardContextMenu();
        if (!menu)
            return false;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction *paste = pasteAction(*menu)) {
            QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
            QObject::connect(paste, &QAction::triggered, this, [this] { insertFrom(QClipboard::Clipboard); });
        }
        menu->popup(event->globalPos());
        event->accept();
        return true;
    }

    // The line edit's own Paste of its standard menu: named so from Qt 6.5
    // on, known by its caption before.
    static QAction *pasteAction(const QMenu &menu)
    {
        const QString caption = QLineEdit::tr("&Paste");
        for (QAction *action : menu.actions()) {
            if (action->objectName() == QLatin1String("edit-paste")
                || action->text().section(QLatin1Char('\t'), 0, 0) == caption)
                return action;
        }
        return nullptr;
    }

    bool drop(QDropEvent *event)
    {
        const QMimeData *data = event->mimeData();
        // Moving text within the input moves what it holds already.
        if (!data || !data->hasText() || event->source() == m_edit)
            return false;
        const std::optional<QString> admittedText = admitted(data->text());
        if (!admittedText) {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
            return true;
        }
        if (*admittedText == data->text())
            return false;
        QMimeData changed;
        changed.setText(*admittedText);
        QDropEvent replaced(event->position(), event->possibleActions(), &changed, event->buttons(),
                            event->modifiers());
        replaced.setDropAction(event->dropAction());
        passOn(&replaced);
        event->setDropAction(replaced.dropAction());
        event->setAccepted(replaced.isAccepted());
        return true;
    }

    bool inputMethod(QInputMethodEvent *event)
    {
        const QString commit = event->commitString();
        if (commit.isEmpty())
            return false;
        const std::optional<QString> admittedText = admitted(commit);
        if (admittedText && *admittedText == commit)
            return false;
        QInputMethodEvent replaced(event->preeditString(), event->attributes());
        replaced.setCommitString(admittedText.value_or(QString()), event->replacementStart(),
                                 event->replacementLength());
        passOn(&replaced);
        return true;
    }

    void passOn(QEvent *event)
    {
        m_passing = true;
        QCoreApplication::sendEvent(m_edit, event);
        m_passing = false;
    }

    QLineEdit *m_edit;
    std::optional<QString> m_allowed;
    bool m_passing = false;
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

} // namespace

void ShowAllowedKeys(const QString &allowed)
{
    ShowMessageKind(QStringLiteral("Nur folgende Eingaben erlaubt: ") + printable(allowed), MessageKind::Info);
}

bool InsertsText(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    // Ctrl alone or with Shift makes a shortcut; with Alt it is AltGr.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::ControlModifier)
        return false;
    const QChar key = text.at(0);
    return (key.unicode() >= 32 && key.unicode() != 127) || key == QLatin1Char('\b') || key == QLatin1Char('\r');
}

bool FilterKey(const QString &allowed, QChar &key)
{
    const QString upper = UpperAscii(QString(key));
    if (!upper.isEmpty() && allowed.contains(upper))
        return true;
    key = QChar();
    showAllowedKeys(allowed);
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

void GuardOneLineInput(QLineEdit *edit)
{
    if (edit && !OneLineGuard::of(edit))
        new OneLineGuard(edit);
}

namespace {
const char *const kKeyList = "didudKeyList";
} // namespace

std::optional<QString> AllowedKeysOf(const QWidget *control)
{
    const QVariant listKey = control ? control->property(kKeyList) : QVariant();
    if (!listKey.isValid() || listKey.toString().isEmpty())
        return std::nullopt;
    return GetDefinition(listKey.toString());
}

bool TakesOnlyAllowedKeys(const QString &allowed, const QString &text)
{
    for (const QChar ch : text) {
        const QString upper = UpperAscii(QString(ch));
        if (upper.isEmpty() || !allowed.contains(upper))
            return false;
    }
    return true;
}

void InstallKeyFilter(QWidget *control, const QString &listKey, const QString &defaultText, int position)
{
    if (!control)
        return;
    control->setProperty(kKeyList, listKey);
    auto *filter = new KeyFilterObject(control, listKey, defaultText, position);
    control->installEventFilter(filter);
    // Keys may reach the inner line edit of a spin or combo box directly.
    if (QLineEdit *edit = editOf(control))
        edit->installEventFilter(filter);
    if (QLineEdit *edit = typingEditOf(control); edit && !listKey.isEmpty()) {
        GuardOneLineInput(edit);
        OneLineGuard::of(edit)->setAllowedKeys(GetDefinition(listKey));
    }
}
