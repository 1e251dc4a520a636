/*
 * Turns SIGINT and SIGTERM into a Qt signal by way of a process-wide pipe. The constructor sets up
 * the pipe and its notifier before it installs the handlers. The destructor restores the earlier
 * handlers before it closes the pipe.
 */
#include "platform/termination_request.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The signal handler may only do async-signal-safe work: it writes one byte into a pipe, and the event loop
// reads it.
int wakePipe[2] = {-1, -1};

void onSignal(int) {
    // A failed write changes errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

struct sigaction previousInt;
struct sigaction previousTerm;

} // namespace

TerminationRequest::TerminationRequest() {
    if (::pipe(wakePipe) != 0)
        return;
    // Non-blocking ends keep the handler from hanging on a full pipe and let the drain loop below
    // stop once the pipe is empty.
    for (const int fd : wakePipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (::read(wakePipe[0], drained, sizeof(drained)) > 0) {
        }
        Q_EMIT requested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

TerminationRequest::~TerminationRequest() {
    if (wakePipe[0] < 0)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}
