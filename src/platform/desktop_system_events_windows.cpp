#include "platform/desktop_system_events.h"

#include "platform/platform_log.h"

#include <QMetaObject>

#include <windows.h>

// Windows tells a registered callback of sleep and wake-up without a window of the program's own (a
// hidden client may have none, kivctl never has one): RegisterSuspendResumeNotification with
// DEVICE_NOTIFY_CALLBACK takes the recipient as this pair, called on a thread of the system's.
namespace {

using PowerCallback = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);

struct PowerNotifyRecipient {
    PowerCallback callback;
    PVOID context;
};

constexpr DWORD notifyByCallback = 2; // DEVICE_NOTIFY_CALLBACK

ULONG CALLBACK onPowerEvent(PVOID context, ULONG type, PVOID) {
    if (type == PBT_APMRESUMEAUTOMATIC)
        QMetaObject::invokeMethod(static_cast<DesktopSystemEvents*>(context), "resumeNoticed",
                                  Qt::QueuedConnection);
    return ERROR_SUCCESS;
}

} // namespace

struct DesktopSystemEvents::ResumeWatch {
    PowerNotifyRecipient recipient{};
    HPOWERNOTIFY handle = nullptr;
};

DesktopSystemEvents::ResumeWatch* DesktopSystemEvents::watchResume(DesktopSystemEvents& events) {
    auto* watch = new ResumeWatch;
    watch->recipient = {&onPowerEvent, &events};
    watch->handle = RegisterSuspendResumeNotification(&watch->recipient, notifyByCallback);
    if (!watch->handle)
        qCInfo(lcPlatform) << "no power notification: a wake-up is noticed by the clock alone";
    return watch;
}

void DesktopSystemEvents::endResumeWatch(ResumeWatch* watch) {
    if (watch && watch->handle)
        UnregisterSuspendResumeNotification(watch->handle);
    delete watch;
}
