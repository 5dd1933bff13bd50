/*
 * Lets a driver that speaks AT+CSIM work over AT+CCHO, AT+CGLA and AT+CCHC sessions.
 * quvepciot_lpa_write_modem translates each text, queues it under a sequence number and waits for
 * the page's reply thread to store the answer. pciot_lpa_convert_reply then turns that answer back
 * into CSIM form. The recorded session and g_state link one call to the next, so calls must not
 * overlap. The result is left in LpaModemReplyBuffer, not returned.
 */
#include "module_info/LpaAtTranslation.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/AtResultLine.h"
#include "app/ComThread_Process.h"
#include "core/lpa_log.h"
#include "module_info/EsimLpaLastReply.h"
#include "module_info/QueueEsimRequest.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"

extern "C" {
// Holds the answer to the latest command as zero-terminated text; each answer replaces the one
// before.
char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE] = {};
}

namespace {

constexpr const char* kOpenAnswer = "+CSIM: 6,\"019000\"\rOK";
constexpr const char* kSelectAnswer =
    "+CSIM: 240,\"6F748410A0000005591010FFFFFFFF8900000100A559734A06072A864886FC6B01600B06092A864886FC6B020202630906072A864886FC6B036"
    "50D060B2A864886FC6B05040200006618060A2B060104012A026E0103060A535433334A324D3002009F6E060077112701269F6501FFE00582030202029000\"\rOK";
constexpr const char* kCloseAnswer = "+CSIM: 4,\"9000\"\rOK";
constexpr const char* kOpenFailed = "\r\nERROR\r\n\r\n";
constexpr const char* kError = "\r\nERROR\r\n";

// Used by the thread that runs the assistant (one call at a time), except
// the bound, which tests set.
std::int32_t lpa_cgla_port = 0;
// Tells pciot_lpa_convert_reply which kind of command the next reply answers. It is set before the
// command is queued and returns to exchange after the reply or the timeout.
std::int32_t g_state = kLpaStateExchange;
std::uint32_t g_sequence = 0;
std::atomic<long long> g_boundMs{kLpaReplyBound.count()};

void Leave(const char* text) {
  // The whole buffer is cleared so that nothing of a longer earlier answer remains behind a
  // shorter one.
  std::memset(LpaModemReplyBuffer, 0, sizeof LpaModemReplyBuffer);
  std::snprintf(LpaModemReplyBuffer, sizeof LpaModemReplyBuffer, "%s", text);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The reply's lines, each without its line end.
std::vector<std::string_view> Lines(std::string_view reply) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= reply.size(); ++i) {
    if (i == reply.size() || reply[i] == '\r' || reply[i] == '\n') {
      if (i > start) lines.push_back(reply.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// The reply's verdict: its last final result line.
AtFinalResult Verdict(std::string_view reply) {
  AtFinalResult verdict = AtFinalResult::kNone;
  for (std::string_view line : Lines(reply)) {
    const AtFinalResult r = ClassifyResultLine(line);
    // A later result line replaces an earlier one; with none at all the verdict stays kNone, which
    // IsOk treats as failure.
    if (r != AtFinalResult::kNone) verdict = r;
  }
  return verdict;
}

bool IsOk(AtFinalResult r) { return r == AtFinalResult::kOk || r == AtFinalResult::kOkLower; }

// The session id of an "AT+CCHO" reply: its information line, alone or
// after "+CCHO: ", one or two digits. 0 when there is none.
std::int32_t SessionOf(std::string_view reply) {
  for (std::string_view raw : Lines(reply)) {
    std::string_view line = Trim(raw);
    // Blank lines, the echoed command and result lines are passed over; the first line left
    // decides.
    if (line.empty() || line.substr(0, 7) == "AT+CCHO" || ClassifyResultLine(line) != AtFinalResult::kNone) continue;
    if (line.substr(0, 6) == "+CCHO:") line = Trim(line.substr(6));
    // "+CCHO: 12" is cut to "12" and gives 12. Longer text or a non-digit gives 0, which the
    // callers treat as no session.
    if (line.empty() || line.size() > 2) return 0;
    std::int32_t n = 0;
    for (char c : line) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return 0;
}

}  // namespace

std::int32_t LpaAtTranslationSession() { return lpa_cgla_port; }
void LpaAtTranslationSetSession(std::int32_t session) { lpa_cgla_port = session; }
void LpaAtTranslationSetState(LpaAtTranslationState state) { g_state = state; }
void LpaAtTranslationSetReplyBound(std::chrono::milliseconds bound) { g_boundMs = bound.count(); }

void LpaAtTranslationStoreReply(const CAtRequestItem& item) {
  // The trailing value is the sequence number given when the command was queued; TakeSequence
  // matches on it.
  EsimLpaLastReply::Instance().Set(item.m_strResponse, static_cast<std::uint32_t>(item.m_nTrailingValue));
}

// Reads the reply according to g_state. The out buffer must hold LPA_MODEM_REPLY_BUFFER_SIZE
// bytes, since that is the bound used for writing.
void pciot_lpa_convert_reply(char* out, const char* reply) {
  const std::string_view text(reply);
  // An overlong reply counts as an error without being split into lines.
  const AtFinalResult verdict = text.size() > kLpaMaxReplyChars ? AtFinalResult::kError : Verdict(text);
  const auto put = [out](const char* s) { std::snprintf(out, LPA_MODEM_REPLY_BUFFER_SIZE, "%s", s); };
  if (g_state == kLpaStateOpening) {
    g_state = kLpaStateExchange;
    // An OK without a usable session id is a failed open, because later commands need the id.
    const std::int32_t session = IsOk(verdict) ? SessionOf(text) : 0;
    if (session > 0) {
      lpa_cgla_port = session;
      lpaLogMessage(LPA_LOG_DEB, "lpa_cgla_port:%d\n", session);
      put(kSelectAnswer);
    } else {
      lpaLogMessage(LPA_LOG_DEB, "open channel cmd fail:%s\n", reply);
      put(kOpenFailed);
    }
    return;
  }
  if (g_state == kLpaStateClosing) {
    g_state = kLpaStateExchange;
    if (IsOk(verdict)) {
      put(kCloseAnswer);
    } else {
      lpaLogMessage(LPA_LOG_WAR, "close channel cmd fail: the modem keeps session %d open:%s\n", lpa_cgla_port, reply);
      put(kError);
    }
    // The session is forgotten whether or not the close succeeded, so card commands are refused
    // until a new select opens one.
    lpa_cgla_port = 0;
    return;
  }
  // The last "+CGLA:" is used, so an earlier occurrence in the reply is passed over.
  const std::size_t at = text.rfind("+CGLA:");
  if (!IsOk(verdict) || at == std::string_view::npos) {
    if (at == std::string_view::npos) lpaLogMessage(LPA_LOG_DEB, "cgla response not find:%s\n", "+CGLA:");
    put(kError);
    return;
  }
  // The + 6 skips "+CGLA:" and everything after it is kept: "+CGLA: 4,\"9000\"\r\nOK" becomes
  // "+CSIM: 4,\"9000\"\r\nOK".
  std::snprintf(out, LPA_MODEM_REPLY_BUFFER_SIZE, "+CSIM:%s", reply + at + 6);
}

// Returns length even when the command failed, as the failure is reported as ERROR text in the
// buffer. 0 means null text or a length that is not positive, and the buffer is then untouched.
std::int32_t quvepciot_lpa_write_modem(const char* text, std::int32_t length) {
  if (!text || length <= 0) return 0;
  const std::string_view driverText(text, strnlen(text, static_cast<std::size_t>(length)));
  if (driverText == kLpaOpenChannelText) {
    // Answered locally. The real session is opened by the select command that follows, because
    // AT+CCHO opens and selects in one step.
    Leave(kOpenAnswer);
    std::printf("OPEN1 read_mipc_buf:%s\n", LpaModemReplyBuffer);
    lpaLogMessage(LPA_LOG_DEB, "OPEN1 read_mipc_buf:%s\n", LpaModemReplyBuffer);
    return length;
  }
  std::string command;
  if (driverText == kLpaSelectIsdrText || driverText == kLpaSelectIsdrNoLeText) {
    command = kLpaOpenSessionCommand;
    g_state = kLpaStateOpening;
  } else if (driverText == kLpaCloseChannelText) {
    if (lpa_cgla_port == 0) {
      // No session to close: answered as closed, nothing is sent.
      Leave(kCloseAnswer);
      return length;
    }
    command = "AT+CCHC=" + std::to_string(lpa_cgla_port) + "\r";
    g_state = kLpaStateClosing;
  } else {
    if (lpa_cgla_port == 0 || driverText.size() <= 8) {
      lpaLogMessage(LPA_LOG_ERR, "[LPA LIB]: [error]-no channel session recorded, command not sent\n");
      Leave(kError);
      return length;
    }
    // The first eight characters, the length of "AT+CSIM=", are replaced. With session 2,
    // AT+CSIM=10,"..." becomes AT+CGLA=2,10,"...".
    command = "AT+CGLA=" + std::to_string(lpa_cgla_port) + "," + std::string(driverText.substr(8));
    g_state = kLpaStateExchange;
  }
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]-csim2cgla csim cmd is %s \n", std::string(driverText).c_str());
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]-csim2cgla csim cmd len=%d \n", length);
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]-csim2cgla cgla cmd is %s \n", command.c_str());
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]-csim2cgla cgla cmd len=%d \n", static_cast<int>(command.size()));

