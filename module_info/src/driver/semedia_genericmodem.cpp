/*
 * Talks to a secure element through a modem's AT interface, turning each APDU into an AT+CSIM text
 * and the quoted hex of the reply back into bytes. New_SEMediaGenericModem fills the table through
 * which the Op functions are called; OpConnect opens the logical channel that OpTransmitApdu then
 * writes into the class byte. An exchange runs through SendApduToModemAndCheckOk and
 * GetResponseData, and its text stays in SeMediaAtResponseBuffer, where callers parse it again.
 * That buffer, the connection counter and the error callback are shared by all instances without a
 * lock, so exchanges must run one at a time.
 */
#include "driver/semedia_genericmodem.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/lpa_log.h"
#include "core/lpa_memory.h"
#include "core/lpa_utils.h"

namespace {

constexpr const char* kDefaultReader = "\\\\.\\COM44";
constexpr std::uint32_t kAtCommandSize = 600;
// Keeps the command within kAtCommandSize: 8 characters of AT+CSIM=, 3 digits, a comma, 2 quotes,
// a carriage return and 583 hex digits make 598, or 599 with the NUL.
constexpr std::uint32_t kMaxApduHex = 583;
constexpr std::uint32_t kReaderEntry = 64;

std::int32_t g_connectionCounter = 0;
LpaEventExecutionErrorCallback g_errorCallback = nullptr;
char SeMediaAtResponseBuffer[kSeMediaAtResponseSize];

TSEMediaGenericModem* Instance(TSEMedia* self) { return self ? static_cast<TSEMediaGenericModem*>(self->driver) : nullptr; }

// The event points at the local code array, so its text, 0x2, lives only until the callback
// returns; a receiver that needs it later must copy it.
void RaiseTransmitIssue() {
  if (!g_errorCallback) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%lx", 2ul);
  const LpaExecutionErrorEvent event = {4, 5, code, nullptr, "transmit issue"};
  g_errorCallback(&event);
}

// Polls LpaModemReplyBuffer for the reply: looked at once at first, then
// after each pause, 200 pauses at most.
bool GetResponseData() {
  // Starting from empty text keeps an OK left by the previous exchange from ending this wait.
  SeMediaAtResponseBuffer[0] = '\0';
  std::size_t gathered = 0;
  // 200 pauses of 50 ms give the modem at least 10 seconds before the time-out.
  for (int round = 0; round <= kSeMediaPollRounds; ++round) {
    if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kSeMediaPollMs));
    const std::size_t n = strnlen(LpaModemReplyBuffer, LPA_MODEM_REPLY_BUFFER_SIZE - 1);
    if (n == 0) continue;
    // One byte stays reserved for the NUL that the searches below need. Once the text is full,
    // further pieces are dropped but still cleared from the modem's buffer.
    const std::size_t room = kSeMediaAtResponseSize - 1 - gathered;
    const std::size_t take = n < room ? n : room;
    std::memcpy(SeMediaAtResponseBuffer + gathered, LpaModemReplyBuffer, take);
    gathered += take;
    SeMediaAtResponseBuffer[gathered] = '\0';
    // Zeroing marks the piece as consumed; otherwise the next look would append it again.
    std::memset(LpaModemReplyBuffer, 0, LPA_MODEM_REPLY_BUFFER_SIZE);
    // The search covers everything gathered so far, so a word split between two looks, O and then
    // K, is still found. OK is tested first and wins over an ERROR in the same text.
    if (std::strstr(SeMediaAtResponseBuffer, "OK")) {
      lpaLogMessage(LPA_LOG_DEB, "AT COMMAND RESPONSE OK detected");
      return true;
    }
    if (std::strstr(SeMediaAtResponseBuffer, "ERROR")) {
      lpaLogMessage(LPA_LOG_DEB, "AT COMMAND RESPONSE ERROR detected at waiting loop #%d", round);
      return false;
    }
    if (std::strstr(SeMediaAtResponseBuffer, "^SYSSTART")) {
      lpaLogMessage(LPA_LOG_DEB, "MODEM STARTUP EVENT <%s> detected at waiting loop #%d", "^SYSSTART", round);
      return false;
    }
  }
  lpaLogMessage(LPA_LOG_WAR, "_getResponseData(): Time Out elapsed, no valid data available");
  return false;
}

