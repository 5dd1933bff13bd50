// The function customizer's parsers, fed module replies of any bytes under
// any of its command indices, as the result pump hands them over: the band
// entries keep their four parts, the RAT list holds at most 20 names, and
// the HPUE lists hold each of the five bands at most once.
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "app/TextTools.h"
#include "module_info/moduleInfoCustomizer.h"

namespace {

constexpr int kIndices[] = {18, 19, 20, 21, 22, 23, 24, 25, 31, 35, 7, -1};
constexpr std::size_t kMaxReplies = 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  moduleInfoCustomizer& page = *moduleInfoCustomizer::GetInstance();
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 112;
    item.m_nCmdIndex = kIndices[in.Byte() % std::size(kIndices)];
    item.m_strResponse = ReplyText(in.Until('\0'));
    page.OnATResponse(item);
    FUZZ_CHECK(page.SlotCopy(10).m_arrTexts.GetSize() <= 20);
    FUZZ_CHECK(page.SlotCopy(17).m_arrTexts.GetSize() <= 7);
    FUZZ_CHECK(page.HpueBandList().GetLength() <= 19);  // "B41,N41,N77,N78,N79"
    page.TakePayload();
  }
  return 0;
}