  moduleInfoPCIOT_ESIM::GetInstance();
  // When the counter wraps to 0 it is raised once more, so 0 is not used as a number.
  const std::uint32_t sequence = ++g_sequence == 0 ? ++g_sequence : g_sequence;
  QueueEsimRequestNumbered(moduleInfoPCIOT_ESIM::kCmdLpa, CStringW(std::wstring(command.begin(), command.end()).c_str()),
                           static_cast<int>(sequence));
  CStringW wide;
  std::vector<std::uint32_t> dropped;
  // Blocks for at most the set bound. Answers to earlier commands that came too late are returned
  // in dropped, so they cannot pass for this one's.
  const bool got = EsimLpaLastReply::Instance().TakeSequence(sequence, std::chrono::milliseconds(g_boundMs.load()), wide, dropped);
  for (std::uint32_t late : dropped) lpaLogMessage(LPA_LOG_WAR, "[LPA LIB]: [warning]-late reply of card command #%u dropped\n", late);
  if (!got) {
    lpaLogMessage(LPA_LOG_ERR, "[LPA LIB]: [error]-no reply to card command #%u within its bound\n", sequence);
    // The reply conversion is skipped: the state goes back to data exchange.
    if (g_state == kLpaStateClosing) lpa_cgla_port = 0;
    // Otherwise the next reply would be read as the answer to an open or close that has already
    // been given up.
    g_state = kLpaStateExchange;
    Leave(kError);
    return length;
  }
  const std::string reply = WideToAnsiString(wide);
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]t_cgla_rsp:%s\n", reply.c_str());
  // A separate buffer is needed because Leave clears the shared one before it copies.
  std::vector<char> converted(LPA_MODEM_REPLY_BUFFER_SIZE, '\0');
  pciot_lpa_convert_reply(converted.data(), reply.c_str());
  lpaLogMessage(LPA_LOG_DEB, "[LPA LIB]: [info]t_csim_rsp:%s\n", converted.data());
  Leave(converted.data());
  return length;
}

extern "C" std::int32_t pciot_lpa_write(const char* text, std::int32_t length) {
  ComThread_Process::GetInstance();
  return quvepciot_lpa_write_modem(text, length);
}
