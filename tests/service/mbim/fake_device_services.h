// A device-services context whose one service answers every command, from a
// thread of its own as the platform does, with the bytes and status the
// test sets, and keeps the last payload it was given. Installed in place of
// the connected interface's context.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "service/CMbnSinks.h"
#include "service/MbnClient.h"

namespace service_test {

// Plays the platform's device service so that a test can choose the answer and status of a
// command. FakeContext hands out one FakeDeviceService whatever id is asked for. A command keeps
// the payload, assigns a request number and returns at once; a separate thread then reports that
// number to g_CMbnSinks. The sink must therefore stay in place until Join has waited for the
// threads. Reference counts are kept but free nothing, so the test owns both objects.
class FakeDeviceService : public IMbnDeviceService {
 public:
  std::vector<BYTE> answer;
  HRESULT status = S_OK;
  std::vector<BYTE> lastPayload;

  // The threads use this object, and destroying a std::thread that is still joinable ends the
  // program, so they are joined first.
  ~FakeDeviceService() { Join(); }
  void Join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(lock_);
      // The list is taken out under the lock but joined without it: a completion that issues
      // another command enters Later, which needs the same lock, and would otherwise deadlock.
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMbnDeviceService) return E_NOINTERFACE;
    *object = static_cast<IMbnDeviceService*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  HRESULT OpenCommandSession(ULONG* requestID) override {
    *requestID = ++nextId_;
    // The number is copied because requestID points to the caller's variable, which may be gone
    // when the thread runs.
    const ULONG rid = *requestID;
    Later([this, rid] { g_CMbnSinks->OnOpenCommandSessionComplete(this, S_OK, rid); });
    open_ = true;
    return S_OK;
  }
  HRESULT CloseCommandSession(ULONG* requestID) override {
    *requestID = ++nextId_;
    const ULONG rid = *requestID;
    open_ = false;
    Later([this, rid] { g_CMbnSinks->OnCloseCommandSessionComplete(this, S_OK, rid); });
    return S_OK;
  }
  HRESULT SetCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) override {
    return Command(true, commandID, data, requestID);
  }
  HRESULT QueryCommand(ULONG commandID, SAFEARRAY* data, ULONG* requestID) override {
    return Command(false, commandID, data, requestID);
  }
  HRESULT get_IsCommandSessionOpen(BOOL* value) override {
    *value = open_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT get_DeviceServiceID(BSTR* id) override {
    *id = SysAllocString(L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}");
    return S_OK;
  }
  HRESULT get_InterfaceID(BSTR* id) override {
    *id = nullptr;
    return S_OK;
  }

 private:
  HRESULT Command(bool set, ULONG commandID, SAFEARRAY* data, ULONG* requestID) {
    // Cleared first, so a command without data leaves an empty payload and not the previous one.
    lastPayload.clear();
    if (data) {
      const auto* p = static_cast<const BYTE*>(data->pvData);
      // Expects a one-dimensional array of bytes, where the element count is also the length.
      lastPayload.assign(p, p + data->rgsabound[0].cElements);
    }
    *requestID = ++nextId_;
    const ULONG rid = *requestID;
    // Answer and status are captured by value at the call, so a test may set new ones for the next
    // command while this one is pending.
    Later([this, set, commandID, rid, bytes = answer, st = status] {
      SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
      // An empty vector may have a null data pointer, which must not reach memcpy.
      if (!bytes.empty()) std::memcpy(a->pvData, bytes.data(), bytes.size());
      if (set)
        g_CMbnSinks->OnSetCommandComplete(this, commandID, a, st, rid);
      else
        g_CMbnSinks->OnQueryCommandComplete(this, commandID, a, st, rid);
      // The array lives only for the callback, so the sink has to copy whatever it wants to keep.
      SafeArrayDestroy(a);
    });
    // Accepting the command always succeeds; a failing status reaches the client only through the
    // completion.
    return S_OK;
  }
  void Later(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(lock_);
    threads_.emplace_back(std::move(fn));
  }

  std::atomic<ULONG> refs_{0};
  // Incremented before use, so the first request gets 101.
  std::atomic<ULONG> nextId_{100};
  std::atomic<bool> open_{false};
  std::mutex lock_;
  std::vector<std::thread> threads_;
};

class FakeContext : public IMbnDeviceServicesContext {
 public:
  explicit FakeContext(FakeDeviceService& service) : service_(service) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IMbnDeviceServicesContext) return E_NOINTERFACE;
    *object = static_cast<IMbnDeviceServicesContext*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT GetDeviceService(LPCWSTR, IMbnDeviceService** service) override {
    service_.AddRef();
    *service = &service_;
    return S_OK;
  }

 private:
  // Held by reference, so the service must outlive the context.
  FakeDeviceService& service_;
  std::atomic<ULONG> refs_{0};
};

}  // namespace service_test
