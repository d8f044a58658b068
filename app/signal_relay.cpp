#include "app/signal_relay.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// The pipes are the process's; a second relay shares them.
int g_aPipe[2] = {-1, -1};
// To the watcher thread: a signal's number, or 0 when the relay goes.
int g_aWatchPipe[2] = {-1, -1};

extern "C" void OnSignal(int nSignal)
{
    const int nSavedErrno = errno;
    const auto byte = static_cast<unsigned char>(nSignal);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_aPipe[1], &byte, 1);
    if (g_aWatchPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t m = ::write(g_aWatchPipe[1], &byte, 1);
    }
    errno = nSavedErrno;
}

// The next byte from the watcher's pipe; -1 when none came within
// nTimeoutMs (negative: no limit).
int NextWatchByte(int nTimeoutMs)
{
    for (;;) {
        pollfd pfd{g_aWatchPipe[0], POLLIN, 0};
        const int nReady = ::poll(&pfd, 1, nTimeoutMs);
        if (nReady < 0 && errno == EINTR) {
            continue;  // a signal's byte is in the pipe by now; read it
        }
        if (nReady <= 0) {
            return -1;
        }
        unsigned char byte = 0;
        const ssize_t n = ::read(g_aWatchPipe[0], &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        return 0;  // the pipe is gone: nothing more to watch
    }
}

void Watch(void (*pfnEmergencyStop)(), std::chrono::milliseconds grace)
{
    const int nSignal = NextWatchByte(-1);
    if (nSignal <= 0) {
        return;
    }
    // Later signals do not restart the grace time: the first one asked.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const int nByte = NextWatchByte(static_cast<int>(left.count()));
        if (nByte == 0) {
            return;  // main finished the exit in time
        }
        if (nByte < 0) {
            break;
        }
    }
    pfnEmergencyStop();
    const char* pszName = nSignal == SIGTERM ? "SIGTERM" : nSignal == SIGINT ? "SIGINT" : "SIGHUP";
    char aLine[160];
    const int nLen = std::snprintf(aLine, sizeof aLine,
                                   "shapery-demo: %s: the program did not end in time; the "
                                   "forces are stopped\n",
                                   pszName);
    if (nLen > 0) {
        [[maybe_unused]] const ssize_t n = ::write(
            STDERR_FILENO, aLine, std::min(static_cast<std::size_t>(nLen), sizeof aLine - 1));
    }
    ::_exit(128 + nSignal);
}

}  // namespace

CSignalRelay::CSignalRelay(QObject* parent, void (*pfnEmergencyStop)(),
                           std::chrono::milliseconds grace)
    : QObject(parent)
{
    if (g_aPipe[0] < 0 && ::pipe2(g_aPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_aPipe[0] = g_aPipe[1] = -1;
        return;
    }
    if (pfnEmergencyStop != nullptr && g_aWatchPipe[0] < 0) {
        // Without its pipe the relay still works; only the watcher is missing.
        if (::pipe2(g_aWatchPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_watcher = std::thread(Watch, pfnEmergencyStop, grace);
        } else {
            g_aWatchPipe[0] = g_aWatchPipe[1] = -1;
        }
    }
    m_pNotifier = new QSocketNotifier(g_aPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CSignalRelay::OnReadable);

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int nSignal : kSignals) {
        ::sigaction(nSignal, &action, nullptr);
    }
}

CSignalRelay::~CSignalRelay()
{
    if (m_pNotifier == nullptr) {
        return;
    }
    // From here on a signal ends the program the usual way again.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int nSignal : kSignals) {
        ::sigaction(nSignal, &action, nullptr);
    }
    if (m_watcher.joinable()) {
        const unsigned char done = 0;
        // The pipe is empty or nearly so: the watcher reads as it goes.
        [[maybe_unused]] const ssize_t n = ::write(g_aWatchPipe[1], &done, 1);
        m_watcher.join();
        ::close(g_aWatchPipe[0]);
        ::close(g_aWatchPipe[1]);
        g_aWatchPipe[0] = g_aWatchPipe[1] = -1;
    }
}

void CSignalRelay::OnReadable()
{
    unsigned char aBytes[16];
    ssize_t n = 0;
    while ((n = ::read(g_aPipe[0], aBytes, sizeof aBytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            Q_EMIT Received(aBytes[i]);
        }
    }
}
