/*
 * Keeps the advised sinks and calls them with the lock released, so a sink can call Advise from
 * inside an event. FireRaw counts a pending call on each advice before it starts, and Unadvise
 * waits on idle_ until that count drops to the calls its own thread is making, which t_calling
 * records.
 */
#include "event_point.h"

#include <algorithm>
#include <set>

namespace mbn::detail {

namespace {

// The cookies whose event call runs on this thread right now.
thread_local std::multiset<std::pair<const void*, DWORD>> t_calling;

}  // namespace

HRESULT EventPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) return Give(static_cast<IConnectionPoint*>(this), object);
  return E_NOINTERFACE;
}

HRESULT EventPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

HRESULT EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  void* typed = nullptr;
  // QueryInterface runs before the lock is taken because it is the client's code. The reference it
  // returns is kept by the advice until Unadvise releases it.
  if (FAILED(sink->QueryInterface(iid_, &typed)) || !typed) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> lock(lock_);
  const DWORD c = nextCookie_++;
  advices_.push_back({c, static_cast<IUnknown*>(typed)});
  *cookie = c;
  return S_OK;
}

HRESULT EventPoint::Unadvise(DWORD cookie) {
  IUnknown* sink = nullptr;
  {
    std::unique_lock<std::mutex> lock(lock_);
    auto it = std::find_if(advices_.begin(), advices_.end(), [&](const Advice& a) { return a.cookie == cookie; });
    if (it == advices_.end()) return CONNECT_E_NOCONNECTION;
    // Calls on this thread into this advice are the caller's own: do not
    // wait for them.
    const int own = static_cast<int>(t_calling.count({this, cookie}));
    // A sink withdrawing itself from its event has calls 1 and own 1 and passes at once. If a
    // second thread is also inside that sink, calls is 2 and this waits for it.
    idle_.wait(lock, [&] {
      auto a = std::find_if(advices_.begin(), advices_.end(), [&](const Advice& x) { return x.cookie == cookie; });
      return a == advices_.end() || a->calls <= own;
    });
    // The wait gives up the lock, so the vector may have changed and the old iterator cannot be
    // used.
    it = std::find_if(advices_.begin(), advices_.end(), [&](const Advice& a) { return a.cookie == cookie; });
    if (it == advices_.end()) return CONNECT_E_NOCONNECTION;
    sink = it->sink;
    advices_.erase(it);
  }
  // Released outside the lock, since this may destroy the sink and its destructor may call back
  // into the point.
  sink->Release();
  return S_OK;
}

bool EventPoint::HasSinks() {
  std::lock_guard<std::mutex> lock(lock_);
  return !advices_.empty();
}

void EventPoint::FireRaw(const std::function<void(IUnknown*)>& call) {
  std::vector<std::pair<DWORD, IUnknown*>> targets;
  {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto& a : advices_) {
      // Counted under the same lock that copies the list, so a concurrent Unadvise cannot release
      // a sink still waiting its turn.
      ++a.calls;
      targets.emplace_back(a.cookie, a.sink);
    }
  }
  for (const auto& [cookie, sink] : targets) {
    // Skip a sink withdrawn by an earlier call of this round.
    bool present;
    {
      std::lock_guard<std::mutex> lock(lock_);
      present = std::any_of(advices_.begin(), advices_.end(), [id = cookie](const Advice& a) { return a.cookie == id; });
    }
    if (present) {
      // An event fired from within an event can enter the same sink twice, hence a multiset;
      // erasing by iterator removes just this entry.
      auto mark = t_calling.insert({this, cookie});
      call(sink);
      t_calling.erase(mark);
    }
    std::lock_guard<std::mutex> lock(lock_);
    auto it = std::find_if(advices_.begin(), advices_.end(), [id = cookie](const Advice& a) { return a.cookie == id; });
    // A sink that withdrew itself during the call has no advice left to count down.
    if (it != advices_.end()) --it->calls;
    idle_.notify_all();
  }
}

}  // namespace mbn::detail
