// Where work runs: parallel row loops for the renderers, the background pools, the serial
// queues and the Qt main thread.
#pragma once

#include "dispatch/SerialQueue.h"
#include "dispatch/WorkPool.h"

#include <functional>
#include <type_traits>

namespace DispatchDetail {
void parallelRows(int count, void (*row)(void*, int), void* context);
}

// Calls body(row) once for every row in 0..count-1, spread over the cores; the calling thread
// takes rows too, and the call returns when all rows are done. Safe to call from several threads
// at once and from inside a row. Allocates nothing.
template <class Body>
void parallelRows(int count, Body&& body)
{
    using B = std::remove_reference_t<Body>;
    DispatchDetail::parallelRows(
        count, [](void* context, int row) { (*static_cast<B*>(context))(row); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

// Queues fn on the Qt main thread's event loop. Dropped when there is no application object or
// it is being destroyed.
void runOnMain(std::function<void()> fn);
