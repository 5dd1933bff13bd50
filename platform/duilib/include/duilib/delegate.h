// Delegates and event sources: a control's event source runs its delegates
// with every event before the control's own handling; a delegate that
// returns false stops the event there.
#pragma once

#include <memory>
#include <vector>

#include "win32/types.h"

namespace DuiLib {

class CDelegateBase {
 public:
  explicit CDelegateBase(void* object) : m_pObject(object) {}
  virtual ~CDelegateBase() = default;
  bool operator()(void* param) { return Invoke(param); }
  void* GetObject() const { return m_pObject; }
  // Gives a new heap object that the caller must delete. A delegate known only by its base
  // reference can be duplicated this way without losing its derived part.
  virtual CDelegateBase* Copy() const = 0;
  // Compares targets rather than addresses, so a freshly made delegate equals an earlier one bound
  // to the same function.
  virtual bool Equals(const CDelegateBase& other) const = 0;

 protected:
  virtual bool Invoke(void* param) = 0;

 private:
  void* m_pObject;
};

class CDelegateStatic : public CDelegateBase {
 public:
  using Fn = bool (*)(void*);
  explicit CDelegateStatic(Fn fn) : CDelegateBase(nullptr), m_pFn(fn) {}
  CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
  bool Equals(const CDelegateBase& other) const override {
    auto* o = dynamic_cast<const CDelegateStatic*>(&other);
    return o && o->m_pFn == m_pFn;
  }

 protected:
  // A null function counts as having let the event continue.
  bool Invoke(void* param) override { return m_pFn ? m_pFn(param) : true; }

 private:
  Fn m_pFn;
};

// O is the type of the bound object and T the class its method pointer names; they differ when a
// handler is inherited.
template <class O, class T>
class CDelegate : public CDelegateBase {
 public:
  using Fn = bool (T::*)(void*);
  CDelegate(O* object, Fn fn) : CDelegateBase(object), m_pObj(object), m_pFn(fn) {}
  CDelegateBase* Copy() const override { return new CDelegate(*this); }
  bool Equals(const CDelegateBase& other) const override {
    // The cast also demands the same O and T: one base method bound through a derived pointer and
    // through a base pointer compares unequal.
    auto* o = dynamic_cast<const CDelegate*>(&other);
    return o && o->m_pObj == m_pObj && o->m_pFn == m_pFn;
  }

 protected:
  // The object is neither owned nor checked, so it must outlive every call.
  bool Invoke(void* param) override { return (static_cast<T*>(m_pObj)->*m_pFn)(param); }

 private:
  O* m_pObj;
  Fn m_pFn;
};

template <class O, class T>
CDelegate<O, T> MakeDelegate(O* object, bool (T::*fn)(void*)) {
  return CDelegate<O, T>(object, fn);
}

inline CDelegateStatic MakeDelegate(bool (*fn)(void*)) { return CDelegateStatic(fn); }

class CEventSource {
 public:
  using FnType = bool (*)(void*);
  CEventSource() = default;
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;

  operator bool() const { return !m_delegates.empty(); }
  void operator+=(const CDelegateBase& d);
  void operator+=(FnType fn) { *this += CDelegateStatic(fn); }
  void operator-=(const CDelegateBase& d);
  void operator-=(FnType fn) { *this -= CDelegateStatic(fn); }
  // Runs the delegates in order; false as soon as one returns false.
  bool operator()(void* param);
  void Clear() { m_delegates.clear(); }

 private:
  // Shared ownership covers the delegates only; it does not keep their bound objects alive.
  std::vector<std::shared_ptr<CDelegateBase>> m_delegates;
};

}  // namespace DuiLib
