#pragma once
// The form dispatcher: every task window is opened through OpenFormById with
// its form id ("fmBetr", "fmKart", ...). A window is created fresh for each
// request, shown modally over the main window and freed when it closes; its
// global reference (QPointer) is null outside that time.
//
// Windows join the dispatcher by one line in RegisterProgramForms()
// (FormRegistrations.cpp), for example
//     RegisterStandardForm<TfmBetr>("fmBetr", fmBetr);
// A form id that is not registered does nothing, and the main menu disables
// its items.

#include "core/services/struktur.h"
#include "core/widgets/FormHost.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DataSource;
class Dataset;

// What the dispatcher does for one form id. `sender` is the menu item that
// was clicked (tells apart the items that share an id).
using FormHandler = std::function<void(QObject *sender, TPrgConf &conf)>;

// Opens the window of `formId` (compared exactly). Unknown ids do nothing.
void OpenFormById(const QString &formId, QObject *sender, TPrgConf &conf);

void RegisterFormHandler(const QString &formId, FormHandler handler);
void UnregisterForm(const QString &formId);
bool IsFormRegistered(const QString &formId);

// How the window of a form id is made, without showing it: every window the
// dispatcher can open registers one, so that one test can open them all and
// see that each finds every control, button and list its definitions name.
using FormFactory = std::function<QDialog *(QWidget *owner)>;
void RegisterFormFactory(const QString &formId, FormFactory factory);
QStringList RegisteredFormFactories();
// A new window of the form id (null for an id without a factory).
QDialog *CreateRegisteredForm(const QString &formId, QWidget *owner);

// Registers the program's windows once (FormRegistrations.cpp). Called by the
// main window before it enables its menu; safe to call again.
void RegisterProgramForms();

// The objectName of the menu item that sent a request ("" for none).
QString SenderName(const QObject *sender);

// The windows are run through RunDispatchedForm (core/widgets/FormHost.h),
// over the owner the main window gives (FormOwner).

// The standard case: create with the main window as owner, show modally, free.
template <class Form>
void RegisterStandardForm(const QString &formId, QPointer<Form> &global)
{
    RegisterFormFactory(formId, [](QWidget *owner) -> QDialog * { return new Form(owner); });
    RegisterFormHandler(formId, [&global](QObject *, TPrgConf &) {
        RunDispatchedForm(global, [] { return new Form(FormOwner()); },
                          [](Form &form) { form.exec(); });
    });
}

// Crop planning: "Erstellen" (umAnbauErst) shows the window; any other item
// ("Übernahme Vorjahr") only runs `takeOver` on the window's datasets without
// showing it, then closes it.
template <class Form>
void RegisterCropPlanningForm(const QString &formId, QPointer<Form> &global,
                              std::function<void(Form &)> takeOver)
{
    RegisterFormFactory(formId, [](QWidget *owner) -> QDialog * { return new Form(owner); });
    RegisterFormHandler(formId, [&global, takeOver](QObject *sender, TPrgConf &) {
        const bool show = SenderName(sender) == QLatin1String("umAnbauErst");
        RunDispatchedForm(global, [] { return new Form(FormOwner()); },
                          [&](Form &form) {
                              if (show) {
                                  form.exec();
                              } else {
                                  takeOver(form);
                                  form.close();
                              }
                          });
    });
}

// Reports: the report window is never shown; "Anbau" (umUeberAnbau) runs
// `overview`, any other item ("Drucken SchlagInfo (Alle)") `printAll`.
template <class Form>
void RegisterReportForm(const QString &formId, QPointer<Form> &global,
                        std::function<void(Form &)> overview, std::function<void(Form &)> printAll)
{
    RegisterFormFactory(formId, [](QWidget *owner) -> QDialog * { return new Form(owner); });
    RegisterFormHandler(formId, [&global, overview, printAll](QObject *sender, TPrgConf &) {
        const bool isOverview = SenderName(sender) == QLatin1String("umUeberAnbau");
        RunDispatchedForm(global, [] { return new Form(FormOwner()); },
                          [&](Form &form) {
                              if (isOverview)
                                  overview(form);
                              else
                                  printAll(form);
                              form.close();
                          });
    });
}

// The transfer window: before it is created the dispatcher opens the current
// farm's fields of the selected crop year (definition SCHLAG, in key order)
// into a query of its own, hands it and the farm id to `create`, shows the
// window modally, and frees window and query afterwards. The farm id is the
// current record's idBetrieb of the farm list, carried as 64 bits.
struct FarmFieldsQuery {
    Dataset *query = nullptr;        // "uqSchl"
    DataSource *dataSource = nullptr; // "udsSchl"
    qint64 farmId = 0;
    FarmFieldsQuery() = default;
    FarmFieldsQuery(const FarmFieldsQuery &) = delete;
    FarmFieldsQuery &operator=(const FarmFieldsQuery &) = delete;
    ~FarmFieldsQuery();
};
std::unique_ptr<FarmFieldsQuery> OpenFarmFieldsQuery(const TPrgConf &conf);

template <class Form>
void RegisterTransferForm(const QString &formId, QPointer<Form> &global,
                          std::function<Form *(QWidget *owner, Dataset &fields, qint64 farmId)> create)
{
    RegisterFormHandler(formId, [&global, create](QObject *, TPrgConf &conf) {
        {
            QPointer<QDialog> leftover(global.data());
            dispatch_detail::CloseAndFree(leftover);
            global = nullptr;
        }
        // Declared first, freed last: the window works on the query.
        const std::unique_ptr<FarmFieldsQuery> fields = OpenFarmFieldsQuery(conf);
        RunDispatchedForm(global, [&] { return create(FormOwner(), *fields->query, fields->farmId); },
                          [](Form &form) { form.exec(); });
    });
}
