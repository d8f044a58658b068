/*
 * Keeps an open flag and two lists of effect pointers under one mutex: every registered effect,
 * and those running in the order they were added. Register and AddRunning skip duplicates, so each
 * pointer appears at most once in each list. The core never deletes an effect; it only stores
 * addresses.
 */
#include "forcelib/device_core.h"

#include <algorithm>

#include "forcelib/kes_effect.h"

namespace {
void EraseValue(std::vector<CKesEffect*>& v, const CKesEffect* p)
{
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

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

// Only the running list is emptied; registered effects stay in the live list.
void CKesDeviceCore::Close()
{
    std::lock_guard lock(m_mutex);
    m_bOpen = false;
    m_running.clear();
}

void CKesDeviceCore::Register(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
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
        // ForgetInside runs while m_mutex is held, and std::mutex is not recursive. Any call from
        // it back into this core would deadlock.
        pOther->ForgetInside(pEffect);
    }
}

void CKesDeviceCore::AddRunning(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    if (std::find(m_running.begin(), m_running.end(), pEffect) == m_running.end()) {
        m_running.push_back(pEffect);
    }
}

void CKesDeviceCore::RemoveRunning(CKesEffect* pEffect)
{
    std::lock_guard lock(m_mutex);
    EraseValue(m_running, pEffect);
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

// Returns a copy, so the caller can walk it without holding the lock while effects start or stop.
std::vector<CKesEffect*> CKesDeviceCore::Running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}
