// The MBIM client's event sink and its list of commands in flight: what a
// completion stores, which record it reaches and when the waiter is woken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/CrMbnServicsEvents.h"
#include "app/MbnCommandList.h"
#include "com/safearray.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

SAFEARRAY* Bytes(const std::string& text) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(text.size()));
  if (!text.empty()) std::memcpy(a->pvData, text.data(), text.size());
  return a;
}

struct SinkCase {
  const char* name;
  bool query;            // a query completion (else a set completion)
  bool idKnownFirst;     // the sender stored its id before the completion came
  ULONG completionId;    // the sender's id is 7
  HRESULT status;
  std::string answer;
  bool woken;            // the command-done event is set
  bool done;             // the sender takes its record as done
  bool failed;
  std::string stored;
};

void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }

class MbnSinkTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(MbnSinkTest, CompletionReachesItsRecord) {
  const SinkCase& c = GetParam();
  MbnCommandList list;
  auto* sink = new CrMbnServicsEvents(&list);
  const std::uint64_t key = list.Add({'A', 'T', 0});
  if (c.idKnownFirst) list.SetRequestId(key, 7);
  SAFEARRAY* data = Bytes(c.answer);
  if (c.query)
    sink->OnQueryCommandComplete(nullptr, 3, data, c.status, c.completionId);
  else
    sink->OnSetCommandComplete(nullptr, 1, data, c.status, c.completionId);
  SafeArrayDestroy(data);
  if (!c.idKnownFirst) list.SetRequestId(key, 7);

  EXPECT_EQ(WaitForSingleObject(sink->CommandDoneEvent(), 0) == WAIT_OBJECT_0, c.woken);
  auto record = list.TakeDone(key);
  ASSERT_EQ(record.has_value(), c.done);
  if (record) {
    EXPECT_EQ(record->failed, c.failed);
    EXPECT_EQ(std::string(record->m_response.begin(), record->m_response.end()), c.stored);
    EXPECT_EQ(record->m_nRespSize, static_cast<int>(c.stored.size()));
    EXPECT_EQ(record->m_nReqSize, 3);
  } else {
    EXPECT_EQ(list.Size(), 1u);  // the sender still waits for its own
  }
  sink->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Completions, MbnSinkTest,
    ::testing::Values(
        // An n-byte set answer keeps n - 1 bytes: the text without its zero.
        SinkCase{"SetAnswerDropsTheLastByte", false, true, 7, S_OK, std::string("OK\r\n\0", 5), true, true, false,
                 "OK\r\n"},
        SinkCase{"QueryAnswerKeepsEveryByte", true, true, 7, S_OK, std::string("\1\0\0\0\2\0\0\0", 8), true, true,
                 false, std::string("\1\0\0\0\2\0\0\0", 8)},
        SinkCase{"EmptySetAnswer", false, true, 7, S_OK, "", true, true, false, ""},
        // An id nobody sent: no record takes it and nobody is woken.
        SinkCase{"UnknownRequestId", false, true, 9, S_OK, "x\n", false, false, false, ""},
        // The completion came before the sender knew its id.
        SinkCase{"EarlyCompletionIsKept", false, false, 7, S_OK, "early\n", true, true, false, "early"},
        SinkCase{"EarlyCompletionOfAnotherCommand", false, false, 8, S_OK, "other\n", true, false, false, ""},
        // A failed command ends the wait at once, as a failure.
        SinkCase{"FailureStatus", false, true, 7, E_FAIL, "ignored", true, true, true, ""}),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

// A completion after its sender gave up finds nothing and frees nothing.
TEST(MbnCommandList, LateCompletionAfterTheSenderGaveUpIsDropped) {
  MbnCommandList list;
  auto* sink = new CrMbnServicsEvents(&list);
  const std::uint64_t key = list.Add({0});
  list.SetRequestId(key, 4);
  list.Remove(key);
  SAFEARRAY* data = Bytes("late\n");
  sink->OnSetCommandComplete(nullptr, 1, data, S_OK, 4);
  SafeArrayDestroy(data);
  EXPECT_EQ(WaitForSingleObject(sink->CommandDoneEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_FALSE(list.TakeDone(key).has_value());
  sink->Release();
}

TEST(MbnSink, AnswersOnlyItsOwnInterface) {
  MbnCommandList list;
  auto* sink = new CrMbnServicsEvents(&list);
  void* out = nullptr;
  EXPECT_EQ(sink->QueryInterface(IID_IMbnDeviceServicesEvents, &out), S_OK);
  EXPECT_EQ(out, static_cast<IMbnDeviceServicesEvents*>(sink));
  EXPECT_EQ(sink->Release(), 1u);
  EXPECT_EQ(sink->QueryInterface(IID_IMbnRadioEvents, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(sink->Release(), 0u);
}

}  // namespace
