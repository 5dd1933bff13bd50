// A simulated module in a fresh host root, and the Mobile Broadband managers
// of this process joined to the multithreaded apartment.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "mbn/connection_point.h"
#include "mbn/mbn_events.h"
#include "recording_sink.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace mbn_test {

// Gives tests a running simulated module and COM managers to call it through. SetUp starts the
// simulator, joins the thread to the apartment and creates the two managers; TearDown undoes this
// in reverse. Advise connects the one sink_ to event sources. OpenSession and Set send a request,
// then wait on sink_ for the completion with the same request id, so the sink has to be advised
// before either is used.
inline constexpr const wchar_t* kInterfaceId = L"{3F2B7C1E-8A4D-4B6E-9C05-71D2E8A4B390}";
inline constexpr const wchar_t* kAtTunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";

// The caller owns the array and frees it with SafeArrayDestroy. An empty vector skips the copy,
// since its data() may be null.
inline SAFEARRAY* ByteArray(const std::vector<unsigned char>& bytes) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!bytes.empty()) std::memcpy(a->pvData, bytes.data(), bytes.size());
  return a;
}

// The payload is 1024 bytes whatever the text: "AT+CGMI?\r" fills 9 and leaves 1015 zeros. Text
// past 512 bytes is cut off without an error.
inline std::vector<unsigned char> TunnelPayload(const std::string& text) {
  std::vector<unsigned char> p(1024, 0);
  std::memcpy(p.data(), text.data(), std::min<std::size_t>(text.size(), 512));
  return p;
}

inline std::string Text(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

class MbnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::SimProcess>();
    // SUCCEEDED also accepts S_FALSE, the answer for a thread that has joined already;
    // CoUninitialize balances that call too.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_MbnInterfaceManager, nullptr, CLSCTX_ALL, IID_IMbnInterfaceManager,
                               reinterpret_cast<void**>(interfaces_.Put())),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MbnDeviceServicesManager, nullptr, CLSCTX_ALL, IID_IMbnDeviceServicesManager,
                               reinterpret_cast<void**>(services_.Put())),
              S_OK);
  }
  void TearDown() override {
    // Sinks are disconnected while the managers still exist, and every COM pointer held here is
    // released before CoUninitialize.
    for (auto& [point, cookie] : advices_) point->Unadvise(cookie);
    advices_.clear();
    services_.Reset();
    interfaces_.Reset();
    CoUninitialize();
    sim_.reset();
  }

  // Advises the sink on the points of `container` for each interface id.
  void Advise(IUnknown* containerObject, std::initializer_list<const IID*> iids) {
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(containerObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.Put())),
              S_OK);
    for (const IID* iid : iids) {
      ComPtr<IConnectionPoint> point;
      ASSERT_EQ(container->FindConnectionPoint(*iid, point.Put()), S_OK);
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(static_cast<IMbnDeviceServicesEvents*>(&sink_), &cookie), S_OK);
      // The stored pointer keeps the point alive until TearDown. A test that unadvises by itself
      // takes its entry out first.
      advices_.emplace_back(point, cookie);
    }
  }

  ComPtr<IMbnDeviceService> Service(const wchar_t* id) {
    ComPtr<IMbnDeviceServicesContext> context;
    EXPECT_EQ(services_->GetDeviceServicesContext(kInterfaceId, context.Put()), S_OK);
    ComPtr<IMbnDeviceService> service;
    if (context) {
      EXPECT_EQ(context->GetDeviceService(id, service.Put()), S_OK);
    }
    // Null when either lookup failed, so callers test the pointer before using it.
    return service;
  }

  // Opens the service's session and waits for its completion.
  HRESULT OpenSession(IMbnDeviceService* service) {
    ULONG rid = 0;
    // A refused call returns here, as there is no request to wait for.
    if (HRESULT hr = service->OpenCommandSession(&rid); FAILED(hr)) return hr;
    return sink_.WaitFor("OpenCommandSession", rid).status;
  }

  Event Set(IMbnDeviceService* service, ULONG cid, const std::vector<unsigned char>& payload, ULONG* rid = nullptr) {
    SAFEARRAY* a = ByteArray(payload);
    ULONG id = 0;
    const HRESULT hr = service->SetCommand(cid, a, &id);
    // The array is freed as soon as the call returns, before the completion is awaited.
    SafeArrayDestroy(a);
    if (rid) *rid = id;
    if (FAILED(hr)) return {"call failed", hr};
    return sink_.WaitFor("SetCommand", id);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  testing_support::ScopedHostRoot root_;
  std::unique_ptr<sim::SimProcess> sim_;
  ComPtr<IMbnInterfaceManager> interfaces_;
  ComPtr<IMbnDeviceServicesManager> services_;
  RecordingSink sink_;
  std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> advices_;
};

}  // namespace mbn_test
