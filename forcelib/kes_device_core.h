#pragma once
// State shared by a device and every effect made on it. Effects and the
// device each hold a reference, so whichever of them is deleted last frees
// it: an effect may safely outlive its device (the application deletes the
// device before the last scene's effects).
//
// The core also hands the running effects to the servo thread. The user
// interface side (every call below but the Reader* ones) works under a
// mutex that the servo never takes. After each change it builds an
// immutable snapshot, a copy of every running effect's parameters, and swaps
// it in with one atomic store. The servo announces the snapshot it is
// reading in a hazard slot; retired snapshots are freed on the user
// interface side once the servo no longer announces them. So the servo
// neither waits nor frees memory, and never sees an effect object.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "forcelib/engine/kes_engine.h"
#include "platform/pointer_source.h"

class CKesEffect;

class CKesDeviceCore final : public IPointerMoveListener {
public:
    CKesDeviceCore();
    CKesDeviceCore(const CKesDeviceCore&) = delete;
    CKesDeviceCore& operator=(const CKesDeviceCore&) = delete;
    ~CKesDeviceCore();

    // True from a successful device Initialize until the device is deleted.
    bool IsOpen() const;
    void Open();
    // Ends every force: the running set is emptied and no effect may start.
    void Close();

    // Live effects initialised on this device, running or not.
    void Register(CKesEffect* pEffect);
    void Unregister(CKesEffect* pEffect);

    void AddRunning(CKesEffect* pEffect);
    void RemoveRunning(CKesEffect* pEffect);
    bool IsRunning(const CKesEffect* pEffect) const;
    std::size_t RunningCount() const;
    std::size_t LiveCount() const;

    // Copies the running effects into a new snapshot for the servo. Every
    // change of an effect's parameters or of the running set calls it.
    void Republish();
    // The force of all running effects at their current places, summed and
    // clamped to full force, with no ramp: what the servo converges to.
    KesForce ComputeTotalForce(const KesProbe& probe) const;
    // Holds back publication while many effects change at once, such as a
    // whole scene being started or cleared: every change until the last
    // hold is released goes out as one snapshot then, instead of one
    // snapshot per effect, each copying all the running effects. Holds
    // nest; closing the device publishes at once regardless.
    void HoldPublication();
    void ReleasePublication();
    // How many snapshots have been published; for tests and tools.
    std::size_t PublishCount() const;

    // The servo side. One reader at a time: ClaimReader returns false while
    // another holds the claim. AcquireSnapshot never blocks and never
    // returns null; the snapshot stays valid until ReleaseSnapshot.
    bool ClaimReader();
    void ReleaseReader();
    const KesSnapshot* AcquireSnapshot();
    // Which snapshot of the core's this is: 0 for the empty one it starts
    // with, then counting every one it publishes. Tells one snapshot from
    // the next even where the new one takes the old one's address.
    static std::uint64_t SnapshotSerial(const KesSnapshot* pSnapshot);
    void ReleaseSnapshot();

    // Waking a servo that rests while nothing changes. Every new snapshot
    // and every pointer move counts as a change. The servo reads
    // WakeCount() before it looks at the world, and WaitForWake returns as
    // soon as the count differs from what it read, or after timeout (a
    // negative timeout waits without limit). Wake never blocks.
    void Wake();
    std::uint32_t WakeCount() const { return m_wakeCount.load(std::memory_order_seq_cst); }
    void WaitForWake(std::uint32_t seen, std::chrono::nanoseconds timeout);
    // True once a pointer move has been signalled: the pointer then tells of
    // its moves, and a resting servo need not look at it.
    bool PointerSignalsMoves() const { return m_bPointerSignals.load(std::memory_order_acquire); }
    void OnPointerMoved() override;

    // Whether the hand may feel the forces: false while the user cannot see
    // what pushes (a menu or a dialog over the view, the pointer over
    // another window). The servo then fades the total force out, and back
    // in once they are shown again, leaving every wall's proxy as it is.
    // Safe from any thread; a change wakes a resting servo.
    void SetForcesShown(bool bShown);
    bool ForcesShown() const { return m_bForcesShown.load(std::memory_order_acquire); }

private:
    // Every snapshot the core makes is one of these.
    struct SerialSnapshot : KesSnapshot {
        std::uint64_t serial = 0;
    };
    static const SerialSnapshot* AsSerial(const KesSnapshot* p)
    {
        return static_cast<const SerialSnapshot*>(p);
    }
    // Publishes unless held; a held change is published on release.
    void RepublishLocked();
    void PublishLocked();
    void ReclaimLocked();

    mutable std::mutex m_mutex;
    bool m_bOpen = false;
    int m_nHolds = 0;
    bool m_bHeldChange = false;
    std::vector<CKesEffect*> m_live;
    std::vector<CKesEffect*> m_running;
    std::vector<const KesSnapshot*> m_retired;
    std::size_t m_nPublished = 0;

    std::atomic<const KesSnapshot*> m_pPublished;
    std::atomic<const KesSnapshot*> m_pHazard{nullptr};
    std::atomic<bool> m_bReaderClaimed{false};

    // A futex word: only its changes matter.
    std::atomic<std::uint32_t> m_wakeCount{0};
    std::atomic<bool> m_bWaiting{false};
    std::atomic<bool> m_bPointerSignals{false};
    std::atomic<bool> m_bForcesShown{true};
    // The texture fields of published models. The servo's copies of a model
    // outlive its effect; holding each field here too, and letting it go at
    // a later publish once nothing else holds it, keeps the servo from ever
    // being the one that frees it.
    std::vector<KesTextureFieldPtr> m_keptFields;
};

using KesDeviceCorePtr = std::shared_ptr<CKesDeviceCore>;

// Holds a core's publication for the life of the object; a null core is
// left alone.
class KesPublicationHold {
public:
    explicit KesPublicationHold(KesDeviceCorePtr pCore) : m_pCore(std::move(pCore))
    {
        if (m_pCore) {
            m_pCore->HoldPublication();
        }
    }
    KesPublicationHold(const KesPublicationHold&) = delete;
    KesPublicationHold& operator=(const KesPublicationHold&) = delete;
    ~KesPublicationHold()
    {
        if (m_pCore) {
            m_pCore->ReleasePublication();
        }
    }

private:
    KesDeviceCorePtr m_pCore;
};
