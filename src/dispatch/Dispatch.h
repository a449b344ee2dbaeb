// Where work runs: parallel row loops for the renderers, the background pools, the serial
// queues and the Qt main thread.
#pragma once

#include "dispatch/SerialQueue.h"
#include "dispatch/WorkPool.h"

#include <functional>
#include <type_traits>

// Whose priority the rows of parallelRows run at.
enum class RowPriority {
    // The calling thread's: the rows go to threads of its priority and the caller takes rows
    // too.
    caller,
    // The background's (WorkPool::backgroundNice): the caller, which may be of higher
    // priority, only waits.
    background,
};

// The cores this process may run on when it first asks (fewer than the machine's under taskset
// or in a container's CPU set): parallelRows keeps a thread for each.
int usableCores();

namespace DispatchDetail {
void parallelRows(int count, void (*row)(void*, int), void* context, RowPriority priority);
}

// Calls body(row) once for every row in 0..count-1, spread over the cores the process may run
// on, and returns when all rows are done. Safe to call from several threads at once and from
// inside a row. Allocates nothing.
template <class Body>
void parallelRows(int count, Body&& body, RowPriority priority = RowPriority::caller)
{
    using B = std::remove_reference_t<Body>;
    DispatchDetail::parallelRows(
        count, [](void* context, int row) { (*static_cast<B*>(context))(row); },
        const_cast<void*>(static_cast<const void*>(&body)), priority);
}

// Queues fn on the Qt main thread's event loop. Dropped when there is no application object or
// it is being destroyed.
void runOnMain(std::function<void()> fn);
