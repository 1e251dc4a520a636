#include "platform/termination_request.h"

#include <QMetaObject>

#include <atomic>

#include <windows.h>

namespace {

// The console handler runs on a thread of its own; the request is queued onto the event loop.
std::atomic<TerminationRequest*> current{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (TerminationRequest* request = current.load()) {
            QMetaObject::invokeMethod(request, &TerminationRequest::requested, Qt::QueuedConnection);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

TerminationRequest::TerminationRequest() {
    current = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationRequest::~TerminationRequest() {
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    current = nullptr;
}
