// The thermal monitor's parsers, fed module replies of any bytes under any
// of its command indices, as the result pump hands them over: the sensor
// list is empty or one text a line, each text a reading or empty, and the
// CA/MIMO summary is made of the input's own fields.
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "module_info/moduleInfoThermal2.h"

namespace {

constexpr int kIndices[] = {3, 5, 6, 8, 9, 10, -1, 0};
constexpr std::size_t kMaxReplies = 8;
// The largest input the runs give; the page keeps its values from one input
// to the next.
constexpr std::size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  moduleInfoThermal2& page = *moduleInfoThermal2::GetInstance();
  for (std::size_t n = 0; n < kMaxReplies && !in.empty(); ++n) {
    CAtRequestItem item;
    item.m_nPageId = 113;
    item.m_nCmdIndex = kIndices[in.Byte() % std::size(kIndices)];
    const std::string_view reply = in.Until('\0');
    item.m_strResponse = ReplyText(reply);
    page.OnATResponse(item);
    const auto sensors = page.SlotCopy(moduleInfoThermal2::kSensorSlot).m_arrTexts;
    FUZZ_CHECK(static_cast<std::size_t>(sensors.GetSize()) <= kMaxInput);
    for (const CStringW& t : sensors) FUZZ_CHECK(t.GetLength() <= 16);
    for (int i = 0; i < moduleInfoThermal2::kSensors; ++i) FUZZ_CHECK(page.SensorValue(i) >= 0.0f);
    FUZZ_CHECK(static_cast<std::size_t>(page.CaMimoText().GetLength()) <= kMaxInput + 3);
    page.TakePayload();
  }
  return 0;
}
