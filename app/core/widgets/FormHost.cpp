/*
 * Holds one process-wide form host, replaced by SetFormHost; the owner and crop-year queries call
 * its callbacks, giving null or an empty string while one is unset, and left-over dialogs are
 * closed and freed here.
 */
#include "core/widgets/FormHost.h"

#include "core/widgets/KartFunc.h"

namespace {

FormHost &CurrentHost()
{
    static FormHost host;
    return host;
}

} // namespace

void SetFormHost(FormHost host)
{
    CurrentHost() = std::move(host);
}

QWidget *FormOwner()
{
    const FormHost &host = CurrentHost();
    return host.owner ? host.owner() : nullptr;
}

QString ShownCropYear()
{
    const FormHost &host = CurrentHost();
    return host.shownCropYear ? host.shownCropYear() : QString();
}

void dispatch_detail::CloseAndFree(QPointer<QDialog> &window)
{
    if (!window)
        return;
    CloseForm(window.data());
    // If closing already destroyed the window, the QPointer reads null and this delete does
    // nothing.
    delete window.data();
    window = nullptr;
}
