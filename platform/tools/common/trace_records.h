// ETL-like trace files, as the trace tools' stand-ins write them: a header
// that names the session and its providers, then time-stamped event records,
// each with its provider's GUID and a payload that varies in length and
// content. Little-endian throughout.
//   header: "KT590ETL" u32 version, u16 name length + session name,
//           u16 provider count, per provider: 16-byte GUID, u64 keywords,
//           u8 level, u16 name length + name
//   record: u16 size (whole record), u16 kind 1, u64 time (100 ns units
//           since 1601), 16-byte provider GUID, u32 sequence, payload
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

using Guid = std::array<std::uint8_t, 16>;

struct TraceProvider {
  Guid guid{};
  std::string name;  // as written: a name, or the GUID's text
  std::uint64_t keywords = 0;
  int level = 0;
};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional); false if not one.
bool ParseGuid(const std::string& text, Guid& out);
std::string GuidText(const Guid& guid);  // upper case, in braces
// A stable GUID for a provider known by name: the same name (any letter
// case) always gives the same GUID.
Guid GuidFromName(const std::string& name);

std::string TraceHeader(const std::string& session, const std::vector<TraceProvider>& providers);

class TraceRecordMaker {
 public:
  explicit TraceRecordMaker(std::uint64_t seed) : state_(seed | 1) {}
  // The next record, from one of the providers (a placeholder one if none).
  std::string Next(const std::vector<TraceProvider>& providers);

 private:
  std::uint64_t Random();
  std::uint64_t state_;
  std::uint32_t sequence_ = 0;
};

// Writes a whole trace file of about `bytes` (at least the header and one
// record); false when it cannot be written.
bool WriteTraceFile(const std::filesystem::path& file, const std::string& session,
                    const std::vector<TraceProvider>& providers, std::uint64_t bytes);

}  // namespace tools
