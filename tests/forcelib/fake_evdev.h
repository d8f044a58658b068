#pragma once
// A fake force-feedback joystick behind the evdev system-call interface.
//
// It keeps what a kernel driver keeps: an effect table that hands out ids
// and refuses bad uploads (ENOSPC when full, EINVAL for a bad id or type),
// the gain and autocentre settings, which effects play, and the axis state.
// It logs every force-feedback call, can be made to fail (an error at open,
// EAGAIN on upload, ENODEV once unplugged, frames split across reads,
// dropped events), and has a hand on it: a mass-spring-damper that the
// played force pushes and whose position comes back as ABS_X/ABS_Y events.
//
// Units of the hand: 1 px = 0.03 mm of travel and 10000 force units = 1 N.

#include <linux/input.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "forcelib/backends/kes_evdev_backend.h"
#include "forcelib/backends/kes_evdev_sys.h"

// libevdev's read statuses and flags, as the backend sees them.
constexpr int kFakeReadSuccess = 0;
constexpr int kFakeReadSync = 1;
constexpr unsigned int kFakeFlagSync = 1;

struct FakeEvdevDevice {
    // What it is.
    std::string strName = "Fake Force Stick";
    int nVendor = 0x1234;
    int nProduct = 0x5678;
    bool bInputDevice = true;
    bool bConstant = true;
    bool bGain = true;
    bool bAutocentre = true;
    bool bAbsX = true;
    bool bAbsY = true;
    int nMin = 0;
    int nMax = 999 * 64;  // 64 counts to a pixel over a 1000-pixel area
    int nSlots = 4;

    // Faults.
    int nOpenError = 0;         // errno returned by open
    int nUploadError = 0;       // errno returned by the next upload(s)
    int nUploadErrorCount = 0;  // how many uploads fail that way
    bool bUnplugged = false;    // every call fails with ENODEV
    int nPlayError = 0;         // errno returned by every play or stop
    int nEraseError = 0;        // errno returned by every erase

    // State.
    bool bOpen = false;
    std::vector<std::optional<ff_effect>> table = std::vector<std::optional<ff_effect>>(4);
    std::vector<bool> playing = std::vector<bool>(4, false);
    int nGain = -1;
    int nAutocentre = -1;
    int nX = 0;
    int nY = 0;
    std::vector<std::string> log;
    int nUpdates = 0;  // uploads to an existing id
    int nCalls = 0;    // every call while open

    // Pending reads: an event, or a gap (-EAGAIN once) when gap is set.
    struct Item {
        input_event ev{};
        int nStatus = kFakeReadSuccess;
        bool bGap = false;
    };
    std::deque<Item> queue;
    bool bSyncing = false;
    std::deque<Item> syncQueue;

    void Push(unsigned int type, unsigned int code, int value, int status = kFakeReadSuccess)
    {
        Item item;
        item.ev.type = static_cast<__u16>(type);
        item.ev.code = static_cast<__u16>(code);
        item.ev.value = value;
        item.nStatus = status;
        queue.push_back(item);
    }
    void PushGap()
    {
        Item item;
        item.bGap = true;
        queue.push_back(item);
    }
    // A whole frame: X, Y, SYN_REPORT; bSplit puts a read gap after X.
    void PushFrame(int x, int y, bool bSplit = false)
    {
        Push(EV_ABS, ABS_X, x);
        if (bSplit) {
            PushGap();
        }
        Push(EV_ABS, ABS_Y, y);
        Push(EV_SYN, SYN_REPORT, 0);
        nX = x;
        nY = y;
    }
    // The kernel's buffer overflowed: the frames in between are lost and
    // libevdev resynchronises to (x, y).
    void DropTo(int x, int y)
    {
        nX = x;
        nY = y;
        Push(EV_SYN, SYN_DROPPED, 0, kFakeReadSync);
    }

    // The force the device plays, in newtons, decoded as the kernel's
    // memoryless drivers do: x = sin(dir) * level, y = -cos(dir) * level.
    void PlayedForce(double* pFx, double* pFy) const
    {
        *pFx = 0.0;
        *pFy = 0.0;
        const double gain = nGain < 0 ? 1.0 : nGain / 65535.0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (!table[i] || !playing[i] || table[i]->type != FF_CONSTANT) {
                continue;
            }
            const double theta = table[i]->direction * 2.0 * std::numbers::pi / 65536.0;
            const double level = table[i]->u.constant.level / 32767.0 * gain;
            *pFx += std::sin(theta) * level;
            *pFy += -std::cos(theta) * level;
        }
    }
};

// The hand holding the stick: mass m, a grip spring k toward where the hand
// rests, damping b. Positions in metres from the workspace's corner.
struct FakeHand {
    static constexpr double kMetresPerPixel = 0.03e-3;
    static constexpr double kMass = 0.1;
    double dGripSpring = 300.0;
    double dDamping = 2.0;
    double restX = 0.0, restY = 0.0;
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0;

