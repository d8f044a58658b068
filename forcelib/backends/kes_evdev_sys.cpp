/*
 * Implements IKesEvdevSys on the real system. One object owns at most one open descriptor and one
 * libevdev handle on it. Queries go through libevdev, and force-feedback calls go through ioctl
 * and write on the descriptor. Open must precede Attach, and the libevdev queries answer with
 * false, 0 or an empty name until Attach succeeds. Close frees the handle before closing the
 * descriptor it reads from, and the destructor runs Close; failures return negative errno values.
 */
#include "forcelib/backends/kes_evdev_sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

class CRealEvdevSys : public IKesEvdevSys {
public:
    ~CRealEvdevSys() override { Close(); }

    // Keeps names where "event" is followed by text strtol reads entirely as a base-10 number. It
    // sorts on that number, so event2, event10 and event9 come back as 2, 9, 10, where a plain
    // name sort would put event10 before event2 and event9.
    std::vector<std::string> EventNodes(const std::string& strDir) override
    {
        std::vector<std::pair<long, std::string>> found;
        DIR* pDir = opendir(strDir.c_str());
        if (pDir == nullptr) {
            return {};
        }
        while (const dirent* pEntry = readdir(pDir)) {
            const char* name = pEntry->d_name;
            // A bare "event" is rejected here because strtol would read nothing and still stop at
            // the terminating null.
            if (std::strncmp(name, "event", 5) != 0 || name[5] == '\0') {
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(name + 5, &end, 10);
            if (*end == '\0') {
                found.emplace_back(n, strDir + "/" + name);
            }
        }
        closedir(pDir);
        std::sort(found.begin(), found.end());
        std::vector<std::string> paths;
        for (auto& f : found) {
            paths.push_back(std::move(f.second));
        }
        return paths;
    }

    // Closes any earlier device first, so the object never holds two descriptors. O_NONBLOCK makes
    // reads return EAGAIN instead of waiting, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    int Open(const std::string& strPath, bool bWrite) override
    {
        Close();
        const int flags = (bWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
        m_fd = ::open(strPath.c_str(), flags);
        return m_fd < 0 ? -errno : 0;
    }

    int Attach() override
    {
        if (m_fd < 0) {
            return -EBADF;
        }
        // libevdev_new_from_fd already returns 0 or a negative errno, as the interface requires.
        return libevdev_new_from_fd(m_fd, &m_pDev);
    }

    void Close() override
    {
        // The libevdev handle is freed before the descriptor it was built on is closed.
        if (m_pDev != nullptr) {
            libevdev_free(m_pDev);
            m_pDev = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    std::string Name() override
    {
        const char* name = m_pDev != nullptr ? libevdev_get_name(m_pDev) : nullptr;
        // A null name becomes an empty string, because building a std::string from a null pointer
        // is undefined.
        return name != nullptr ? name : "";
    }

    int IdVendor() override { return m_pDev != nullptr ? libevdev_get_id_vendor(m_pDev) : 0; }
    int IdProduct() override { return m_pDev != nullptr ? libevdev_get_id_product(m_pDev) : 0; }

    bool HasEvent(unsigned int type, unsigned int code) override
    {
        return m_pDev != nullptr && libevdev_has_event_code(m_pDev, type, code) != 0;
    }

    // *pMin and *pMax are left untouched when this returns false.
    bool AbsRange(unsigned int code, int* pMin, int* pMax) override
    {
        const input_absinfo* pInfo =
            m_pDev != nullptr ? libevdev_get_abs_info(m_pDev, code) : nullptr;
        if (pInfo == nullptr) {
            return false;
        }
        *pMin = pInfo->minimum;
        *pMax = pInfo->maximum;
        return true;
    }

    int Value(unsigned int type, unsigned int code) override
    {
        return m_pDev != nullptr ? libevdev_get_event_value(m_pDev, type, code) : 0;
    }

    int NextEvent(unsigned int flags, input_event* pEvent) override
    {
        if (m_pDev == nullptr) {
            return -EBADF;
        }
        return libevdev_next_event(m_pDev, flags, pEvent);
    }

    int UploadEffect(ff_effect* pEffect) override { return Ioctl(EVIOCSFF, pEffect); }

    int EraseEffect(int nId) override
    {
        // EVIOCRMFF takes the id itself, not a pointer to it.
        if (::ioctl(m_fd, EVIOCRMFF, static_cast<unsigned long>(nId)) < 0) {
            return -errno;
        }
        return 0;
    }

    // The ioctl writes the count into n. On failure the negative errno is returned instead, which
    // is why callers clamp the result.
    int EffectSlots() override
    {
        int n = 0;
        const int rc = Ioctl(EVIOCGEFFECTS, &n);
        return rc < 0 ? rc : n;
    }

    int Write(unsigned int type, unsigned int code, int nValue) override
    {
        input_event ev{};
        ev.type = static_cast<__u16>(type);
        ev.code = static_cast<__u16>(code);
        ev.value = nValue;
        const ssize_t n = ::write(m_fd, &ev, sizeof ev);
        if (n < 0) {
            return -errno;
        }
        // A write that moves fewer bytes than one input_event is reported as -EIO.
        return n == static_cast<ssize_t>(sizeof ev) ? 0 : -EIO;
    }

private:
    int Ioctl(unsigned long request, void* pArg)
    {
        if (::ioctl(m_fd, request, pArg) < 0) {
            return -errno;
        }
        return 0;
    }

    // -1 and nullptr mean nothing is open, and Close and every guard test these.
    int m_fd = -1;
    libevdev* m_pDev = nullptr;
};

}  // namespace

std::unique_ptr<IKesEvdevSys> KesMakeRealEvdevSys() { return std::make_unique<CRealEvdevSys>(); }
