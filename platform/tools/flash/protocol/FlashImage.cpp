/*
 * Encodes and checks image headers and generates image files with a repeatable payload.
 * DecodeHeader mirrors EncodeHeader field by field, so a change of layout has to be made in both
 * and in the header size constants. WriteImageFile runs the same pattern twice, once for the CRC
 * and once for the file.
 */
#include "flash/FlashImage.h"

#include <cstdio>
#include <cstring>

#include "flash/Crc32.h"
#include "flash/FlashFrames.h"

namespace flash {

namespace {

constexpr char kFirmwareMagic[4] = {'K', 'F', 'W', 'I'};
constexpr char kCustMagic[4] = {'K', 'C', 'P', 'K'};

// Keeps at most width - 1 characters, so the last byte is a NUL even for a text that is too long;
// GetText refuses a field without one.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() && i + 1 < width ? text[i] : 0);
}

bool GetText(const std::uint8_t* p, std::size_t width, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < width; ++i) {
    if (p[i] == 0) return true;
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
    out += static_cast<char>(p[i]);
  }
  return false;  // no terminating NUL
}

// The payload pattern: a simple generator, so that images of any size are
// reproducible without storing them.
struct Pattern {
  // Only the top byte of the state is used, since the low bits of such a generator repeat after
  // short periods. Seed 1 gives 60 as its first byte.
  std::uint32_t state;
  std::uint8_t Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  }
};

}  // namespace

std::size_t HeaderSize(ImageKind kind) { return kind == ImageKind::kFirmware ? kFirmwareHeaderSize : kCustPackHeaderSize; }

std::vector<std::uint8_t> EncodeHeader(const ImageHeader& h) {
  std::vector<std::uint8_t> out;
  out.reserve(kFirmwareHeaderSize);
  if (h.kind == ImageKind::kFirmware) {
    for (char c : kFirmwareMagic) out.push_back(static_cast<std::uint8_t>(c));
    PutText(out, h.version, kFirmwareVersionChars);
  } else {
    for (char c : kCustMagic) out.push_back(static_cast<std::uint8_t>(c));
    PutU32(out, h.carrierId);
    PutText(out, h.version, kCustVersionChars);
  }
  PutU64(out, h.payloadSize);
  PutU32(out, h.crc);
  return out;
}

// The size must match exactly, which keeps all the reads below in bounds. `out` is written only on
// success. Size and CRC sit at 68 and 76 in a firmware header, at 40 and 48 in a CustPack's.
bool DecodeHeader(ImageKind kind, const std::uint8_t* p, std::size_t size, ImageHeader& out) {
  if (!p || size != HeaderSize(kind)) return false;
  ImageHeader h;
  h.kind = kind;
  std::size_t at = 4;
  if (kind == ImageKind::kFirmware) {
    if (std::memcmp(p, kFirmwareMagic, 4) != 0 || !GetText(p + at, kFirmwareVersionChars, h.version)) return false;
    at += kFirmwareVersionChars;
  } else {
    if (std::memcmp(p, kCustMagic, 4) != 0) return false;
    h.carrierId = GetU32(p + at);
    at += 4;
    if (!GetText(p + at, kCustVersionChars, h.version)) return false;
    at += kCustVersionChars;
  }
  h.payloadSize = GetU64(p + at);
  h.crc = GetU32(p + at + 8);
  // Exactly kMaxPayload still passes; an empty version text does not.
  if (h.payloadSize > kMaxPayload || h.version.empty()) return false;
  out = h;
  return true;
}

bool WriteImageFile(const std::string& path, ImageKind kind, const std::string& version, std::uint32_t carrierId,
                    std::uint64_t size, std::uint32_t seed, bool damage) {
  // The CRC first, from the same pattern, so the header can go in front.
  std::uint32_t crc = 0;
  std::vector<std::uint8_t> piece(1 << 16);
  {
    Pattern pattern{seed};
    for (std::uint64_t left = size; left > 0;) {
      const std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
      for (std::size_t i = 0; i < n; ++i) piece[i] = pattern.Next();
      crc = Crc32(crc, piece.data(), n);
      left -= n;
    }
  }
  // The flip always changes the CRC but leaves the header well formed, so DecodeHeader still
  // accepts it and only a check of the payload fails.
  ImageHeader h{kind, version, carrierId, size, damage ? crc ^ 0xA5A5A5A5u : crc};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<std::uint8_t> header = EncodeHeader(h);
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  // Must start again from the same seed, or the payload would not match the CRC already in the
  // header.
  Pattern pattern{seed};
  for (std::uint64_t left = size; ok && left > 0;) {
    const std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
    for (std::size_t i = 0; i < n; ++i) piece[i] = pattern.Next();
    ok = std::fwrite(piece.data(), 1, n, f) == n;
    left -= n;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace flash
