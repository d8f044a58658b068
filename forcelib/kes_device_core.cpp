/*
 * Runs both sides of the core. The user interface side changes the live and running lists under
 * the mutex, then publishes a new snapshot: every running effect's model, with a serial number,
 * swapped in atomically. Retired snapshots are freed on that side, except the one the servo
 * announces in the hazard slot. Holds delay publishing until the last one is released. A futex on
 * a wake counter lets a resting servo sleep until a publish, a pointer move or a change of shown
 * forces.
 */
#include "forcelib/kes_device_core.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "forcelib/effects/kes_effect.h"

namespace {
void EraseValue(std::vector<CKesEffect*>& v, const CKesEffect* p)
{
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

// The serial lives in the SerialSnapshot that every snapshot of the core is. A null pointer counts
// as the starting 0.
std::uint64_t CKesDeviceCore::SnapshotSerial(const KesSnapshot* pSnapshot)
{
    return pSnapshot == nullptr ? 0 : AsSerial(pSnapshot)->serial;
}

// Starts with an empty snapshot of serial 0, so the servo always has one to read.
CKesDeviceCore::CKesDeviceCore() : m_pPublished(new SerialSnapshot) {}

CKesDeviceCore::~CKesDeviceCore()
{
    // The servo holds a reference to the core, so none is reading now.
    delete AsSerial(m_pPublished.load());
    for (const KesSnapshot* p : m_retired) {
        delete AsSerial(p);
    }
}

bool CKesDeviceCore::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_bOpen;
}

void CKesDeviceCore::Open()
{
    std::lock_guard lock(m_mutex);
    m_bOpen = true;
}

void CKesDeviceCore::Close()
{
    std::lock_guard lock(m_mutex);
    m_bOpen = false;
    m_running.clear();
    // Publishes even under a hold, so the servo's next read finds the empty, closed snapshot.
    PublishLocked();
}

void CKesDeviceCore::HoldPublication()
{
    std::lock_guard lock(m_mutex);
    ++m_nHolds;
}

void CKesDeviceCore::ReleasePublication()
{
    std::lock_guard lock(m_mutex);
    // Only the release that brings the count to zero publishes, and only if a change was held. A
    // release with no hold left is ignored.
    if (m_nHolds > 0 && --m_nHolds == 0 && m_bHeldChange) {
        PublishLocked();
    }
}

void CKesDeviceCore::Register(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    // Registering an effect twice keeps one entry.
    if (std::find(m_live.begin(), m_live.end(), pEffect) == m_live.end()) {
        m_live.push_back(pEffect);
    }
}

void CKesDeviceCore::Unregister(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    EraseValue(m_live, pEffect);
    EraseValue(m_running, pEffect);
    // An inner effect deleted before its main effect must not leave the main
    // one pointing at freed memory.
    for (CKesEffect* pOther : m_live) {
        pOther->ForgetInside(pEffect);
    }
    // The effect's force ends at the servo's next tick.
    RepublishLocked();
}

void CKesDeviceCore::AddRunning(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    // Starting a running effect again adds no second entry, but still republishes its current
    // parameters.
    if (std::find(m_running.begin(), m_running.end(), pEffect) == m_running.end()) {
        m_running.push_back(pEffect);
    }
    RepublishLocked();
}

void CKesDeviceCore::RemoveRunning(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    EraseValue(m_running, pEffect);
    RepublishLocked();
}

bool CKesDeviceCore::IsRunning(const CKesEffect* pEffect) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_running.begin(), m_running.end(), pEffect) != m_running.end();
}

std::size_t CKesDeviceCore::RunningCount() const
{
    std::lock_guard lock(m_mutex);
    return m_running.size();
}

std::size_t CKesDeviceCore::LiveCount() const
{
    std::lock_guard lock(m_mutex);
    return m_live.size();
}

void CKesDeviceCore::Republish()
{
    std::lock_guard lock(m_mutex);
    RepublishLocked();
}

void CKesDeviceCore::RepublishLocked()
{
    if (m_nHolds > 0) {
        m_bHeldChange = true;
        return;
    }
    PublishLocked();
}

void CKesDeviceCore::PublishLocked()
{
    m_bHeldChange = false;
    // The serial is one past the publish count, so the first publish is 1 and the starting
    // snapshot keeps 0.
    auto* pNew = new SerialSnapshot;
    pNew->serial = m_nPublished + 1;
    pNew->bClosed = !m_bOpen;
    pNew->effects.reserve(m_running.size());
    for (const CKesEffect* pEffect : m_running) {
        KesEffectModel model;
        // An effect whose Describe returns false is left out of the snapshot.
        if (pEffect->Describe(model)) {
            pNew->effects.push_back(model);
        }
    }
    // Fields that only this list still holds are released here, on the user interface side. Then
    // each field in the new snapshot is added once.
    std::erase_if(m_keptFields, [](const KesTextureFieldPtr& p) { return p.use_count() == 1; });
    for (const KesEffectModel& model : pNew->effects) {
        const KesTextureFieldPtr& pField = model.inner.texture.pField;
        if (pField &&
            std::find(m_keptFields.begin(), m_keptFields.end(), pField) == m_keptFields.end()) {
            m_keptFields.push_back(pField);
        }
    }
    // The old snapshot is retired, not freed, because the servo may still be reading it.
    m_retired.push_back(m_pPublished.exchange(pNew, std::memory_order_seq_cst));
    ++m_nPublished;
    ReclaimLocked();
    Wake();
}

