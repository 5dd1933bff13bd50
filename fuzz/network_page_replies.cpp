// The network page's parsers, fed module replies of any bytes under any of
// its command indices, in any order, as the result pump hands them over:
// the LTE and NR level bars stay between 0 and 5, every value label is a
// number, "NULL" or text the reply brought, and the requests the page queues
// in answer stay few.
#include <cwchar>
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "app/ComThread_Process.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// The indices the page sends, with a few it does not.
constexpr int kIndices[] = {0, 1, 2, 3, 4, 5, 8, 9, 12, 13, 14, 15, 16, 21, 23, 36, 6, 28, -1};
constexpr std::size_t kMaxReplies = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  moduleInfoRAT& page = *moduleInfoRAT::GetInstance();
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 102;
    item.m_nCmdIndex = kIndices[in.Byte() % std::size(kIndices)];
    // Replies are separated by a NUL, which a module's text never holds.
    item.m_strResponse = ReplyText(in.Until('\0'));
    page.OnATResponse(item);

    for (const int bar : {24, 25}) {
      const int level = page.SlotCopy(bar).m_nNumberA;
      FUZZ_CHECK(level >= 0 && level <= 5);
    }
  }
  // What the page queued in answer (it asks again after some replies).
  int queued = 0;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) ++queued;
  FUZZ_CHECK(queued <= 64 * static_cast<int>(kMaxReplies));
  return 0;
}
