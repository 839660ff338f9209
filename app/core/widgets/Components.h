#pragma once
// Which widgets a window "owns", in the sense the definition lists rely on.
//
// The definitions address the components of a window by name, and several
// routines walk "the components the window owns, in their order". A frame
// embedded in a window (the grid frame) owns its own components: the window's
// walks must not reach into it, or clearing a window's inputs would also
// clear the frame's edits. In Qt every descendant is reachable, so ownership
// is modelled here:
// - a window owns every descendant widget, depth-first in creation order;
// - a widget marked as a component owner (MarkComponentOwner, called by a
//   frame's constructor) belongs to the window, its descendants do not;
// - the inner parts of a control (the line edit of a spin box, the buttons of
//   a radio group, the view of a combo box) are parts, not components;
// - separate windows (dialogs) are not walked into.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QWidget;

// A window lacks a control, button, panel or dataset that its definitions or
// its code name: a programming error, reported at the window's construction.
class MissingComponentError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Marks `frame` as owning its descendants (see above).
void MarkComponentOwner(QWidget *frame);
bool IsComponentOwner(const QWidget *widget);

// The widgets `owner` owns, depth-first in creation order.
QList<QWidget *> OwnedComponents(const QWidget *owner);

// The first owned widget whose name equals `name` without regard to case
// (a to z); nullptr when there is none or `name` is empty.
QWidget *FindOwnedComponent(const QWidget *owner, const QString &name);
// The same within components collected once (OwnedComponents), for a routine
// that looks up many names of one window.
QWidget *FindComponentIn(const QList<QWidget *> &components, const QString &name);

// The descendant of `window` named exactly `name` (the window itself when it
// has that name); throws MissingComponentError naming both when there is none.
QWidget *RequireNamed(QWidget *window, const QString &name);

// The child of `window` of class T named `name` (an empty name: the first
// child of class T), as QObject::findChild finds it. Windows ask for the same
// controls and lists on every move, so what was found is kept per window and
// found again only when it is gone, was renamed or left the window.
QObject *FindChildCached(const QObject *window, const QMetaObject &type, const QString &name);
template <class T>
T *FindChildCached(const QObject *window, const QString &name = {})
{
    return static_cast<T *>(FindChildCached(window, T::staticMetaObject, name));
}
// Every name must be there; the error lists all that are missing.
void RequireNames(QWidget *window, const QStringList &names);

// True when `name`, trimmed, is not empty and occurs within `text` (a plain
// substring test; an empty name never occurs).
bool NameOccursIn(const QString &name, const QString &text);
