#pragma once
// The calls the evdev backend makes to reach one event device: open and
// close, libevdev's queries and reads, and the force-feedback ioctls and
// writes. The backend sees nothing else of the system, so tests can stand a
// fake device in for a real one. Every int-returning call returns 0 (or a
// count or id where said) on success and -errno on failure.

#include <linux/input.h>

#include <memory>
#include <string>
#include <vector>

class IKesEvdevSys {
public:
    IKesEvdevSys() = default;
    IKesEvdevSys(const IKesEvdevSys&) = delete;
    IKesEvdevSys& operator=(const IKesEvdevSys&) = delete;
    virtual ~IKesEvdevSys() = default;

    // The paths of the event devices in a folder ("event0", "event1", ...),
    // in numeric order; empty when the folder is missing or unreadable.
    virtual std::vector<std::string> EventNodes(const std::string& strDir) = 0;

    // open(2), non-blocking; bWrite asks for read-write access.
    virtual int Open(const std::string& strPath, bool bWrite) = 0;
    // libevdev on the open file; -ENOTTY (or another -errno) when the file
    // is not an input event device.
    virtual int Attach() = 0;
    // Frees libevdev and closes the file; harmless when nothing is open.
    virtual void Close() = 0;

    virtual std::string Name() = 0;
    // The vendor and product ids the device reports (libevdev_get_id_*).
    virtual int IdVendor() = 0;
    virtual int IdProduct() = 0;
    virtual bool HasEvent(unsigned int type, unsigned int code) = 0;
    virtual bool AbsRange(unsigned int code, int* pMin, int* pMax) = 0;
    // The device's current value of an event code, as libevdev tracks it.
    virtual int Value(unsigned int type, unsigned int code) = 0;
    // libevdev_next_event: LIBEVDEV_READ_STATUS_SUCCESS or _SYNC, or -errno
    // (-EAGAIN when nothing is waiting).
    virtual int NextEvent(unsigned int flags, input_event* pEvent) = 0;

    // EVIOCSFF: on success the effect's id is set.
    virtual int UploadEffect(ff_effect* pEffect) = 0;
    // EVIOCRMFF.
    virtual int EraseEffect(int nId) = 0;
    // EVIOCGEFFECTS: how many effects the device can hold at once.
    virtual int EffectSlots() = 0;
    // Writes one event (FF_GAIN, FF_AUTOCENTER, or an effect id to play or
    // stop it).
    virtual int Write(unsigned int type, unsigned int code, int nValue) = 0;
};

// The real system and libevdev.
std::unique_ptr<IKesEvdevSys> KesMakeRealEvdevSys();
