// A process-wide reference to a Mobile Broadband object that several
// threads read and replace: readers get their own reference, so a holder
// replaced or cleared meanwhile never frees an object still in use.
#pragma once

#include <mutex>

#include "com/com_ptr.h"

template <typename T>
class MbnComHolder {
 public:
  ComPtr<T> Get() const {
    std::lock_guard<std::mutex> lock(lock_);
    return held_;
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<bool>(held_);
  }
  // The holder rule: a different object is referenced and the previous one
  // released; the same object is left as it is.
  void Hold(T* object) {
    ComPtr<T> previous;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (held_.get() == object) return;
      previous = held_;
      held_ = ComPtr<T>(object);
    }
  }
  // Takes over a reference the caller holds (an out parameter's).
  void Adopt(T* object) {
    ComPtr<T> previous;
    {
      std::lock_guard<std::mutex> lock(lock_);
      previous = held_;
      held_ = ComPtr<T>::Adopt(object);
    }
  }
  void Release() { Adopt(nullptr); }

 private:
  mutable std::mutex lock_;
  ComPtr<T> held_;
};
