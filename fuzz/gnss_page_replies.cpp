// The GNSS pages' side of the GNSS port: its gathered text of any bytes is
// taken apart into replies and NMEA data, the replies go to the
// information and configuration pages under any of their command indices,
// and the NMEA data, parsed, becomes the information page's live items:
// nine detail items, and exactly one view and one signal item per satellite
// in view.
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "app/GnssReplySplit.h"
#include "gnss/CGNSSConfig.h"
#include "gnss/GNSSInfor.h"
#include "gnss/NmeaSentenceParser.h"

namespace {

constexpr int kInfoIndices[] = {GNSSInfor::kCmdPowerSet, GNSSInfor::kCmdPowerQuery, GNSSInfor::kCmdSystems, -1};
constexpr int kConfigIndices[] = {CGNSSConfig::kCmdSetServer,      CGNSSConfig::kCmdSetVersion,
                                  CGNSSConfig::kCmdSetSecurity,    CGNSSConfig::kCmdUploadCert,
                                  CGNSSConfig::kCmdDeleteCert,     CGNSSConfig::kCmdListCerts,
                                  CGNSSConfig::kCmdSetMode,        CGNSSConfig::kCmdQuerySecurity,
                                  CGNSSConfig::kCmdQueryVersion,   CGNSSConfig::kCmdQueryMode,
                                  CGNSSConfig::kCmdQueryServer,    99};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t infoIndex = in.Byte();
  const std::uint8_t configIndex = in.Byte();
  const std::string text(in.Rest());

  CAtRequestItem item;
  SplitGnssReply(text, item);
  // Each line of the text lands in one of the two at most, with its line
  // end (a byte that is no UTF-8 may widen to three).
  FUZZ_CHECK(static_cast<std::size_t>(item.m_strResponse.GetLength()) <= 2 * text.size() + 2);
  FUZZ_CHECK(static_cast<std::size_t>(item.m_strText1.GetLength()) <= 3 * text.size() + 1);

  item.m_nCmdIndex = kInfoIndices[infoIndex % std::size(kInfoIndices)];
  GNSSInfor::GetInstance()->OnATResponse(item);
  GNSSInforPayload payload;
  GNSSInfor::GetInstance()->GetATResponseStruct(&payload);
  item.m_nCmdIndex = kConfigIndices[configIndex % std::size(kConfigIndices)];
  CGNSSConfig::GetInstance()->OnATResponse(item);

  auto parser = std::make_unique<NmeaSentenceParser>();
  parser->Reset();
  for (const char c : item.m_strText1.str()) parser->FeedByte(static_cast<std::uint8_t>(c));
  CStringArray details, view, signal;
  GNSSInfor::BuildDetailItems(parser->fix, details);
  FUZZ_CHECK(details.GetSize() == 9);
  GNSSInfor::BuildSatelliteItems(parser->fix, view, signal);
  int inView = 0;
  for (const NmeaSatelliteEntry& e : parser->fix.satellites) inView += e.inView == 1;
  FUZZ_CHECK(view.GetSize() == inView && signal.GetSize() == inView);
  return 0;
}