// The quoted response after "+CSIM:" in the gathered text, into `out`.
bool AtCommandResponseToApdu(char* out, std::uint32_t size) {
  // A reply such as +CSIM: 6,"029000" yields 029000.
  const char* prefix = std::strstr(SeMediaAtResponseBuffer, "+CSIM:");
  if (!prefix) {
    lpaLogMessage(LPA_LOG_ERR, "_atCommandResponseToApdu(): Response prefix not found!");
    return false;
  }
  const char* first = std::strchr(prefix, '"');
  if (!first) {
    lpaLogMessage(LPA_LOG_ERR, "_atCommandResponseToApdu(): First quote not found!");
    return false;
  }
  const char* second = std::strchr(first + 1, '"');
  if (!second) {
    lpaLogMessage(LPA_LOG_ERR, "_atCommandResponseToApdu(): Second quote not found!");
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(second - first - 1);
  // Equality is refused too, because the NUL needs the last place.
  if (n >= size) return false;
  std::memcpy(out, first + 1, n);
  out[n] = '\0';
  return true;
}

// Judges the status word, the last four hex digits: 029000 gives 0x9000 and passes, as do 91xx and
// 61xx.
bool CheckApduOkResponse(const char* hex) {
  const std::size_t n = std::strlen(hex);
  if (n < 4) {
    lpaLogMessage(LPA_LOG_ERR, "_checkAPDU_OkResponse(): Response to check too short!");
    return false;
  }
  std::uint8_t sw[2];
  std::uint32_t size = 2;
  const bool read = hexStr2ByteArray(hex + n - 4, 4, sw, &size);
  const unsigned word = read ? (unsigned{sw[0]} << 8 | sw[1]) : 0;
  const bool ok = read && (word == 0x9000 || sw[0] == 0x91 || sw[0] == 0x61);
  lpaLogMessage(LPA_LOG_DEB, "_checkAPDU_OkResponse(): Successful Status Word %s: %X", ok ? "found" : "NOT found", word);
  return ok;
}

// Runs one full exchange and leaves the reply in SeMediaAtResponseBuffer for the caller to parse.
// With checkSw false, a reply carrying an error status word still counts as success, and judging
// that word is left to the caller.
bool SendApduToModemAndCheckOk(const char* hex, bool checkSw) {
  const std::size_t n = std::strlen(hex);
  if (n > kMaxApduHex) {
    lpaLogMessage(LPA_LOG_ERR, "_apduToAtCommand(): AT command to build too big for AT command buffer!");
    return false;
  }
  char command[kAtCommandSize];
  const int length = std::snprintf(command, sizeof command, "AT+CSIM=%d,\"%s\"\r", static_cast<int>(n), hex);
  if (length < 0 || length >= static_cast<int>(sizeof command)) {
    lpaLogMessage(LPA_LOG_ERR, "_apduToAtCommand(): Output AT command buffer size is too small to receive full AT command!");
    return false;
  }
  // A partial write counts as a failure, since the modem would lack the closing quote and carriage
  // return.
  if (pciot_lpa_write(command, length) != length) {
    lpaLogMessage(LPA_LOG_ERR, "_sendAPDUtoModemAndCheckOK(): Problem while transmitting AT command to modem.");
    return false;
  }
  if (!GetResponseData()) {
    lpaLogMessage(LPA_LOG_ERR, "_sendAPDUtoModemAndCheckOK(): Cannot retrieve AT command response!");
    return false;
  }
  if (std::strlen(SeMediaAtResponseBuffer) < 2 || !std::strstr(SeMediaAtResponseBuffer, "OK")) {
    lpaLogMessage(LPA_LOG_ERR, "_sendAPDUtoModemAndCheckOK(): AT command response report an error!");
    return false;
  }
  // As large as the gathered text, so the quoted part always fits.
  char response[kSeMediaAtResponseSize];
  if (!AtCommandResponseToApdu(response, sizeof response)) return false;
  return !checkSw || CheckApduOkResponse(response);
}

bool OpenUiccChannel(TSEMediaGenericModem* m) {
  // MANAGE CHANNEL with P1 00 lets the card choose a free channel; the last byte asks for its
  // one-byte number.
  if (!SendApduToModemAndCheckOk("0070000001", true)) return false;
  char response[kSeMediaAtResponseSize];
  // The reply 029000 has the channel number first, so channelText becomes 02 and number becomes 2.
  // A reply of 9000 alone would read as 90 and fail the range check.
  if (!AtCommandResponseToApdu(response, sizeof response) || std::strlen(response) < 2) return false;
  m->channelText[0] = response[0];
  m->channelText[1] = response[1];
  m->channelText[2] = '\0';
  int number = 0;
  for (int i = 0; i < 2; ++i) {
    if (m->channelText[i] < '0' || m->channelText[i] > '9') {
      number = 0;
      break;
    }
    number = number * 10 + (m->channelText[i] - '0');
  }
  // Channel 0 is the card's basic channel and marks "none open" in this driver; 19 is the highest
  // logical channel of ISO 7816-4.
  if (number < 1 || number > 19) {
    lpaLogMessage(LPA_LOG_ERR, "_openUICCChannel(): Logical channel out of bounds or incorrect: %d", number);
    m->channel = 0;
    return false;
  }
  m->channel = static_cast<std::uint8_t>(number);
  lpaLogMessage(LPA_LOG_INF, "_openUICCChannel(): Logical channel %2d opened.", number);
  return true;
}

bool CloseUiccChannel(TSEMediaGenericModem* m) {
  if (m->channel == 0) {
    lpaLogMessage(LPA_LOG_ERR, "_closeUICCChannel(): No logical channel currently opened / described in TSEmedia structure!");
    return false;
  }
  char hex[16];
  // For channelText 02 this gives 0070800200, MANAGE CHANNEL with P1 80 to close that channel.
  std::snprintf(hex, sizeof hex, "007080%c%c00", m->channelText[0], m->channelText[1]);
  if (SendApduToModemAndCheckOk(hex, true)) {
    m->channel = 0;
    return true;
  }
  // A bare ERROR without a +CSIM: reply is taken as a sign that the card was reset. A reset ends
  // the channel, so the state is cleared and the close counts as done.
  if (!std::strstr(SeMediaAtResponseBuffer, "+CSIM:") && std::strstr(SeMediaAtResponseBuffer, "ERROR")) {
    lpaLogMessage(LPA_LOG_WAR,
                  "_closeUICCChannel(): ! Detected possible eUICC Reset performed by modem, consider that Logical Channel is closed.");
    m->channel = 0;
    return true;
  }
  return false;
}

// Resetting the counter lets the next OpConnect take handle 1 again.
void CloseDescriptorOrHandle(TSEMediaGenericModem* m) {
  m->handle = 0;
  g_connectionCounter = 0;
}

bool OpEstablishContext(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  if (!m) return false;
  if (m->contextEstablished) {
    lpaLogMessage(LPA_LOG_WAR, "Context already established");
    return false;
  }
  m->contextEstablished = 1;
  return true;
}

bool OpIsConnected(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  const bool connected = m && m->handle != 0 && m->channel != 0;
  lpaLogMessage(LPA_LOG_DEB, "Connection Status: %s", connected ? "Connected" : "Not Connected");
  return connected;
}

// A failed close leaves handle and channel as they were, so the driver still reports a connection
// and the call can be repeated.
bool OpDisconnect(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  if (!m) return false;
  if (!OpIsConnected(self)) {
    lpaLogMessage(LPA_LOG_WAR, "_seMediaGenericModemInternalDisconnect(): Modem is already disconnected!");
    return false;
  }
  if (!CloseUiccChannel(m)) {
    lpaLogMessage(LPA_LOG_ERR, "_seMediaGenericModemInternalDisconnect(): Error for logical channel close!");
    return false;
  }
  CloseDescriptorOrHandle(m);
  return true;
}

bool OpReleaseContext(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  if (!m) return false;
  // The result is not looked at: the context flag below is cleared whether or not the channel
  // could be closed.
  if (OpIsConnected(self)) OpDisconnect(self);
  if (!m->contextEstablished) {
    lpaLogMessage(LPA_LOG_WAR, "Context not established");
    return false;
  }
  m->contextEstablished = 0;
  return true;
}

// Differs from OpIsConnected: a handle of -1 is not valid here, and the channel plays no part.
bool OpIsValidContext(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  return m && m->handle > 0;
}

bool OpIsContextEstablished(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  return m && m->contextEstablished != 0;
}

// A null callback removes the registered one, and fails if there is none. The registration is not
// tied to an instance, so it outlasts Delete_SEMediaGenericModem.
bool OpSetCallback(TSEMedia*, LpaEventExecutionErrorCallback callback) {
  if (callback) {
    if (callback == g_errorCallback) {
      lpaLogMessage(LPA_LOG_WAR, " LpaEventExecutionErrorCallback already registered !");
      return false;
    }
    g_errorCallback = callback;
    return true;
  }
  if (!g_errorCallback) return false;
  g_errorCallback = nullptr;
  return true;
}

bool OpListReader(TSEMedia*, char* buffer, std::uint32_t size, std::int32_t* count) {
  // One entry of 64 bytes is written: a smaller buffer is refused.
  if (!buffer || !count || size < kReaderEntry) return false;
  std::memset(buffer, 0, kReaderEntry);
  std::snprintf(buffer, kReaderEntry, "%s", kDefaultReader);
  *count = 1;
  return true;
}

// The reader name is only logged; the traffic goes through pciot_lpa_write whatever the name says.
bool OpConnect(TSEMedia* self, const char* readerName) {
  TSEMediaGenericModem* m = Instance(self);
  if (!m) return false;
  m->channel = 0;
  if (readerName && readerName[0]) lpaLogMessage(LPA_LOG_INF, "ReaderName='%s'", readerName);
  else lpaLogMessage(LPA_LOG_INF, "Connecting to default reader '%s' ...", kDefaultReader);
  if (g_connectionCounter <= 0) {
    g_connectionCounter = 1;
    m->handle = 1;
  } else {
    m->handle = -1;
  }
  // The handle and counter were set before the channel was open, so a failure has to undo both.
  if (!OpenUiccChannel(m)) {
    g_connectionCounter = 0;
    m->handle = 0;
    return false;
  }
  return true;
}

// Parses the text the last exchange left behind, so it must run before another command is sent.
bool ProcessApduResponse(std::uint8_t* response, std::uint32_t* size) {
  if (std::strlen(SeMediaAtResponseBuffer) <= 1 || !std::strstr(SeMediaAtResponseBuffer, "OK")) {
    lpaLogMessage(LPA_LOG_ERR, "_processAPDUresponse(): Success status not detected in AT command response buffer!");
    return false;
  }
  char hex[kSeMediaAtResponseSize];
  if (!AtCommandResponseToApdu(hex, sizeof hex) ||
      !hexStr2ByteArray(hex, static_cast<std::uint32_t>(std::strlen(hex)), response, size)) {
    lpaLogMessage(LPA_LOG_ERR, "_processAPDUresponse(): Cannot convert APDU response to raw Hex or APDU response buffer too small!");
    return false;
  }
  return true;
}

bool OpTransmitApdu(TSEMedia* self, const std::uint8_t* apdu, std::uint32_t length, std::uint8_t* response, std::uint32_t* size) {
  TSEMediaGenericModem* m = Instance(self);
  // Four bytes are the bare APDU header; 261 is that header, a length byte, 255 data bytes and an
  // Le byte. The response needs room for at least the two status bytes.
  if (!m || !apdu || length < 4 || length > 261 || !response || !size || *size < 2) {
    lpaLogMessage(LPA_LOG_ERR, "_seMediaGenericModemTransmitApdu(): Invalid parameters!");
    return false;
  }
  char hex[2 * 261 + 2];
  byteArray2HexStr(apdu, length, hex, 2 * length + 2);
  // Merges the channel into the class byte: class 80 on channel 2 becomes 82, while channel 5 adds
  // 0x41 and gives C1. The caller should pass the class with its channel bits clear, because OR
  // cannot remove them.
  const unsigned cls = apdu[0] | (m->channel < 4 ? m->channel : m->channel + 0x3C);
  // Formatted apart because snprintf also writes a NUL, which would overwrite the third hex digit
  // if it went straight into hex.
  char first[3];
  std::snprintf(first, sizeof first, "%02X", cls & 0xFF);
  hex[0] = first[0];
  hex[1] = first[1];
  // The status word is not checked, so replies such as 61xx and 6Cxx reach the caller as data.
  if (!SendApduToModemAndCheckOk(hex, false)) {
    lpaLogMessage(LPA_LOG_ERR, "_seMediaGenericModemTransmitApdu(): Failed to exchange successfully APDU with modem!");
    RaiseTransmitIssue();
    return false;
  }
  if (!ProcessApduResponse(response, size)) {
    lpaLogMessage(LPA_LOG_ERR, "_seMediaGenericModemTransmitApdu(): Problem while extracting APDU response!");
    return false;
  }
  return true;
}

// Restarts the modem instead of closing the channel first. Once connected, both outcomes end with
// the connection state cleared, so false does not mean that the connection is still there.
bool OpDisconnectWithReset(TSEMedia* self) {
  TSEMediaGenericModem* m = Instance(self);
  if (!m || !OpIsConnected(self)) return false;
  const char* reset = "AT+CFUN=1,1\r";
  // The text is 12 characters with its carriage return; the NUL is not sent.
  if (pciot_lpa_write(reset, 12) != 12) {
    lpaLogMessage(LPA_LOG_ERR, "Windows error : 0x%lx", 0ul);
    RaiseTransmitIssue();
  } else if (GetResponseData() && std::strstr(SeMediaAtResponseBuffer, "OK")) {
    m->channel = 0;
    CloseDescriptorOrHandle(m);
    return true;
  }
  // Without a confirmed reset the channel may still be open on the card, so an ordinary close is
  // tried; its result does not change the outcome.
  CloseUiccChannel(m);
  CloseDescriptorOrHandle(m);
  return false;
}

// Reports the card as present whenever a connection exists, without asking the modem, so this
// driver never returns kSeMediaStatusRemoved.
bool OpGetStatus(TSEMedia* self, std::uint32_t* status) {
  if (!status || !OpIsConnected(self)) return false;
  lpaLogMessage(LPA_LOG_WAR, "_seMediaGenericModemGetStatus() NOTE: Card Check Status bypassed, feature not available with this modem!");
  *status = kSeMediaStatusPresent;
  return true;
}

}  // namespace

