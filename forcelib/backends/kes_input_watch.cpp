/*
 * Implements CKesInputWatch. The constructor sets up a non-blocking inotify descriptor on one
 * folder; if either step fails, it records a message and leaves the descriptor at -1. TakeChanges
 * drains every queued notification and reports whether any named an event node or the queue
 * overflowed. With no descriptor it returns false.
 */
#include "forcelib/backends/kes_input_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "forcelib/backends/kes_evdev_parse.h"

CKesInputWatch::CKesInputWatch(const std::string& strDir)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        m_strError = "cannot watch for devices: " + KesEvdevErrorText(errno);
        return;
    }
    // IN_ONLYDIR makes adding the watch fail when strDir is not a directory.
    constexpr std::uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
    if (inotify_add_watch(m_fd, strDir.c_str(), kMask) < 0) {
        m_strError = "cannot watch " + KesEvdevShownPath(strDir) +
                     " for devices: " + KesEvdevErrorText(errno);
        ::close(m_fd);
        m_fd = -1;
    }
}

CKesInputWatch::~CKesInputWatch()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CKesInputWatch::IsEventNode(const char* pszName)
{
    if (std::strncmp(pszName, "event", 5) != 0 || pszName[5] == '\0') {
        return false;
    }
    for (const char* p = pszName + 5; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

bool CKesInputWatch::TakeChanges()
{
    if (m_fd < 0) {
        return false;
    }
    bool bAny = false;
    // Aligned so the records cast from this buffer can be read in place.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            break;  // EAGAIN: all read
        }
        // Records vary in length: each is the fixed header plus len name bytes. An overflow counts
        // as a change, because the lost events cannot be checked.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((pEvent->mask & IN_Q_OVERFLOW) != 0 ||
                (pEvent->len > 0 && IsEventNode(pEvent->name))) {
                bAny = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
    }
    return bAny;
}
