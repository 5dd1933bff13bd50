// The reference counting shared by the layer's COM objects.
#pragma once

#include <atomic>

#include "com/com.h"

namespace mbn::detail {

template <typename... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~ComObject() = default;

  // Hands out `self` as the interface asked for, with a reference.
  template <typename T>
  HRESULT Give(T* self, void** object) {
    self->AddRef();
    *object = self;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace mbn::detail