// Makes the driver state and its table as two blocks; if the second allocation fails, the first is
// released. The table's initializer must follow the field order of TSEMedia.
TSEMedia* New_SEMediaGenericModem(void) {
  auto* m = reinterpret_cast<TSEMediaGenericModem*>(LPA_ALLOC(sizeof(TSEMediaGenericModem)));
  if (!m) return nullptr;
  auto* t = reinterpret_cast<TSEMedia*>(LPA_ALLOC(sizeof(TSEMedia)));
  if (!t) {
    LPA_FREE(m);
    return nullptr;
  }
  *t = {m,           OpEstablishContext, OpReleaseContext, OpIsValidContext, OpIsContextEstablished, OpSetCallback, OpListReader,
        OpConnect,   OpIsConnected,      OpTransmitApdu,   OpDisconnect,     OpDisconnectWithReset,  OpGetStatus};
  m->base = t;
  m->handle = 0;
  m->channel = 0;
  std::memset(m->channelText, 0, sizeof m->channelText);
  m->contextEstablished = 0;
  std::memset(SeMediaAtResponseBuffer, 0, sizeof SeMediaAtResponseBuffer);
  return t;
}

// Frees the driver state before the table that points to it. No command is sent, so an open
// channel must be closed beforehand.
void Delete_SEMediaGenericModem(TSEMedia* media) {
  if (!media) return;
  if (media->driver) LPA_FREE(media->driver);
  LPA_FREE(media);
}

// Points into the shared buffer, so the next exchange changes the text under the caller.
const char* seMediaGenericModemGatheredText(void) { return SeMediaAtResponseBuffer; }
