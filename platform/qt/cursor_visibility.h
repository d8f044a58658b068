#pragma once
// Counting visibility of the system cursor, the classic way: a display count
// starts at 0, each ShowCursor(TRUE) adds one and each ShowCursor(FALSE)
// takes one away, and the cursor shows while the count is 0 or more. Hiding
// pushes a blank override cursor on the application and showing again pops
// the top of that stack, so override cursors pushed by others in between
// must be popped by them first.
//
// Use from the GUI thread only.

#include "platform/win_types.h"

// Returns the new display count.
int ShowCursor(BOOL bShow);

// The current display count.
int CursorDisplayCount();

// Back to a count of 0 with the blank cursor, if this module pushed one,
// popped again. For tests.
void ResetCursorDisplayCount();
