#include "app/signal_relay.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// The pipe is the process's; a second relay shares it.
int g_aPipe[2] = {-1, -1};

extern "C" void OnSignal(int nSignal)
{
    const int nSavedErrno = errno;
    const auto byte = static_cast<unsigned char>(nSignal);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(g_aPipe[1], &byte, 1);
    errno = nSavedErrno;
}

}  // namespace

CSignalRelay::CSignalRelay(QObject* parent) : QObject(parent)
{
    if (g_aPipe[0] < 0 && ::pipe2(g_aPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_aPipe[0] = g_aPipe[1] = -1;
        return;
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
