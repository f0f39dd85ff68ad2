// Standard input's line buffer, shared by the systems' sides of the platform module: each side
// reads the bytes its own way and hands them here; whole lines go out through ReadInputLine
// and InputLineWaiting (core/platform.h). Only the platform module includes this.
#pragma once

#include <cstddef>

namespace velmo::platform::input {

// Bytes read from standard input, in order.
void Append(const char* bytes, size_t size);
// Nothing more will come.
void End();
bool Ended();

// Implemented by each system's side: reads what standard input holds now and appends it
// (waiting for some when wait is set); false when nothing more will come.
bool FillInput(bool wait);

}  // namespace velmo::platform::input
