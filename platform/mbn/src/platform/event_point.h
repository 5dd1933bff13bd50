// One connection point of the layer: the sinks advised for one event
// interface. Events are raised with Fire, which calls every sink advised at
// that moment without holding the point's lock; Unadvise waits until no call
// into the withdrawn sink is running (a sink withdrawing itself from inside
// its own event call is not waited for), so the sink can be freed at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "com_object.h"
#include "mbn/connection_point.h"

namespace mbn::detail {

class EventPoint final : public ComObject<IConnectionPoint> {
 public:
  explicit EventPoint(const IID& iid) : iid_(iid) {}

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  // `call` gets each sink as the point's interface (a pointer to T).
  template <typename T>
  void Fire(const std::function<void(T*)>& call) {
    FireRaw([&](IUnknown* sink) { call(reinterpret_cast<T*>(sink)); });
  }
  bool HasSinks();

 private:
  struct Advice {
    DWORD cookie;
    IUnknown* sink;  // the sink as the point's interface, referenced
    int calls = 0;
  };
  void FireRaw(const std::function<void(IUnknown*)>& call);

  const IID iid_;
  std::mutex lock_;
  std::condition_variable idle_;
  std::vector<Advice> advices_;
  DWORD nextCookie_ = 1;
};

}  // namespace mbn::detail
