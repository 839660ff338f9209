#include "core/widgets/Components.h"

#include "core/widgets/InputControls.h"
#include "core/services/Texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QWidget>

namespace {

// The frames that own their components. Asked for every widget of every
// walk, so a set rather than a property looked up by name.
QSet<const QObject *> &componentOwners()
{
    static QSet<const QObject *> owners;
    return owners;
}

// Controls whose child widgets are their own inner parts.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractButton *>(widget)
        || qobject_cast<const QAbstractItemView *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const RadioGroup *>(widget);
}

void collect(const QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        out.append(widget);
        if (!IsComponentOwner(widget) && !isControl(widget))
            collect(widget, out);
    }
}

} // namespace

void MarkComponentOwner(QWidget *frame)
{
    if (!frame || componentOwners().contains(frame))
        return;
    componentOwners().insert(frame);
    QObject::connect(frame, &QObject::destroyed, [frame] { componentOwners().remove(frame); });
}

bool IsComponentOwner(const QWidget *widget)
{
    return widget && componentOwners().contains(widget);
}

QList<QWidget *> OwnedComponents(const QWidget *owner)
{
    QList<QWidget *> out;
    if (owner)
        collect(owner, out);
    return out;
}

QWidget *FindOwnedComponent(const QWidget *owner, const QString &name)
{
    return FindComponentIn(OwnedComponents(owner), name);
}

QWidget *FindComponentIn(const QList<QWidget *> &components, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    const QString wanted = UpperAscii(name);
    for (QWidget *widget : components) {
        const QString &own = widget->objectName();
        if (own.size() == wanted.size() && UpperAscii(own) == wanted)
            return widget;
    }
    return nullptr;
}

bool NameOccursIn(const QString &name, const QString &text)
{
    const QString trimmed = TrimBlanks(name);
    return !trimmed.isEmpty() && text.contains(trimmed);
}

QWidget *RequireNamed(QWidget *window, const QString &name)
{
    if (window && window->objectName() == name && !name.isEmpty())
        return window;
    QWidget *found = window ? window->findChild<QWidget *>(name) : nullptr;
    if (!found || name.isEmpty())
        throw MissingComponentError(QStringLiteral("Das Fenster %1 hat kein Element %2.")
                                        .arg(window ? window->objectName() : QString(), name)
                                        .toStdString());
    return found;
}

void RequireNames(QWidget *window, const QStringList &names)
{
    QStringList missing;
    for (const QString &name : names) {
        const bool found = window && !name.isEmpty()
            && (window->objectName() == name || window->findChild<QWidget *>(name));
        if (!found)
            missing << name;
    }
    if (!missing.isEmpty())
        throw MissingComponentError(QStringLiteral("Dem Fenster %1 fehlen: %2.")
                                        .arg(window ? window->objectName() : QString(),
                                             missing.join(QStringLiteral(", ")))
                                        .toStdString());
}
