/*
 * Finds marked traces in raw text blocks and keeps the HW and SW texts, DB signature and timestamp
 * they carry. ParserRawData stops at each '[' up to the last marker, passes the rest of the block
 * to the parser concerned and returns a mask of what it saw. The parsers store a value only when
 * the whole text fits their form. Parsed values last across blocks until Reset, which leaves the
 * callbacks in place. The Is...Trace tests look for the same texts in a single C string.
 */
#include "logs/SpecialTraceParser.h"

#include <cctype>
#include <cstring>

#include "service/ServiceLog.h"

namespace {

constexpr std::string_view kMarker = "[@DHL2ELT]";
constexpr std::string_view kDumpStartedText = "[@DHL2ELT]DHL MEMORY DUMP STARTED";
constexpr std::string_view kDumpFinishedText = "[@DHL2ELT]DHL MEMORY DUMP FINISHED";
constexpr std::string_view kUsbDumpFinishedText = "[@DHL2ELT]DHL USB MEMORY DUMP FINISHED";
constexpr std::string_view kVersionMarkText = "$";
constexpr std::string_view kDbSignatureMarkText = "[@DHL2ELT][UE_info] DB Signature:";
constexpr std::string_view kTimestampMarkText = "[@DHL2ELT][UE_info] MD Timestamp:";
constexpr std::string_view kEltConnectText = "[@DHL2ELT] ELT connect!";

// The whole-text forms below are matched by hand, letter case aside, as the
// parser's expressions match them: a long block can never run a matcher
// deep into recursion, and each test is linear in the text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters: the ctype functions are undefined for negative char values, which bytes above
// 127 can give.
bool IsWordOrDot(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The text as a C string's logs print it (up to its first NUL).
std::string Printable(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Letter case counts here, unlike in StartsWithNoCase. A null text gives false.
bool Contains(const char* text, std::string_view part) {
  return text && std::string_view(text).find(part) != std::string_view::npos;
}

}  // namespace

// Clearing the two flags and the timestamp makes ParserRawData look for all three values again;
// without it the old ones would stay.
void SpecialTraceParser::Reset() {
  m_bVersionParsed = false;
  m_bDbSignatureParsed = false;
  m_strHw.clear();
  m_strSw.clear();
  m_strDbSignature.clear();
  m_mdTimestamp = kNoTimestamp;
}

// Returns event bits joined by OR, or 0 for null data, a block under kShortestBlock or one without
// a marker. It calls no callback itself; the caller learns of events from the mask.
std::int32_t SpecialTraceParser::ParserRawData(const char* data, std::int32_t length) {
  static const char* kName = "SpecialTraceParser::ParserRawData";
  if (!data || length < kShortestBlock) return 0;
  const std::string_view block(data, static_cast<std::size_t>(length));
  // Whether a text occurs from p on is whether its last occurrence starts at
  // p or later: one search per text and block.
  const auto last = [&](std::string_view part) {
    const std::size_t at = block.rfind(part);
    // An absent text gives -1, which is below every p, so its tests below fail.
    return at == std::string_view::npos ? -1L : static_cast<long>(at);
  };
  const long marker = last(kMarker), version = last(kVersionMarkText), signature = last(kDbSignatureMarkText),
             timestamp = last(kTimestampMarkText), connect = last(kEltConnectText), started = last(kDumpStartedText),
             finished = std::max(last(kDumpFinishedText), last(kUsbDumpFinishedText));
  std::int32_t result = 0;
  // No marker starts beyond the last one, so the walk ends there. Without a marker the bound is -1
  // and the loop does not run.
  for (long p = 0; p <= length - kShortestBlock && p <= marker; ++p) {
    if (block[static_cast<std::size_t>(p)] != '[') continue;
    const std::string_view rest = block.substr(static_cast<std::size_t>(p));
    // This only says that a "$" stands somewhere from p on; ParserVersionTrace checks the exact
    // form. The flag and the bit are set whatever it finds, so the version is tried once until
    // Reset. The DB signature below works the same way.
    if (!m_bVersionParsed && version >= p) {
      ParserVersionTrace(rest);
      m_bVersionParsed = true;
      result |= kVersion;
    }
    if (!m_bDbSignatureParsed && signature >= p) {
      ParserDbSignatureTrace(rest);
      m_bDbSignatureParsed = true;
      result |= kDbSignature;
    }
    // The value is its own flag: a text that is refused leaves kNoTimestamp, so parsing is tried
    // again at the next '[' or block. The bit is set either way.
    if (m_mdTimestamp == kNoTimestamp && timestamp >= p) {
      ParserMDTimestampTrace(rest);
      result |= kMdTimestamp;
    }
    if (connect >= p) {
      VyxLog("%s: Receive 'ELT connect' Trace.\n", kName);
      result |= kEltConnect;
    }
    // A dump text ends the scan at once, keeping the bits gathered so far. The start is tested
    // first, so it wins when both texts lie ahead of p.
    if (started >= p) return result | kMemoryDumpStarted;
    if (finished >= p) return result | kMemoryDumpFinished;
  }
  return result;
}

void SpecialTraceParser::ParserVersionTrace(std::string_view text) {
  static const char* kName = "SpecialTraceParser::ParserVersionTrace";
  VyxLog("%s: Version Trace: %s\n", kName, Printable(text).c_str());
  // "[@DHL2ELT]" "MT" digits "$" then [.0-9A-Za-z_]+, the whole text.
  if (!StartsWithNoCase(text, kMarker)) return;
  std::string_view rest = text.substr(kMarker.size());
  if (!StartsWithNoCase(rest, "MT")) return;
  std::size_t i = 2;
  while (i < rest.size() && IsDigit(rest[i])) ++i;
  // i still at 2 means no digit followed "MT". For "[@DHL2ELT]MT12$A.1" i stops at 4, on the "$",
  // which gives HW "MT12" and SW "A.1".
  if (i == 2 || i >= rest.size() || rest[i] != '$') return;
  const std::string_view hw = rest.substr(0, i);
  const std::string_view sw = rest.substr(i + 1);
  if (sw.empty()) return;
  // One other character, such as a line break at the end, refuses the whole text, and the stored
  // values stay as they were.
  for (char c : sw)
    if (!IsWordOrDot(c)) return;
  m_strHw = std::string(hw);
  m_strSw = std::string(sw);
  VyxLog("%s: HW: %s, SW: %s\n", kName, m_strHw.c_str(), m_strSw.c_str());
}

void SpecialTraceParser::ParserDbSignatureTrace(std::string_view text) {
  static const char* kName = "SpecialTraceParser::ParserDbSignatureTrace";
  VyxLog("%s: DB Signature Trace: %s\n", kName, Printable(text).c_str());
  // Unlike the search text kDbSignatureMarkText, this prefix ends in a space, so the signature
  // must follow after exactly one.
  constexpr std::string_view kPrefix = "[@DHL2ELT][UE_info] DB Signature: ";
  if (!StartsWithNoCase(text, kPrefix)) return;
  const std::string_view sig = text.substr(kPrefix.size());
  // Exactly 32 hex digits must make up the rest of the block; a trailing line break makes it 33
  // characters and is refused.
  if (sig.size() != 32) return;
  for (char c : sig)
    if (!IsHex(c)) return;
  m_strDbSignature = std::string(sig);
  VyxLog("%s: DB Sig: %s\n", kName, m_strDbSignature.c_str());
}

void SpecialTraceParser::ParserMDTimestampTrace(std::string_view text) {
  static const char* kName = "SpecialTraceParser::ParserMDTimestampTrace";
  constexpr std::string_view kPrefix = "[@DHL2ELT][UE_info] MD Timestamp: ";
  if (!StartsWithNoCase(text, kPrefix)) return;
  const std::string_view digits = text.substr(kPrefix.size());
  // Without this check an empty text would skip the loop and be stored as timestamp 0.
  if (digits.empty()) return;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return;
    // The limit is checked after each digit, so the 64-bit value cannot overflow however long the
    // text is. 4294967295 is accepted; 4294967296 fails at its last digit.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Above any 32-bit counter: not a timestamp; the line is tried again.
    if (value > 4294967295ULL) return;
  }
  m_mdTimestamp = value;
  VyxLog("%s: FRC: %llu!!\n", kName, static_cast<unsigned long long>(m_mdTimestamp));
}

// Each event has one callback, so setting another replaces the first.
void SpecialTraceParser::SetEventCallback(std::int32_t event, EventCallback callback) { m_callbacks[event] = callback; }
void SpecialTraceParser::RemoveEventCallback(std::int32_t event) { m_callbacks.erase(event); }

// Start and finish share one callback, and both entries are removed together below.
void SpecialTraceParser::RegisterMemoryDumpCallback(EventCallback callback) {
  SetEventCallback(kMemoryDumpStarted, callback);
  SetEventCallback(kMemoryDumpFinished, callback);
}
void SpecialTraceParser::UnregisterMemoryDumpCallback() {
  RemoveEventCallback(kMemoryDumpStarted);
  RemoveEventCallback(kMemoryDumpFinished);
}
void SpecialTraceParser::RegisterVersionCallback(EventCallback callback) { SetEventCallback(kVersion, callback); }
void SpecialTraceParser::UnregisterVersionCallback() { RemoveEventCallback(kVersion); }
void SpecialTraceParser::RegisterDbSignatureCallback(EventCallback callback) {
  SetEventCallback(kDbSignature, callback);
}
void SpecialTraceParser::UnregisterDbSignatureCallback() { RemoveEventCallback(kDbSignature); }
void SpecialTraceParser::RegisterMdTimestampCallback(EventCallback callback) {
  SetEventCallback(kMdTimestamp, callback);
}
void SpecialTraceParser::UnregisterMdTimestampCallback() { RemoveEventCallback(kMdTimestamp); }
void SpecialTraceParser::RegisterEltConnectCallback(EventCallback callback) { SetEventCallback(kEltConnect, callback); }
void SpecialTraceParser::UnregisterEltConnectCallback() { RemoveEventCallback(kEltConnect); }

// The text must begin with '[', but the marker itself may come later.
bool SpecialTraceParser::IsSpecialTrace(const char* text) { return text && text[0] == '[' && Contains(text, kMarker); }
bool SpecialTraceParser::IsMemoryDumpStartedTrace(const char* text) { return Contains(text, kDumpStartedText); }
// Either wording of the finish counts, as in ParserRawData.
bool SpecialTraceParser::IsMemoryDumpFinishedTrace(const char* text) {
  return Contains(text, kDumpFinishedText) || Contains(text, kUsbDumpFinishedText);
}
// Any "$" is enough here; the strict form is checked only in ParserVersionTrace.
bool SpecialTraceParser::IsVersionTrace(const char* text) { return Contains(text, kVersionMarkText); }
bool SpecialTraceParser::IsDbSignatureTrace(const char* text) { return Contains(text, kDbSignatureMarkText); }
bool SpecialTraceParser::IsMdTimestampTrace(const char* text) { return Contains(text, kTimestampMarkText); }
bool SpecialTraceParser::IsEltConnectTrace(const char* text) { return Contains(text, kEltConnectText); }