    void PlaceAtPixel(double px, double py)
    {
        restX = x = px * kMetresPerPixel;
        restY = y = py * kMetresPerPixel;
        vx = vy = 0.0;
    }
    // Semi-implicit Euler step of dt seconds; emits a frame when the stick's
    // counts change.
    void Step(FakeEvdevDevice* pDev, double dt)
    {
        double fx = 0.0;
        double fy = 0.0;
        pDev->PlayedForce(&fx, &fy);
        vx += dt * (fx - dGripSpring * (x - restX) - dDamping * vx) / kMass;
        vy += dt * (fy - dGripSpring * (y - restY) - dDamping * vy) / kMass;
        x += dt * vx;
        y += dt * vy;
        const int cx = Counts(pDev, x);
        const int cy = Counts(pDev, y);
        if (cx != pDev->nX || cy != pDev->nY) {
            pDev->PushFrame(cx, cy);
        }
    }
    double PixelX() const { return x / kMetresPerPixel; }
    double PixelY() const { return y / kMetresPerPixel; }
    static int Counts(const FakeEvdevDevice* pDev, double metres)
    {
        const double counts = metres / kMetresPerPixel * 64.0;
        return static_cast<int>(
            std::lround(std::fmin(std::fmax(counts, pDev->nMin), static_cast<double>(pDev->nMax))));
    }
};

// The fake devices by path, and the folder they appear in.
struct FakeEvdevWorld {
    std::map<std::string, std::shared_ptr<FakeEvdevDevice>> devices;
    std::string strDir = "/dev/input";

    std::shared_ptr<FakeEvdevDevice> Add(const std::string& strPath)
    {
        auto p = std::make_shared<FakeEvdevDevice>();
        devices[strPath] = p;
        return p;
    }
};

class FakeEvdevSys : public IKesEvdevSys {
public:
    explicit FakeEvdevSys(std::shared_ptr<FakeEvdevWorld> pWorld) : m_pWorld(std::move(pWorld)) {}
    ~FakeEvdevSys() override { Close(); }

    std::vector<std::string> EventNodes(const std::string& strDir) override
    {
        std::vector<std::string> paths;
        if (strDir != m_pWorld->strDir) {
            return paths;
        }
        for (const auto& [path, dev] : m_pWorld->devices) {
            paths.push_back(path);
        }
        return paths;
    }

    int Open(const std::string& strPath, bool /*bWrite*/) override
    {
        Close();
        const auto it = m_pWorld->devices.find(strPath);
        if (it == m_pWorld->devices.end()) {
            return -ENOENT;
        }
        if (it->second->nOpenError != 0) {
            return -it->second->nOpenError;
        }
        m_pDev = it->second;
        m_pDev->bOpen = true;
        m_pDev->log.push_back("open");
        return 0;
    }

    int Attach() override
    {
        if (int rc = Enter(); rc != 0) {
            return rc;
        }
        return m_pDev->bInputDevice ? 0 : -ENOTTY;
    }

    void Close() override
    {
        if (m_pDev) {
            m_pDev->bOpen = false;
            // The kernel drops the file's effects whatever the program did.
            for (std::size_t i = 0; i < m_pDev->table.size(); ++i) {
                if (m_pDev->table[i]) {
                    m_pDev->log.push_back("kernel flush " + std::to_string(i));
                }
                m_pDev->table[i].reset();
                m_pDev->playing[i] = false;
            }
            m_pDev->log.push_back("close");
            m_pDev.reset();
        }
    }

    std::string Name() override { return m_pDev ? m_pDev->strName : ""; }
    int IdVendor() override { return m_pDev ? m_pDev->nVendor : 0; }
    int IdProduct() override { return m_pDev ? m_pDev->nProduct : 0; }

    bool HasEvent(unsigned int type, unsigned int code) override
    {
        if (!m_pDev) {
            return false;
        }
        if (type == EV_FF) {
            return (code == FF_CONSTANT && m_pDev->bConstant) ||
                   (code == FF_GAIN && m_pDev->bGain) ||
                   (code == FF_AUTOCENTER && m_pDev->bAutocentre);
        }
        if (type == EV_ABS) {
            return (code == ABS_X && m_pDev->bAbsX) || (code == ABS_Y && m_pDev->bAbsY);
        }
        return false;
    }

    bool AbsRange(unsigned int code, int* pMin, int* pMax) override
    {
        if (!HasEvent(EV_ABS, code)) {
            return false;
        }
        *pMin = m_pDev->nMin;
        *pMax = m_pDev->nMax;
        return true;
    }

    int Value(unsigned int type, unsigned int code) override
    {
        if (!m_pDev || type != EV_ABS) {
            return 0;
        }
        return code == ABS_X ? m_pDev->nX : code == ABS_Y ? m_pDev->nY : 0;
    }

