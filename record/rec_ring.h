#pragma once
// A bounded single-producer, single-consumer ring of values. Push and Pop
// never block and never allocate: the producer (the servo thread) finds the
// ring full and drops, the consumer (the writer thread) finds it empty.

#include <atomic>
#include <cstddef>
#include <vector>

template <typename T>
class CRecRing {
public:
    // Room for nCapacity values, rounded up to a power of two.
    explicit CRecRing(std::size_t nCapacity)
    {
        std::size_t n = 1;
        while (n < nCapacity) {
            n <<= 1;
        }
        m_slots.resize(n);
        m_mask = n - 1;
    }
    CRecRing(const CRecRing&) = delete;
    CRecRing& operator=(const CRecRing&) = delete;

    std::size_t Capacity() const { return m_slots.size(); }

    // Producer only. False when full: the value is not taken.
    bool Push(const T& value)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == m_slots.size()) {
            return false;
        }
        m_slots[tail & m_mask] = value;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer only. False when empty.
    bool Pop(T* pValue)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) {
            return false;
        }
        *pValue = m_slots[head & m_mask];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::vector<T> m_slots;
    std::size_t m_mask = 0;
    alignas(64) std::atomic<std::size_t> m_head{0};  // next to pop
    alignas(64) std::atomic<std::size_t> m_tail{0};  // next to push
};
