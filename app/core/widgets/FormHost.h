#pragma once
// Where a task window opens: over the window that owns every task window (the
// main window while it exists), for the crop year that window shows, and for
// as long as its request runs. The program's shell stands above the windows
// and fills the host in; a window asks here instead of reaching up into the
// shell. Without a host (a window made on its own) there is no owner and no
// crop year shown.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

struct FormHost {
    // The owner of every task window; null while there is none.
    std::function<QWidget *()> owner;
    // The crop year as the owner shows it, untrimmed; empty while there is none.
    std::function<QString()> shownCropYear;
};

// Replaces the host (the shell sets it once its main window exists).
void SetFormHost(FormHost host);

// The owner of every task window: the main window while it exists.
QWidget *FormOwner();

// The crop year the main window shows, as shown ("" without one).
QString ShownCropYear();

namespace dispatch_detail {
// Closes a left-over window (its own close handling may free it) and frees
// what is left of it.
void CloseAndFree(QPointer<QDialog> &window);
// Frees the window (if it still exists) and clears the reference; used on
// every way out of a request, exceptions included.
struct FreeOnExit {
    std::function<void()> free;
    ~FreeOnExit() { if (free) free(); }
};
} // namespace dispatch_detail

// Closes a left-over instance in `global`, creates a new one with `create`,
// stores it in `global`, runs `use` on it (typically exec()), then frees it
// and sets `global` to null, also when `use` throws.
template <class Form, class Create, class Use>
void RunDispatchedForm(QPointer<Form> &global, Create create, Use use)
{
    {
        QPointer<QDialog> leftover(global.data());
        dispatch_detail::CloseAndFree(leftover);
        global = nullptr;
    }
    dispatch_detail::FreeOnExit guard{[&global] {
        delete global.data();
        global = nullptr;
    }};
    global = create();
    if (global)
        use(*global);
}
