// The modem's trace blocks as the special trace parser reads them: any block
// is scanned within its length, a stored timestamp fits 32 bits and a stored
// signature is 32 hexadecimal digits, and the events are the known bits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logs/SpecialTraceParser.h"
#include "service/ServiceLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_debugLevel = 0;
  if (size > 1 << 20) return 0;
  std::string block(reinterpret_cast<const char*>(data), size);
  SpecialTraceParser parser;
  const std::int32_t events = parser.ParserRawData(block.c_str(), static_cast<std::int32_t>(block.size()));
  if (events & ~63) std::abort();
  if (parser.m_mdTimestamp != SpecialTraceParser::kNoTimestamp && parser.m_mdTimestamp > 4294967295ULL) std::abort();
  if (!parser.m_strDbSignature.empty() && parser.m_strDbSignature.size() != 32) std::abort();
  // Twice on the same object: what is taken once is not taken again.
  const std::int32_t again = parser.ParserRawData(block.c_str(), static_cast<std::int32_t>(block.size()));
  if (again & (SpecialTraceParser::kVersion | SpecialTraceParser::kDbSignature)) std::abort();
  return 0;
}
