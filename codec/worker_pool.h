#pragma once
// Running independent pieces of work on the cores the process may use. Workers are meant to take
// their items from a shared counter, so that a worker the system could not start leaves its
// share to the others and nothing is lost.
#include <cstdint>
#include <functional>

// The cores this process may run on: a taskset or a container may allow fewer than the machine
// has, and more workers than that would only take turns and evict each other's caches. At least 1.
uint32_t UsableCores();

// Calls work(w) on `workers` threads at once, w = 0 .. workers - 1, the calling thread being
// worker 0, and returns when every call has returned. When the system refuses a thread, fewer
// workers run (at least the calling thread). The first exception a worker throws is rethrown
// here once all have finished. Every worker answers to the calling thread's cancel token
// (list/work_cancel.h): cancelling the job stops all of them.
void RunWorkers(uint32_t workers, const std::function<void(uint32_t)>& work);
