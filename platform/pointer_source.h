#pragma once
// Where the pointer is, for code that runs off the user-interface thread.
// The force-feedback device receives one of these as the window handle it is
// initialised with and asks it for the probe position at every servo tick,
// so an implementation must be safe to call from any thread and must return
// quickly: it should read a position the toolkit already knows (for example
// one cached from the last pointer event) rather than query a display server.

#include "platform/win_types.h"

class IPointerSource {
public:
    IPointerSource() = default;
    IPointerSource(const IPointerSource&) = delete;
    IPointerSource& operator=(const IPointerSource&) = delete;
    virtual ~IPointerSource() = default;

    // Writes the cursor position in screen coordinates and returns true;
    // returns false, leaving *pPoint alone, when no position is known.
    virtual bool GetCursorPos(POINT* pPoint) = 0;
};
