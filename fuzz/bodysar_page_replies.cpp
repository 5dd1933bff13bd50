// The body SAR page's reply handler and its read-table parser, fed module
// replies of any bytes under any of the page's command indices: the status
// slots stay within their ranges, the read table's text splits back into
// rows of its own width, and the requests queued in answer stay few.
#include <string>

#include "FuzzInput.h"
#include "app/ComThread_Process.h"
#include "module_info/bodysar/ReadTableLine.h"
#include "module_info/moduleInfoBodySAR.h"

namespace {

constexpr int kIndices[] = {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 14, 20, 21, -1, 0, 3};
constexpr std::size_t kMaxReplies = 8;

CStringW Widen(std::string_view bytes) {
  std::wstring out;
  for (const char c : bytes) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return CStringW(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    moduleInfoBodySAR::GetInstance()->Init(nullptr);
    return true;
  }();
  (void)initialised;
  FuzzInput in(data, size);
  moduleInfoBodySAR& page = *moduleInfoBodySAR::GetInstance();
  const bool ext = in.Byte() & 1;
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 105;
    item.m_nCmdIndex = kIndices[in.Byte() % std::size(kIndices)];
    item.m_strCommand = Widen(in.Until('\0'));
    item.m_strResponse = Widen(in.Until('\0'));
    page.OnATResponse(item);

    PageDataSlots22 slots;
    page.CopySlots(slots);
    for (const int s : {1, 2, 4}) FUZZ_CHECK(slots.slots[s].m_nNumberB >= -1 && slots.slots[s].m_nNumberB <= 2);
    for (const int s : {5, 7}) FUZZ_CHECK(slots.slots[s].m_nNumberB >= -1 && slots.slots[s].m_nNumberB <= 143);

    // The same reply's lines as a table read would show them.
    std::vector<CStringW> lines;
    CStringW text = item.m_strResponse;
    int start = 0;
    for (int i = 0; i <= text.GetLength(); ++i)
      if (i == text.GetLength() || text[i] == L'\r' || text[i] == L'\n') {
        if (i > start) lines.push_back(text.Mid(start, i - start));
        start = i + 1;
      }
    const CStringW shown = ReadTableText(lines, ext);
    for (const QV_EditListExRow& row : ReadTableRows(shown, ext)) FUZZ_CHECK(!row.texts[0].IsEmpty());
  }
  int queued = 0;
  CAtRequestItem item;
  while (ComThread_Process::GetInstance()->MainAtQueue().PopFront(item)) ++queued;
  FUZZ_CHECK(queued <= 8 * static_cast<int>(kMaxReplies));
  return 0;
}
