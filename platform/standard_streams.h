#pragma once
// A program started with stdin, stdout or stderr closed would hand those
// numbers to the next files it opens (the X connection, a picture being
// written), and its messages would then land in them. Call this first in
// main, before anything opens a file.

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open.
// Returns false when one of them could not be filled.
bool OpenMissingStandardStreams();
