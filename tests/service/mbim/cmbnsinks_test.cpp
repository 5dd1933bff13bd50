// The event sink's COM identity: which interfaces it answers to, and a
// reference count that never frees it.
#include <gtest/gtest.h>

#include "service/CMbnSinks.h"

namespace {

// The sink lives on the stack, so a Release that freed it at zero would break the test.
TEST(CMbnSinks, AnswersForItsEightEventInterfacesOnly) {
  CMbnSinks sink;
  struct Case {
    const IID* iid;
    void* expected;
  };
  // Each interface is a separate base with its own address, so the casts give the exact pointer
  // expected. IUnknown shares the pointer of the radio events.
  const std::vector<Case> cases = {
      {&IID_IUnknown, static_cast<IMbnRadioEvents*>(&sink)},
      {&IID_IMbnRadioEvents, static_cast<IMbnRadioEvents*>(&sink)},
      {&IID_IMbnRegistrationEvents, static_cast<IMbnRegistrationEvents*>(&sink)},
      {&IID_IMbnSignalEvents, static_cast<IMbnSignalEvents*>(&sink)},
      {&IID_IMbnInterfaceEvents, static_cast<IMbnInterfaceEvents*>(&sink)},
      {&IID_IMbnInterfaceManagerEvents, static_cast<IMbnInterfaceManagerEvents*>(&sink)},
      {&IID_IMbnConnectionManagerEvents, static_cast<IMbnConnectionManagerEvents*>(&sink)},
      {&IID_IMbnConnectionEvents, static_cast<IMbnConnectionEvents*>(&sink)},
      {&IID_IMbnDeviceServicesEvents, static_cast<IMbnDeviceServicesEvents*>(&sink)},
  };
  for (const auto& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(sink.QueryInterface(*c.iid, &out), S_OK);
    EXPECT_EQ(out, c.expected);
  }
  // Starting from a non-null pointer proves that the refusal itself clears it.
  void* out = &sink;
  EXPECT_EQ(sink.QueryInterface(IID_IMbnInterface, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink.QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Nine references were taken above; releasing them all leaves it usable.
  for (int i = 0; i < 9; ++i) sink.Release();
  // The count is back at zero after the nine releases. One more wraps it to the largest ULONG, and
  // the AddRef below brings it to zero again.
  EXPECT_EQ(sink.Release(), static_cast<ULONG>(-1));
  EXPECT_EQ(sink.AddRef(), 0u);
  EXPECT_EQ(sink.SetInterfaceId(L"{X}"), 1);
  EXPECT_EQ(sink.OnReadData(nullptr, nullptr), S_OK);
  EXPECT_EQ(sink.ReadDataCount(), 0u);
}

}  // namespace
