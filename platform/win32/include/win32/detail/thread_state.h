// Per-thread state of the layer: the thread's kernel object and its message
// queue. Threads created by CreateThread have both from the start; any other
// thread gets them on first use.
#pragma once

#include <memory>

#include "win32/detail/kernel_object.h"

namespace win32::detail {

class MessageQueue;

// The calling thread's kernel object (made on first use for foreign threads).
std::shared_ptr<KernelObject> CurrentThreadObject();
// Whether a thread object has ended. Call with KernelLock held.
bool ThreadObjectFinishedLocked(const KernelObject& thread);

// The calling thread's queue, made on first use.
std::shared_ptr<MessageQueue> CurrentQueue();
// The queue of a live thread, or null.
std::shared_ptr<MessageQueue> QueueOf(DWORD threadId);

}  // namespace win32::detail
