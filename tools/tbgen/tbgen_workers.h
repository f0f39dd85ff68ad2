// The table generator's calls to the system: the workers that share out an ending's positions,
// the memory they write their results into, the processor count, and whether the output is a
// terminal. One source file implements them for each kind of system.
#pragma once

namespace velmo::tbgen {

// Processors online; at least 1.
int ProcessorCount();

// Whether standard output is a terminal (where the progress bar is drawn).
bool OutputIsTerminal();

// What each worker runs. alone: the worker runs in the generator's own process, which then
// has nobody else to show the progress.
using WorkerBody = void (*)(void* context, bool alone);

// Runs body in the given number of workers, each with an engine board of its own (the board is
// global), and calls watch(context) now and then until all of them have ended; false when one
// failed. Results go only into memory from SharedBytes.
bool RunWorkers(int workers, WorkerBody body, void (*watch)(void*), void* context);

}  // namespace velmo::tbgen