    int NextEvent(unsigned int flags, input_event* pEvent) override
    {
        if (int rc = Enter(); rc != 0) {
            return rc;
        }
        if ((flags & kFakeFlagSync) != 0) {
            if (m_pDev->syncQueue.empty()) {
                m_pDev->bSyncing = false;
                return -EAGAIN;
            }
            *pEvent = m_pDev->syncQueue.front().ev;
            m_pDev->syncQueue.pop_front();
            return kFakeReadSync;
        }
        if (m_pDev->queue.empty()) {
            return -EAGAIN;
        }
        const FakeEvdevDevice::Item item = m_pDev->queue.front();
        m_pDev->queue.pop_front();
        if (item.bGap) {
            return -EAGAIN;
        }
        *pEvent = item.ev;
        if (item.nStatus == kFakeReadSync) {
            // What libevdev replays after a drop: the state now, as events.
            m_pDev->queue.clear();
            m_pDev->bSyncing = true;
            m_pDev->syncQueue.clear();
            for (const auto& [code, value] :
                 {std::pair{ABS_X, m_pDev->nX}, std::pair{ABS_Y, m_pDev->nY}}) {
                FakeEvdevDevice::Item sync;
                sync.ev.type = EV_ABS;
                sync.ev.code = static_cast<__u16>(code);
                sync.ev.value = value;
                m_pDev->syncQueue.push_back(sync);
            }
            FakeEvdevDevice::Item report;
            report.ev.type = EV_SYN;
            report.ev.code = SYN_REPORT;
            m_pDev->syncQueue.push_back(report);
        }
        return item.nStatus;
    }

    int UploadEffect(ff_effect* pEffect) override
    {
        if (int rc = Enter(); rc != 0) {
            return rc;
        }
        FakeEvdevDevice& dev = *m_pDev;
        if (dev.nUploadErrorCount > 0) {
            --dev.nUploadErrorCount;
            dev.log.push_back("upload refused");
            return -dev.nUploadError;
        }
        if (pEffect->type != FF_CONSTANT || !dev.bConstant) {
            return -EINVAL;
        }
        if (pEffect->id == -1) {
            for (std::size_t i = 0; i < dev.table.size(); ++i) {
                if (!dev.table[i]) {
                    pEffect->id = static_cast<__s16>(i);
                    dev.table[i] = *pEffect;
                    dev.log.push_back("upload new " + std::to_string(i) + " length " +
                                      std::to_string(pEffect->replay.length) + " level " +
                                      std::to_string(pEffect->u.constant.level));
                    return 0;
                }
            }
            return -ENOSPC;
        }
        if (pEffect->id < 0 || static_cast<std::size_t>(pEffect->id) >= dev.table.size() ||
            !dev.table[static_cast<std::size_t>(pEffect->id)]) {
            return -EINVAL;
        }
        dev.table[static_cast<std::size_t>(pEffect->id)] = *pEffect;
        ++dev.nUpdates;
        dev.log.push_back("update " + std::to_string(pEffect->id) + " level " +
                          std::to_string(pEffect->u.constant.level));
        return 0;
    }

    int EraseEffect(int nId) override
    {
        if (int rc = Enter(); rc != 0) {
            return rc;
        }
        if (m_pDev->nEraseError != 0) {
            m_pDev->log.push_back("erase refused");
            return -m_pDev->nEraseError;
        }
        if (nId < 0 || static_cast<std::size_t>(nId) >= m_pDev->table.size() ||
            !m_pDev->table[static_cast<std::size_t>(nId)]) {
            return -EINVAL;
        }
        m_pDev->table[static_cast<std::size_t>(nId)].reset();
        m_pDev->playing[static_cast<std::size_t>(nId)] = false;
        m_pDev->log.push_back("erase " + std::to_string(nId));
        return 0;
    }

    int EffectSlots() override { return m_pDev ? m_pDev->nSlots : -EBADF; }

    int Write(unsigned int type, unsigned int code, int nValue) override
    {
        if (int rc = Enter(); rc != 0) {
            return rc;
        }
        if (type != EV_FF) {
            return -EINVAL;
        }
        if (code == FF_GAIN) {
            m_pDev->nGain = nValue;
            m_pDev->log.push_back("gain " + std::to_string(nValue));
        } else if (code == FF_AUTOCENTER) {
            m_pDev->nAutocentre = nValue;
            m_pDev->log.push_back("autocentre " + std::to_string(nValue));
        } else if (m_pDev->nPlayError != 0) {
            m_pDev->log.push_back(nValue != 0 ? "play refused" : "stop refused");
            return -m_pDev->nPlayError;
        } else if (code < m_pDev->table.size() && m_pDev->table[code]) {
            m_pDev->playing[code] = nValue != 0;
            m_pDev->log.push_back((nValue != 0 ? "play " : "stop ") + std::to_string(code));
        } else {
            return -EINVAL;
        }
        return 0;
    }

private:
    int Enter()
    {
        if (!m_pDev) {
            return -EBADF;
        }
        ++m_pDev->nCalls;
        return m_pDev->bUnplugged ? -ENODEV : 0;
    }

    std::shared_ptr<FakeEvdevWorld> m_pWorld;
    std::shared_ptr<FakeEvdevDevice> m_pDev;
};

inline CKesEvdevBackend::SysFactory FakeFactory(const std::shared_ptr<FakeEvdevWorld>& pWorld)
{
    return [pWorld] { return std::make_unique<FakeEvdevSys>(pWorld); };
}
