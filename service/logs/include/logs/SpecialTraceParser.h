// The special lines that the modem's logging side writes into its trace
// data, all marked "[@DHL2ELT]": the start and end of a modem memory dump, the
// modem's hardware and software version, its trace database's signature, its
// trace timestamp counter and the connection of the logging tool. Handed a
// block, the parser reports what it saw as event bits and keeps the version,
// signature and timestamp it extracted; a table holds one callback per event
// (nothing calls them yet).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class SpecialTraceParser {
 public:
  enum Event : std::int32_t {
    kMemoryDumpStarted = 1,
    kMemoryDumpFinished = 2,
    kVersion = 4,
    kDbSignature = 8,
    kMdTimestamp = 16,
    kEltConnect = 32,
  };
  // What an event's callback is given: the event and the parser, whose
  // stored values it may read.
  using EventCallback = void (*)(std::int32_t event, const SpecialTraceParser& parser);

  // No timestamp stored yet: one above any 32-bit counter.
  static constexpr std::uint64_t kNoTimestamp = 4294967296ULL;
  static constexpr int kShortestBlock = 26;

  SpecialTraceParser() = default;
  // Back to the starting values; the callbacks stay.
  void Reset();

  // `data` holds `length` bytes (a NUL among them hides nothing); returns the
  // events seen. Every "[" that stands before a marker is a starting point:
  // the tests look at the rest of the block from there.
  std::int32_t ParserRawData(const char* data, std::int32_t length);
  void ParserVersionTrace(std::string_view text);
  void ParserDbSignatureTrace(std::string_view text);
  void ParserMDTimestampTrace(std::string_view text);

  void SetEventCallback(std::int32_t event, EventCallback callback);
  void RemoveEventCallback(std::int32_t event);
  void RegisterMemoryDumpCallback(EventCallback callback);
  void UnregisterMemoryDumpCallback();
  void RegisterVersionCallback(EventCallback callback);
  void UnregisterVersionCallback();
  void RegisterDbSignatureCallback(EventCallback callback);
  void UnregisterDbSignatureCallback();
  void RegisterMdTimestampCallback(EventCallback callback);
  void UnregisterMdTimestampCallback();
  void RegisterEltConnectCallback(EventCallback callback);
  void UnregisterEltConnectCallback();

  // Single lines; false for a null text.
  static bool IsSpecialTrace(const char* text);
  static bool IsMemoryDumpStartedTrace(const char* text);
  static bool IsMemoryDumpFinishedTrace(const char* text);
  static bool IsVersionTrace(const char* text);
  static bool IsDbSignatureTrace(const char* text);
  static bool IsMdTimestampTrace(const char* text);
  static bool IsEltConnectTrace(const char* text);

  bool m_bVersionParsed = false;
  bool m_bDbSignatureParsed = false;
  std::string m_strHw;
  std::string m_strSw;
  std::string m_strDbSignature;
  std::uint64_t m_mdTimestamp = kNoTimestamp;
  std::map<std::int32_t, EventCallback> m_callbacks;
};
