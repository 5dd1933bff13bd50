// The eSIM page's readers of module text, fed replies of any bytes: the
// "+CSIM:" answer, the channel of an open, the ICCIDs of a profile list
// walked as BER-TLV, the enable and disable results, the chosen ICCID, and
// the extraction rules of the identity replies. Every ICCID found has 20
// characters, a channel is 1 to 19 or none, and nothing reads past a text.
#include <string>

#include "FuzzInput.h"
#include "ReplyText.h"
#include "module_info/EsimCardText.h"
#include "module_info/EsimReplyRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t which = in.Byte();
  const std::string_view bytes = in.Take(in.remaining());
  const CStringW reply = ReplyText(bytes);

  const esim_card::CsimAnswer a = esim_card::ParseCsimReply(reply);
  if (a.valid) FUZZ_CHECK(a.sw.size() == 4);
  const int channel = esim_card::OpenedChannel(a);
  FUZZ_CHECK(channel == -1 || (channel >= 1 && channel <= 19));
  const std::string hex(which & 1 ? a.data : std::string(bytes));
  for (const std::string& iccid : esim_card::ListedIccids(hex)) FUZZ_CHECK(iccid.size() == 20);
  const int result = esim_card::SwitchResult(hex, which & 2 ? 0xBF31 : 0xBF32);
  FUZZ_CHECK(result >= -1 && result <= 255);
  const std::string chosen = esim_card::CardOrderIccid(reply);
  FUZZ_CHECK(chosen.empty() || chosen.size() == 20);

  esim_reply::RuleQ(reply);
  esim_reply::RuleL(reply);
  esim_reply::RuleC(reply);
  esim_reply::RuleD(reply);
  esim_reply::UpToLastQuote(reply);
  CStringW line = esim_reply::ValueLine(esim_reply::ReplyLines(reply));
  line.MakeUpper();
  const int type = esim_reply::RecognizeModule(line);
  FUZZ_CHECK(type >= -1 && type <= 2);
  if (type >= 0) esim_reply::ModelText(type, line);
  return 0;
}
