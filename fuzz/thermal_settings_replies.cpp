// The thermal settings page's parsers, fed module replies of any bytes under
// any of its command indices, as the result pump hands them over: every
// slot keeps a list no longer than its controls can take or than the input
// could give, and nothing outside the page's slots is touched.
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "module_info/moduleInfoThermal.h"

namespace {

constexpr std::size_t kMaxReplies = 8;
// The largest input the runs give; the page keeps its values from one input
// to the next.
constexpr std::size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  moduleInfoThermal& page = *moduleInfoThermal::GetInstance();
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 107;
    item.m_nCmdIndex = static_cast<int>(in.Byte() % 24) - 1;
    const std::string_view reply = in.Until('\0');
    item.m_strResponse = ReplyText(reply);
    page.OnATResponse(item);
    for (int slot = 5; slot <= 9; ++slot) {
      const auto list = page.SlotCopy(slot).m_arrTexts;
      FUZZ_CHECK(list.GetSize() == 0 || list.GetSize() == 16);
    }
    FUZZ_CHECK(page.SlotCopy(10).m_arrTexts.GetSize() == 0 || page.SlotCopy(10).m_arrTexts.GetSize() == 5);
    FUZZ_CHECK(static_cast<std::size_t>(page.SlotCopy(3).m_arrTexts.GetSize()) <= kMaxInput + 8);
    page.TakePayload();
  }
  return 0;
}
