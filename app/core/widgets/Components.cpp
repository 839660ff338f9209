/*
 * Models which widgets a window owns and finds controls by name. A static set records the frames
 * marked as owners. collect walks a widget's children depth-first; it lists each owner frame and
 * each control but does not descend into them or into separate windows. Name lookups over that
 * list ignore ASCII case. FindChildCached and RequireNamed match exact names in QObject::findChild
 * order and keep each hit per window, in a cache emptied when the window is destroyed.
 * RequireNamed and RequireNames turn a missing name into MissingComponentError.
 */
#include "core/widgets/Components.h"

#include "core/widgets/InputControls.h"
#include "core/services/Texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTextEdit>
#include <QWidget>

namespace {

// The frames that own their components. Asked for every widget of every
// walk, so a set rather than a property looked up by name.
QSet<const QObject *> &componentOwners()
{
    // Entries are removed when their frame is destroyed, so a new widget at a reused address is
    // not taken for an owner.
    static QSet<const QObject *> owners;
    return owners;
}

// Controls whose child widgets are their own inner parts.
bool isControl(const QWidget *widget)
{
    // collect still lists the control itself; only the control's children are skipped.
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
        // Separate windows are skipped together with all their descendants.
        if (!widget || widget->isWindow())
            continue;
        out.append(widget);
        // An owner frame is listed but its contents are not, so the window's walk stops at the
        // frame's edge.
        if (!IsComponentOwner(widget) && !isControl(widget))
            collect(widget, out);
    }
}

} // namespace

void MarkComponentOwner(QWidget *frame)
{
    // Marking a frame twice is ignored, so only one destroyed connection is made per frame.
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
        // The size test skips the uppercasing for names that cannot match. The first match in list
        // order wins, so an earlier widget hides a later one whose name differs only in case.
        if (own.size() == wanted.size() && UpperAscii(own) == wanted)
            return widget;
    }
    return nullptr;
}

bool NameOccursIn(const QString &name, const QString &text)
{
    const QString trimmed = TrimBlanks(name);
    // This is a plain substring test, so lblA occurs in a list that holds lblAB. A blank name
    // never occurs.
    return !trimmed.isEmpty() && text.contains(trimmed);
}

namespace {

// QObject::findChild's order: a parent's own children first, then each
// child's descendants.
QObject *findChildOf(const QObject *parent, const QMetaObject &type, const QString &name)
{
    const QObjectList &children = parent->children();
    // All direct children are tried before any grandchild. Unlike collect, this search reaches
    // into owner frames and other windows.
    for (QObject *child : children)
        if (type.cast(child) && (name.isEmpty() || child->objectName() == name))
            return child;
    for (QObject *child : children)
        if (QObject *found = findChildOf(child, type, name))
            return found;
    return nullptr;
}

// Per window: "<class>/<name>" -> what was found. A window's entries go with
// the window.
QHash<const QObject *, QHash<QString, QPointer<QObject>>> &childCache()
{
    // Never freed: a window destroyed during the program's exit still finds
    // it to remove its entries.
    static auto *cache = new QHash<const QObject *, QHash<QString, QPointer<QObject>>>;
    return *cache;
}

bool stillFits(const QObject *object, const QObject *window, const QMetaObject &type, const QString &name)
{
    // A kept object is reused only if it still has the class, the exact name and the window among
    // its ancestors. A renamed or moved object is searched for again.
    if (!object || !type.cast(const_cast<QObject *>(object)))
        return false;
    if (!name.isEmpty() && object->objectName() != name)
        return false;
    for (const QObject *up = object->parent(); up; up = up->parent())
        if (up == window)
            return true;
    return false;
}

} // namespace

QObject *FindChildCached(const QObject *window, const QMetaObject &type, const QString &name)
{
    if (!window)
        return nullptr;
    auto &cache = childCache();
    auto entries = cache.find(window);
    if (entries == cache.end()) {
        // The first lookup for a window connects the window's destroyed signal once, so its cache
        // entries go with it.
        entries = cache.insert(window, {});
        QObject::connect(window, &QObject::destroyed, [window] { childCache().remove(window); });
    }
    // The key holds class and name, for example QLineEdit/edtX. An empty name gives QLineEdit/,
    // which stands for the first child of that class.
    const QString key = QLatin1String(type.className()) + QLatin1Char('/') + name;
    QPointer<QObject> &kept = (*entries)[key];
    if (stillFits(kept.data(), window, type, name))
        return kept.data();
    QObject *found = findChildOf(window, type, name);
    // A miss is stored as null and fails stillFits on the next call, so a control created later is
    // still found. A kept hit is not replaced by a matching child added later, even one that comes
    // earlier in the search order.
    kept = found;
    return found;
}

QWidget *RequireNamed(QWidget *window, const QString &name)
{
    // The window itself counts when it carries the name exactly as written.
    if (window && window->objectName() == name && !name.isEmpty())
        return window;
    QWidget *found = window && !name.isEmpty() ? FindChildCached<QWidget>(window, name) : nullptr;
    // An empty name always throws, even for a window whose own name is empty.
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
        // This uses an uncached findChild. A null window or an empty name makes that name count as
        // missing.
        const bool found = window && !name.isEmpty()
            && (window->objectName() == name || window->findChild<QWidget *>(name));
        if (!found)
            missing << name;
    }
    // All names are checked before throwing, so one error lists every missing name.
    if (!missing.isEmpty())
        throw MissingComponentError(QStringLiteral("Dem Fenster %1 fehlen: %2.")
                                        .arg(window ? window->objectName() : QString(),
                                             missing.join(QStringLiteral(", ")))
                                        .toStdString());
}
