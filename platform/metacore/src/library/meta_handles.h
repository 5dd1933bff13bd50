// The library's handles: each one a session that is set up locally (its
// callbacks, the prepare step) and then connected to a META target.
#pragma once

#include <memory>
#include <mutex>

#include "meta_link.h"
#include "metacore/MetaCore.h"

namespace metacore {

struct Session {
  std::mutex callLock;  // one call at a time on the session's port
  StatusCallback status = nullptr;
  SecondCallback second = nullptr;
  bool prepared = false;
  std::unique_ptr<MetaLink> link;  // set by the connect
};

// How many handles may be open at once.
inline constexpr int kMaxHandles = 16;

// A new handle (1 .. kMaxHandles), or -1 when none is free.
int OpenSession();
// The session of a handle; handle 0 names the session connected last.
std::shared_ptr<Session> FindSession(int handle);
// Marks the session as the one handle 0 names.
void MarkConnected(int handle);
// Forgets the handle; calls still running on it finish first.
void CloseSession(int handle);

// The time-out of a target call made without one of the caller's.
inline constexpr int kDefaultTimeoutMs = 3000;

// One call to the session's target with the caller's lock held. kOk with the
// answer's payload when the target answered with status 0 and a payload of
// `answerSize` bytes (any size when negative); the target's status when it
// answered with another; or the link's failure.
int CallTarget(int handle, std::uint32_t ordinal, const Bytes& payload, int timeoutMs, Bytes& answer,
               long answerSize);

}  // namespace metacore
