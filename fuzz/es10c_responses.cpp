// The profile assistant's ES10c response parsers, fed card responses of any
// bytes through a scripted card entry: the channel opens, the ISD-R is
// selected, and every STORE DATA is answered with the input and 9000. The
// lists never report more entries than they hold, and every field length
// stays inside its field.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "core/lpa_api.h"

namespace {

std::string g_response;  // hex, data and status word

}  // namespace

extern "C" {
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

int32_t pciot_lpa_write(const char* text, int32_t length) {
  const std::string t(text, static_cast<std::size_t>(length));
  std::string hex = "9000";
  if (t == "AT+CSIM=10,\"0070000001\"\r") hex = "019000";
  else if (t.find("E291") != std::string::npos || t.find("E211") != std::string::npos) hex = g_response;
  const std::string reply = "+CSIM: " + std::to_string(hex.size()) + ",\"" + hex + "\"\rOK";
  std::memset(LpaModemReplyBuffer, 0, sizeof LpaModemReplyBuffer);
  std::strncpy(LpaModemReplyBuffer, reply.c_str(), sizeof LpaModemReplyBuffer - 1);
  return length;
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialized = [] {
    const char* tmp = std::getenv("TMPDIR");
    lpaInitialize(tmp ? tmp : "/tmp");
    lpaSetConfigParameter("logLevel", LPA_PARAMETER_TYPE_STRING, "ERR");
    return true;
  }();
  (void)initialized;
  FuzzInput in(data, size);
  const std::uint8_t which = in.Byte();
  const std::string_view body = in.Take(in.remaining());
  static const char kDigits[] = "0123456789ABCDEF";
  g_response.clear();
  for (unsigned char c : body) {
    g_response.push_back(kDigits[c >> 4]);
    g_response.push_back(kDigits[c & 15]);
  }
  g_response += "9000";

  const std::uint8_t iccid[10] = {0x98, 0x68};
  switch (which % 6) {
    case 0: {
      std::uint32_t count = 0;
      lpaGetProfilesNumber(&count);
      break;
    }
    case 1: {
      std::vector<LpaProfileInfo> entries(3);
      LpaProfileInfoList list = {0, 0, 3, entries.data()};
      lpaGetProfilesInfo(&list);
      FUZZ_CHECK(list.filled <= 3 && list.filled <= list.reported);
      for (const auto& e : entries) {
        FUZZ_CHECK(e.rawDataLength <= sizeof e.rawData && e.iccidLength <= sizeof e.iccid && e.profileNameLength <= sizeof e.profileName);
        FUZZ_CHECK(e.nicknameLength <= sizeof e.nickname && e.iconLength <= sizeof e.icon && e.serviceProviderNameLength <= 32);
      }
      break;
    }
    case 2: {
      std::vector<LpaProfileRuleInfo> rules(2);
      LpaProfileInfoList list = {0, 0, 2, rules.data()};
      lpaGetProfilesInfo_ex(&list);
      FUZZ_CHECK(list.filled <= 2);
      for (const auto& r : rules) FUZZ_CHECK(r.policyRulesLength <= 2 && r.iccidLength <= 10);
      break;
    }
    case 3: {
      LpaEid eid{};
      lpaGetEID(&eid);
      FUZZ_CHECK(eid.length <= sizeof eid.eid);
      break;
    }
    case 4:
      lpaDisableProfileByIccid(iccid, 10);
      break;
    default: {
      const std::uint8_t options[2] = {0x05, 0xE0};
      lpaMemoryReset(options, 2);
      break;
    }
  }
  lpaGetErrorCode();
  return 0;
}
