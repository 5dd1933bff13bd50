/*
 * Keeps the process-wide table of sessions and runs calls to their targets. The table lock covers
 * only lookups and slot changes, while each session's callLock covers a whole exchange, so a slow
 * target does not hold up other handles.
 */
#include "meta_handles.h"

#include <array>

namespace metacore {

namespace {

struct Table {
  std::mutex lock;
  std::array<std::shared_ptr<Session>, kMaxHandles + 1> sessions;  // index 0 unused
  int connected = -1;
};

Table& Handles() {
  static Table table;
  return table;
}

}  // namespace

int OpenSession() {
  Table& t = Handles();
  std::lock_guard<std::mutex> guard(t.lock);
  for (int h = 1; h <= kMaxHandles; ++h) {
    if (!t.sessions[h]) {
      t.sessions[h] = std::make_shared<Session>();
      return h;
    }
  }
  return -1;
}

std::shared_ptr<Session> FindSession(int handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> guard(t.lock);
  // With nothing connected this gives -1, which the range check turns into a null result.
  if (handle == 0) handle = t.connected;
  if (handle < 1 || handle > kMaxHandles) return nullptr;
  return t.sessions[handle];
}

void MarkConnected(int handle) {
  Table& t = Handles();
  std::lock_guard<std::mutex> guard(t.lock);
  t.connected = handle;
}

void CloseSession(int handle) {
  std::shared_ptr<Session> gone;
  {
    Table& t = Handles();
    std::lock_guard<std::mutex> guard(t.lock);
    if (handle < 1 || handle > kMaxHandles) return;
    // The slot is emptied under the table lock, but the wait for a running call comes after its
    // release, so other handles stay usable meanwhile.
    gone.swap(t.sessions[handle]);
    if (t.connected == handle) t.connected = -1;
  }
  if (gone) std::lock_guard<std::mutex> wait(gone->callLock);
}

int CallTarget(int handle, std::uint32_t ordinal, const Bytes& payload, int timeoutMs, Bytes& answer,
               long answerSize) {
  // The shared pointer keeps the session alive if the handle is closed during the call.
  const std::shared_ptr<Session> s = FindSession(handle);
  if (!s) return kInvalidHandle;
  std::lock_guard<std::mutex> guard(s->callLock);
  if (!s->link) return kNotConnected;
  Frame frame;
  if (const int r = s->link->Call(ordinal, payload, timeoutMs, frame); r != kOk) return r;
  // The callback runs with callLock held, so it must not start another call on this session or
  // close it.
  if (s->status) s->status(frame.status == 0 ? 6 : 7);
  if (frame.status != 0) return frame.status;
  if (answerSize >= 0 && frame.payload.size() != static_cast<std::size_t>(answerSize)) return kBadAnswer;
  answer = std::move(frame.payload);
  return kOk;
}

}  // namespace metacore
