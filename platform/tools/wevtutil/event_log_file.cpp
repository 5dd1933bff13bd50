/*
 * Builds a Windows event log file filled with sample records for one channel. WriteEventLog cycles
 * through the channel's events, packs the records into 64 KB chunks and seals each chunk with its
 * record range and checksums. The file header is built after the chunks, because it needs their
 * count and the next record number, yet it is written to disk ahead of them.
 */
#include "wevtutil/event_log_file.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace wevtutil {

namespace {

constexpr std::size_t kChunk = 65536;
constexpr std::size_t kChunkHeader = 512;

// Bitwise CRC-32 with the reflected polynomial. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc32(const char* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned char>(data[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Put overwrites bytes in place, so s must already reach at + sizeof v, while Append grows the
// string. Both copy the value in the host's byte order.
template <class T>
void Put(std::string& s, std::size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof v);
}
template <class T>
void Append(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Gives each byte a zero high byte, so A becomes 41 00; this is UTF-16LE for ASCII text only.
std::string Utf16(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

struct Source {
  const char* provider;
  int eventId;
  const char* message;
};

// The list is never empty, which the modulo in WriteEventLog relies on; a channel other than
// System and Application gets the WWAN events.
std::vector<Source> SourcesOf(const std::string& channel) {
  if (channel == "System")
    return {{"Microsoft-Windows-Kernel-Power", 105, "Power source change."},
            {"Service Control Manager", 7036, "The WWAN AutoConfig service entered the running state."},
            {"Microsoft-Windows-Kernel-PnP", 219, "The driver WUDFRd failed to load for the device."},
            {"Microsoft-Windows-Time-Service", 37, "The time provider is currently receiving valid time data."}};
  if (channel == "Application")
    return {{"PalvenorService", 0, "The service started."},
            {"Windows Error Reporting", 1001, "Fault bucket, type 0."},
            {"Microsoft-Windows-Security-SPP", 16384, "Successfully scheduled Software Protection service."}};
  return {{"Microsoft-Windows-WWAN-SVC-EVENTS", 1006, "Mobile Broadband device arrived."},
          {"Microsoft-Windows-WWAN-SVC-EVENTS", 2100, "Radio state changed: on."},
          {"Microsoft-Windows-WWAN-SVC-EVENTS", 2200, "Register state changed: home."},
          {"Microsoft-Windows-WWAN-SVC-EVENTS", 2500, "Packet service attach state: attached."}};
}

}  // namespace

bool WriteEventLog(const std::filesystem::path& file, const std::string& channel, int records) {
  const std::vector<Source> sources = SourcesOf(channel);
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // File time counts 100 ns steps from 1601, hence the factor 10 and the offset to 1970. Starting
  // one minute (600000000 steps) back per record and adding a minute after each puts the last of 3
  // records one minute before now.
  std::uint64_t time = static_cast<std::uint64_t>(now) * 10 + 116444736000000000ULL -
                       static_cast<std::uint64_t>(records) * 600000000ULL;
  std::vector<std::string> chunks;
  std::string chunk;
  std::uint64_t first = 1, number = 1;
  auto closeChunk = [&] {
    if (chunk.empty()) return;
    // Taken before the resize pads the chunk with zeros, so the free space offset and the data
    // checksum stop at the last record.
    const std::size_t used = chunk.size();
    Put<std::uint64_t>(chunk, 8, first);        // first record number
    Put<std::uint64_t>(chunk, 16, number - 1);  // last record number
    Put<std::uint64_t>(chunk, 24, first);       // first record id
    Put<std::uint64_t>(chunk, 32, number - 1);
    Put<std::uint32_t>(chunk, 40, 128);  // header size
    Put<std::uint32_t>(chunk, 48, static_cast<std::uint32_t>(used));  // free space offset
    Put<std::uint32_t>(chunk, 52, Crc32(chunk.data() + kChunkHeader, used - kChunkHeader));
    chunk.resize(kChunk, '\0');
    // Has to come last, because the fields set above, the data checksum at 52 included, lie in the
    // bytes it covers. Bytes 120 to 127, where it is stored itself, are left out.
    Put<std::uint32_t>(chunk, 124, Crc32(chunk.data(), 120) ^ Crc32(chunk.data() + 128, 384));
    chunks.push_back(std::move(chunk));
    // A moved-from string has no specified content, and the loop takes an empty chunk as the sign
    // to start a new one.
    chunk.clear();
  };
  for (int i = 0; i < records; ++i) {
    const Source& s = sources[static_cast<std::size_t>(i) % sources.size()];
    const std::string data = Utf16("<Event><System><Provider Name=\"" + std::string(s.provider) + "\"/><EventID>" +
                                   std::to_string(s.eventId) + "</EventID><Channel>" + channel +
                                   "</Channel><EventRecordID>" + std::to_string(number) + "</EventRecordID></System>" +
                                   "<EventData><Data>" + s.message + "</Data></EventData></Event>");
    // Signature, size, record number, time, data, and the size once more: 28 bytes plus the data.
    const std::uint32_t size = static_cast<std::uint32_t>(4 + 4 + 8 + 8 + data.size() + 4);
    if (chunk.empty()) {
      chunk = std::string(kChunkHeader, '\0');
      std::memcpy(chunk.data(), "ElfChnk", 8);
      first = number;
    } else if (chunk.size() + size > kChunk) {
      closeChunk();
      // Repeats this record in a new chunk: the loop's ++i undoes the --i, and number hasn't
      // advanced yet, so the record keeps its number.
      --i;
      continue;
    }
    Append<std::uint32_t>(chunk, 0x00002a2a);
    Append<std::uint32_t>(chunk, size);
    Append<std::uint64_t>(chunk, number++);
    Append<std::uint64_t>(chunk, time);
    chunk += data;
    Append<std::uint32_t>(chunk, size);
    time += 600000000ULL;
  }
  closeChunk();

  std::string header(4096, '\0');
  std::memcpy(header.data(), "ElfFile", 8);
  Put<std::uint64_t>(header, 8, 0);                                         // first chunk
  // An empty log gets 0, since size() - 1 would wrap around.
  Put<std::uint64_t>(header, 16, chunks.empty() ? 0 : chunks.size() - 1);  // last chunk
  Put<std::uint64_t>(header, 24, number);                                   // next record id
  Put<std::uint32_t>(header, 32, 128);
  Put<std::uint16_t>(header, 36, 1);  // minor version
  Put<std::uint16_t>(header, 38, 3);  // major version
  Put<std::uint16_t>(header, 40, 4096);
  Put<std::uint16_t>(header, 42, static_cast<std::uint16_t>(chunks.size()));
  Put<std::uint32_t>(header, 120, 0);  // flags
  // Covers bytes 0 to 119, so it has to follow the fields set there.
  Put<std::uint32_t>(header, 124, Crc32(header.data(), 120));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << header;
  for (const auto& c : chunks) out << c;
  // Flushing first lets a late write error, such as a full disk, show in the result.
  return static_cast<bool>(out.flush());
}

}  // namespace wevtutil
