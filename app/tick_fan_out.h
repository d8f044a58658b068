#pragma once
// The servo takes one tick observer; this one hands every tick on to each
// of its slots (the recording and the force plot). Like any observer it
// returns at once: no lock, no allocation. Set replaces a slot and returns
// only once no tick is still calling the observer it replaced. The
// application hands it to the servo only while a slot is taken, so that a
// tick with nobody listening builds no sample.

#include <array>
#include <atomic>
#include <thread>

#include "forcelib/servo/kes_tick_observer.h"

class CTickFanOut final : public IKesTickObserver {
public:
    enum Slot { kRecorder, kPlot, kSlotCount };

    void Set(Slot slot, IKesTickObserver* pObserver)
    {
        m_slots[slot].store(pObserver, std::memory_order_seq_cst);
        while (m_nBusy.load(std::memory_order_seq_cst) != 0) {
            std::this_thread::yield();
        }
    }

    // True when no slot is taken: the servo then need not be told of ticks
    // at all.
    bool IsEmpty() const
    {
        for (const std::atomic<IKesTickObserver*>& slot : m_slots) {
            if (slot.load(std::memory_order_relaxed) != nullptr) {
                return false;
            }
        }
        return true;
    }

    void OnTick(const KesTickSample& sample) override
    {
        m_nBusy.fetch_add(1, std::memory_order_seq_cst);
        for (std::atomic<IKesTickObserver*>& slot : m_slots) {
            if (IKesTickObserver* p = slot.load(std::memory_order_seq_cst)) {
                p->OnTick(sample);
            }
        }
        m_nBusy.fetch_sub(1, std::memory_order_release);
    }

private:
    std::array<std::atomic<IKesTickObserver*>, kSlotCount> m_slots{};
    std::atomic<int> m_nBusy{0};
};
