/*
 * Keeps two tables keyed by form id: handlers that run when a form is requested, and factories
 * that make a window without showing it. Every lookup except IsFormRegistered first calls
 * RegisterProgramForms, so the program's forms are in the tables before they are searched.
 * OpenFarmFieldsQuery gives transfer windows the current farm's fields, and RegisterBuiltInForms
 * adds the help window and the grid reset.
 */
#include "shell/FormDispatcher.h"

#include "core/data/DataModule.h"
#include "core/services/DllFunc.h"
#include "shell/HilfeInfo.h"
#include "core/widgets/KartFunc.h"
#include "core/services/os/FileServices.h"
#include "core/services/Messages.h"

#include <QFile>
#include <QHash>

namespace {

QHash<QString, FormHandler> &registry()
{
    // A function-local static is built on first use, so registering from any file works whatever
    // order statics are initialised in.
    static QHash<QString, FormHandler> handlers;
    return handlers;
}

QHash<QString, FormFactory> &factories()
{
    static QHash<QString, FormFactory> made;
    return made;
}

} // namespace

QString SenderName(const QObject *sender) { return sender ? sender->objectName() : QString(); }

void RegisterFormHandler(const QString &formId, FormHandler handler)
{
    // QHash::insert replaces an earlier handler of the same id, so the last registration wins.
    registry().insert(formId, std::move(handler));
}

void UnregisterForm(const QString &formId)
{
    // Drops both tables' entries, so the id no longer opens anything and no longer shows in
    // RegisteredFormFactories.
    registry().remove(formId);
    factories().remove(formId);
}

void RegisterFormFactory(const QString &formId, FormFactory factory)
{
    factories().insert(formId, std::move(factory));
}

QStringList RegisteredFormFactories()
{
    RegisterProgramForms();
    QStringList ids = factories().keys();
    // QHash keys come in no fixed order; sorting gives callers the same list every time.
    ids.sort();
    return ids;
}

QDialog *CreateRegisteredForm(const QString &formId, QWidget *owner)
{
    RegisterProgramForms();
    const auto it = factories().constFind(formId);
    return it == factories().constEnd() ? nullptr : (*it)(owner);
}

bool IsFormRegistered(const QString &formId) { return registry().contains(formId); }

void OpenFormById(const QString &formId, QObject *sender, TPrgConf &conf)
{
    RegisterProgramForms();
    const auto it = registry().constFind(formId);
    if (it == registry().constEnd())
        return;
    // A copy: the handler may (un)register while it runs.
    const FormHandler handler = *it;
    handler(sender, conf);
}

FarmFieldsQuery::~FarmFieldsQuery() { FreeQuery(query, dataSource); }

std::unique_ptr<FarmFieldsQuery> OpenFarmFieldsQuery(const TPrgConf &conf)
{
    // Throws before anything is made when the farm list is missing or closed.
    if (!dmDidud || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive())
        throw DatabaseError(QStringLiteral("Die Betriebsliste ist nicht geöffnet."));
    // From here on, a throw from SetupQuery or RunSql frees the object through the unique_ptr, and
    // its destructor passes query and source to FreeQuery.
    auto fields = std::make_unique<FarmFieldsQuery>();
    fields->farmId = dmDidud->CurrentFarmId();
    fields->query = NewQuery(nullptr, QStringLiteral("uqSchl"));
    fields->dataSource = NewDataSource(nullptr, QStringLiteral("udsSchl"));
    SetupQuery(*fields->query, *fields->dataSource, *dmDidud->ucFeldra, {.table = QStringLiteral("schlag"), .keyFields = QStringLiteral("idSchlag"), .sortOrder = QStringLiteral("idSchlag")});
    RunSql(*fields->query,
           GetSql(QStringLiteral("SCHLAG"), QString::number(fields->farmId), conf.SelectedYear), true);
    return fields;
}

// ------------------------------------------------------------ built-in ids

namespace {

void resetGrids(QObject *, TPrgConf &conf)
{
    if (!AskYes(Msg::ResetGrids) || conf.ParaIniPath.isEmpty())
        return;
    // A missing file is no error: there is simply nothing to reset.
    QFile::remove(conf.ParaIniPath);
}

void help(QObject *sender, TPrgConf &conf)
{
    // The manual item opens the manual and closes the dialog unseen; every other sender shows the
    // dialog modally.
    const bool manual = SenderName(sender) == QLatin1String("umHilfeHelp");
    RunDispatchedForm(fmHilfe, [] { return new TfmHilfe(FormOwner()); },
                      [&](TfmHilfe &dialog) {
                          if (manual) {
                              OpenManual(conf.ProgramFolder);
                              CloseForm(&dialog);
                          } else {
                              dialog.exec();
                          }
                      });
}

} // namespace

void RegisterBuiltInForms()
{
    RegisterFormHandler(QStringLiteral("fmHilfe"), help);
    RegisterFormFactory(QStringLiteral("fmHilfe"), [](QWidget *owner) -> QDialog * { return new TfmHilfe(owner); });
    // The reset has a handler but no factory, so it is not among the windows
    // RegisteredFormFactories lists.
    RegisterFormHandler(QStringLiteral("fmHilfeReset"), resetGrids);
}
