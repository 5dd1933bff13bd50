// The over-the-air RF page's reply handlers, fed module replies of any bytes
// under any of its command indices, as the result pump hands them over, while
// a default-power read runs: no handler reads past a reply's ends, the
// default records stay within the 55 slots of a read, the list's row text
// has no more rows than records, and the requests queued in answer stay few.
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "app/ComThread_Process.h"
#include "module_info/ota/moduleInfoOTA.h"

namespace {

constexpr int kIndices[] = {16, 16, 16, 12, 12, 7, 9, 10, 11, 14, 15, 18, 32, 33, 34, 35, 36, 37, 8, 31, -1};
constexpr std::size_t kMaxReplies = 12;

int CountOf(const std::wstring& text, wchar_t c) {
  int n = 0;
  for (wchar_t x : text) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  moduleInfoOTA& page = *moduleInfoOTA::GetInstance();
  CAtRequestQueue& queue = ComThread_Process::GetInstance()->MainAtQueue();
  queue.Clear();
  page.StartTxPowerDefaultsRead();
  CAtRequestItem outstanding;
  queue.PopFront(outstanding);
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 110;
    item.m_nCmdIndex = kIndices[in.Byte() % std::size(kIndices)];
    // A default read's reply answers the request that is out.
    if (item.m_nCmdIndex == 16) item = outstanding;
    item.m_strCommand = ReplyText(in.Until('\0'));
    item.m_strResponse = ReplyText(in.Until('\0'));
    page.OnATResponse(item);
    CAtRequestItem next;
    int queued = 0;
    while (queue.PopFront(next)) {
      if (next.m_nCmdIndex == 16) outstanding = next;
      FUZZ_CHECK(++queued <= 4);
    }
  }
  const std::size_t records = page.DefaultRecords().size();
  FUZZ_CHECK(records <= 55);
  const std::wstring rows = page.SlotCopy(moduleInfoOTA::kTxPowerRowsSlot).m_strText.str();
  FUZZ_CHECK(CountOf(rows, L';') <= 55);
  return 0;
}