void CKesDeviceCore::ReclaimLocked()
{
    // The hazard is read after the seq_cst exchange. So either this read sees a servo's
    // announcement of an old snapshot, or that servo's re-check in AcquireSnapshot sees the new
    // one.
    const KesSnapshot* pInUse = m_pHazard.load(std::memory_order_seq_cst);
    // Compacts in place, keeping only the announced snapshot.
    auto keep = m_retired.begin();
    for (const KesSnapshot* p : m_retired) {
        if (p == pInUse) {
            *keep++ = p;
        } else {
            delete AsSerial(p);
        }
    }
    m_retired.erase(keep, m_retired.end());
}

KesForce CKesDeviceCore::ComputeTotalForce(const KesProbe& probe) const
{
    // Snapshots are freed only under this lock, so the published one stays.
    std::lock_guard lock(m_mutex);
    return KesEvaluateTotal(*m_pPublished.load(std::memory_order_acquire), probe);
}

std::size_t CKesDeviceCore::PublishCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nPublished;
}

bool CKesDeviceCore::ClaimReader()
{
    bool bExpected = false;
    // Only the caller that turns the flag from false to true succeeds.
    return m_bReaderClaimed.compare_exchange_strong(bExpected, true);
}

void CKesDeviceCore::ReleaseReader()
{
    // The hazard is cleared before the claim is given up, so the next reclaim may free every
    // retired snapshot.
    m_pHazard.store(nullptr, std::memory_order_release);
    m_bReaderClaimed.store(false);
}

const KesSnapshot* CKesDeviceCore::AcquireSnapshot()
{
    // Announce, then check that the announced snapshot is still the
    // published one: if it was swapped out in between, the user interface
    // may already have freed it, so try again with the new one.
    const KesSnapshot* p = m_pPublished.load(std::memory_order_seq_cst);
    for (;;) {
        m_pHazard.store(p, std::memory_order_seq_cst);
        const KesSnapshot* pNow = m_pPublished.load(std::memory_order_seq_cst);
        if (pNow == p) {
            return p;
        }
        p = pNow;
    }
}

// From here on, the next publish may free the snapshot.
void CKesDeviceCore::ReleaseSnapshot() { m_pHazard.store(nullptr, std::memory_order_release); }

void CKesDeviceCore::Wake()
{
    // The count is raised before the flag is read, and WaitForWake sets the flag before it reads
    // the count. So either the waker sees the flag and wakes the sleeper, or the sleeper sees the
    // new count and does not sleep.
    m_wakeCount.fetch_add(1, std::memory_order_seq_cst);
    // Only a sleeping servo needs the system call.
    if (m_bWaiting.load(std::memory_order_seq_cst)) {
        // INT_MAX wakes every waiter on the counter word.
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_wakeCount), FUTEX_WAKE_PRIVATE,
                INT_MAX, nullptr, nullptr, 0);
    }
}

void CKesDeviceCore::OnPointerMoved()
{
    m_bPointerSignals.store(true, std::memory_order_release);
    Wake();
}

void CKesDeviceCore::SetForcesShown(bool bShown)
{
    // Only a real change wakes the servo; setting the same value again does nothing.
    if (m_bForcesShown.exchange(bShown, std::memory_order_acq_rel) != bShown) {
        Wake();
    }
}

void CKesDeviceCore::WaitForWake(std::uint32_t seen, std::chrono::nanoseconds timeout)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    // Set before the count is read, to pair with the order in Wake.
    m_bWaiting.store(true, std::memory_order_seq_cst);
    if (m_wakeCount.load(std::memory_order_seq_cst) == seen) {
        timespec ts{};
        timespec* pTimeout = nullptr;
        // A negative timeout leaves pTimeout null, which the futex treats as no limit. 1500000000
        // ns becomes 1 s plus 500000000 ns.
        if (timeout.count() >= 0) {
            ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
            pTimeout = &ts;
        }
        // Returns at once if the count has moved since it was read; a
        // signal or a spurious wake just ends the rest early.
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_wakeCount), FUTEX_WAIT_PRIVATE, seen,
                pTimeout, nullptr, 0);
    }
    // Cleared after every return, whether woken, timed out or never asleep.
    m_bWaiting.store(false, std::memory_order_seq_cst);
}
