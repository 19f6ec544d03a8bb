#pragma once
// Lets the run at the other end of a pipe come to the front. Windows gives the foreground
// only to the process the user last worked in, so a later start, which the user just
// launched, hands that right to the run it asks to show itself. Free of Qt.

#include <cstdint>

namespace hub::win32 {

// `pipe` is a connected client end of a named pipe (a HANDLE). Answers the process it let
// come forward, 0 when it could tell none.
unsigned long allowPipeServerToComeForward(std::intptr_t pipe);

}  // namespace hub::win32
