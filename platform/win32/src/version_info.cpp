/*
 * Finds the version block inside an ELF or PE file, copies it into a caller's buffer and looks up
 * values in it by path. The size call and the copy call each read the file anew and extract the
 * block through VersionBlockOf. The filled buffer holds a 4-byte size, the raw UTF-16 block and
 * spare room. VerQueryValueW walks the block and writes widened texts into that room, so the
 * buffer must be writable and must outlive the pointers it returns.
 */
#include "win32/version.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "library_search.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

// The largest file looked into, and the largest block (its length is a WORD).
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxBlock = 0xFFFF;

// Reads little-endian: bytes 34 12 give 0x1234. The unsigned casts stop bytes from 0x80 up from
// sign-extending. There is no bounds check here, so callers test the range with Fits first.
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }
std::uint64_t U64(std::string_view b, std::size_t at) { return U32(b, at) | std::uint64_t{U32(b, at + 4)} << 32; }
// Subtracts instead of adding, so a huge offset from the file cannot wrap around. With 100 bytes,
// at 90 and size 20 fail because only 10 remain.
bool Fits(std::string_view b, std::uint64_t at, std::uint64_t size) { return at <= b.size() && size <= b.size() - at; }

// The ".rsrc_version" section of a 64-bit little-endian ELF file.
std::string FromElf(std::string_view f) {
  // The literal is split because "\x7fE" would be read as one longer hex escape. Bytes 4 and 5
  // select the 64-bit class and little-endian order.
  if (!Fits(f, 0, 64) || f.substr(0, 4) != "\x7f" "ELF" || f[4] != 2 || f[5] != 1) return {};
  const std::uint64_t shoff = U64(f, 0x28);
  const std::uint16_t shentsize = U16(f, 0x3A), shnum = U16(f, 0x3C), shstrndx = U16(f, 0x3E);
  // Once this passes, the fields of each section header can be read unchecked. The index test also
  // refuses a file with no sections.
  if (shentsize < 64 || shstrndx >= shnum || !Fits(f, shoff, std::uint64_t{shentsize} * shnum)) return {};
  auto header = [&](std::size_t i) { return shoff + i * shentsize; };
  const std::uint64_t strOff = U64(f, header(shstrndx) + 0x18), strSize = U64(f, header(shstrndx) + 0x20);
  if (!Fits(f, strOff, strSize)) return {};
  const std::string_view names = f.substr(strOff, strSize);
  for (std::size_t i = 0; i < shnum; ++i) {
    const std::uint32_t nameAt = U32(f, header(i));
    if (nameAt >= names.size()) continue;
    const std::string_view name = names.substr(nameAt, names.find('\0', nameAt) - nameAt);
    if (name != ".rsrc_version") continue;
    const std::uint64_t off = U64(f, header(i) + 0x18), size = U64(f, header(i) + 0x20);
    if (!Fits(f, off, size)) return {};
    return std::string(f.substr(off, std::min<std::uint64_t>(size, kMaxBlock)));
  }
  return {};
}

// The first RT_VERSION resource of a PE file.
std::string FromPe(std::string_view f) {
  if (!Fits(f, 0, 0x40) || f.substr(0, 2) != "MZ") return {};
  const std::uint32_t pe = U32(f, 0x3C);
  // The length is given because the signature itself contains NULs.
  if (!Fits(f, pe, 24) || f.substr(pe, 4) != std::string_view("PE\0\0", 4)) return {};
  const std::uint16_t sections = U16(f, pe + 6), optSize = U16(f, pe + 20);
  const std::uint64_t opt = pe + 24;
  if (!Fits(f, opt, optSize) || optSize < 2) return {};
  const std::uint16_t magic = U16(f, opt);
  const std::uint64_t dirs = opt + (magic == 0x20B ? 112 : 96);  // data directories
  if (dirs + 24 > opt + optSize) return {};
  // Directories take 8 bytes each and the resource one is the third, so it starts at 16 and the
  // test above asks for 24.
  const std::uint32_t rsrcRva = U32(f, dirs + 16);
  const std::uint64_t table = opt + optSize;
  if (!Fits(f, table, std::uint64_t{sections} * 40)) return {};
  // A virtual address as a file offset.
  auto offsetOf = [&](std::uint32_t rva, std::uint64_t* out) {
    for (std::size_t i = 0; i < sections; ++i) {
      const std::uint64_t s = table + i * 40;
      const std::uint32_t va = U32(f, s + 12), rawSize = U32(f, s + 16), raw = U32(f, s + 20);
      // With va 0x3000 and raw 0x1200, address 0x3050 becomes offset 0x1250. Addresses past the
      // section's file data are not mapped. The result may still lie outside the file, so it needs
      // a Fits check before use.
      if (rva >= va && rva - va < rawSize) {
        *out = std::uint64_t{raw} + (rva - va);
        return true;
      }
    }
    return false;
  };
  std::uint64_t root = 0;
  if (!rsrcRva || !offsetOf(rsrcRva, &root)) return {};
  // One level of the directory: the entry with `id` (or the first when id
  // is 0); its offset relative to the resource root.
  auto entry = [&](std::uint64_t dir, std::uint32_t id, std::uint32_t* target) {
    if (!Fits(f, dir, 16)) return false;
    // Named entries and numbered entries are counted separately but stored in one array.
    const std::uint32_t count = std::uint32_t{U16(f, dir + 12)} + U16(f, dir + 14);
    for (std::uint32_t i = 0; i < count && i < 4096; ++i) {
      const std::uint64_t e = dir + 16 + std::uint64_t{i} * 8;
      if (!Fits(f, e, 8)) return false;
      if (id != 0 && U32(f, e) != id) continue;
      *target = U32(f, e + 4);
      return true;
    }
    return false;
  };
  std::uint32_t t = 0;
  // Three levels lead to the data: type 16 (RT_VERSION), then the first name, then the first
  // language. The high bit marks a subdirectory, so it must be set on the first two and clear on
  // the last.
  if (!entry(root, 16, &t) || !(t & 0x80000000u)) return {};
  if (!entry(root + (t & 0x7FFFFFFFu), 0, &t) || !(t & 0x80000000u)) return {};
  if (!entry(root + (t & 0x7FFFFFFFu), 0, &t) || (t & 0x80000000u)) return {};
  const std::uint64_t data = root + t;
  if (!Fits(f, data, 8)) return {};
  std::uint64_t at = 0;
  const std::uint32_t size = U32(f, data + 4);
  // The data entry holds a virtual address, unlike the directory offsets, which are relative to
  // the resource root.
  if (!offsetOf(U32(f, data), &at) || !Fits(f, at, size)) return {};
  return std::string(f.substr(at, std::min<std::uint32_t>(size, kMaxBlock)));
}

bool ReadFile(const std::string& name, std::string* bytes) {
  const std::filesystem::path path = win32::detail::LocateLibrary(name);
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  if (bytes->size() > kMaxFileBytes) bytes->resize(kMaxFileBytes);
  return true;
}

// The block as GetFileVersionInfoW lays it out: its size, the raw UTF-16
// block, then room for the texts VerQueryValueW widens.
std::size_t BufferSize(std::size_t raw) { return 4 + 3 * raw + 12; }

// Compares a NUL-ended UTF-16 key with `key`, ignoring case for ASCII letters only. It succeeds
// when both end together and the terminator lies before `end`, so "File" does not match
// "FileVersion".
bool KeyEquals(std::string_view raw, std::size_t at, std::size_t end, std::wstring_view key, std::size_t* after) {
  std::size_t i = 0;
  for (; at + 1 < end; at += 2, ++i) {
    const std::uint16_t c = U16(raw, at);
    if (c == 0) break;
    if (i >= key.size()) return false;
    auto lower = [](std::uint32_t x) { return x >= 'A' && x <= 'Z' ? x + 32 : x; };
    if (lower(c) != lower(static_cast<std::uint32_t>(key[i]))) return false;
  }
  *after = at + 2;
  return at + 1 < end && i == key.size();
}

// Rounds up to a multiple of four: 13 gives 16, and 16 stays 16.
std::size_t Align4(std::size_t x) { return (x + 3) & ~std::size_t{3}; }

}  // namespace

std::string win32::VersionBlockOf(const std::string& bytes) {
  std::string block = FromElf(bytes);
  if (block.empty()) block = FromPe(bytes);
  // Six bytes are the three WORDs that open a node: its length, its value's length and its type.
  if (block.size() < 6) return {};
  // The block's own length bounds it.
  const std::size_t length = U16(block, 0);
  if (length < 6 || length > block.size()) return {};
  block.resize(length);
  return block;
}

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  std::string bytes;
  if (!fileName || !ReadFile(win32::WideToUtf8(fileName), &bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::string block = win32::VersionBlockOf(bytes);
  if (block.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  // A block of 100 bytes asks for 4 + 300 + 12 = 316.
  return static_cast<DWORD>(BufferSize(block.size()));
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
  std::string bytes;
  if (!fileName || !data || !ReadFile(win32::WideToUtf8(fileName), &bytes)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string block = win32::VersionBlockOf(bytes);
  if (block.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // The minimum is 34 bytes, enough for a bare 6-byte node header. The division below is
  // BufferSize reversed: 316 gives back 100.
  if (size < BufferSize(6)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // A shorter buffer takes the front of the block, cut to itself.
  const std::size_t raw = std::min(block.size(), static_cast<std::size_t>((size - 16) / 3));
  block.resize(raw);
  // The root's length word is rewritten to the copied size; otherwise VerQueryValueW would refuse
  // a root reaching past the block.
  block[0] = static_cast<char>(raw & 0xFF);
  block[1] = static_cast<char>(raw >> 8);
  auto* out = static_cast<unsigned char*>(data);
  const std::uint32_t r = static_cast<std::uint32_t>(raw);
  std::memcpy(out, &r, 4);
  std::memcpy(out + 4, block.data(), raw);
  return TRUE;
}

// Each turn of the loop checks one node, then descends to the child named by the next part of the
// path. An empty path or "\" gives the root's value. Malformed nodes and unknown keys return FALSE
// with the outputs untouched.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer) return FALSE;
  auto* base = static_cast<unsigned char*>(const_cast<void*>(block));
  std::uint32_t rawSize = 0;
  std::memcpy(&rawSize, base, 4);
  if (rawSize > kMaxBlock) return FALSE;
  const std::string_view raw(reinterpret_cast<const char*>(base + 4), rawSize);
  // Walk from the root, one key of the path at a time.
  std::size_t node = 0, nodeEnd = rawSize;
  std::wstring_view rest(subBlock);
  while (!rest.empty() && rest.front() == L'\\') rest.remove_prefix(1);
  std::size_t valueAt = 0, valueBytes = 0;
  bool text = false;
  for (;;) {
    if (!Fits(raw, node, 6)) return FALSE;
    const std::size_t len = U16(raw, node), vlen = U16(raw, node + 2), type = U16(raw, node + 4);
    if (len < 6 || node + len > nodeEnd) return FALSE;
    std::size_t at = node + 6;
    while (at + 1 < node + len && U16(raw, at) != 0) at += 2;
    if (at + 1 >= node + len) return FALSE;
    valueAt = Align4(at + 2);
    // Text nodes count their value in UTF-16 units, others in bytes.
    valueBytes = type == 1 ? vlen * 2 : vlen;
    text = type == 1;
    if (valueAt > node + len) return FALSE;
    // A value that claims more than its node holds is cut at the node's end.
    if (valueBytes > node + len - valueAt) valueBytes = node + len - valueAt;
    if (rest.empty()) break;
    const std::size_t cut = rest.find(L'\\');
    const std::wstring_view key = rest.substr(0, cut);
    rest = cut == std::wstring_view::npos ? std::wstring_view() : rest.substr(cut + 1);
    std::size_t child = Align4(valueAt + (type == 1 ? vlen * 2 : vlen));
    const std::size_t end = node + len;
    bool found = false;
    while (child + 6 <= end) {
      const std::size_t clen = U16(raw, child);
      // Refusing lengths under 6 also guarantees that the search moves forward.
      if (clen < 6 || child + clen > end) return FALSE;
      std::size_t after = 0;
      if (KeyEquals(raw, child + 6, child + clen, key, &after)) {
        found = true;
        break;
      }
      child = Align4(child + clen);
    }
    if (!found) return FALSE;
    node = child;
    nodeEnd = end;
  }
  if (!text) {
    *buffer = base + 4 + valueAt;
    if (length) *length = static_cast<UINT>(valueBytes);
    return TRUE;
  }
  // The text widened into the room behind the block, at a place of its own.
  const std::size_t units = valueBytes / 2;
  // Doubling the value's offset matches the growth from 2-byte units to 4-byte wchar_t, so texts
  // of different nodes do not overlap and earlier results survive. For a 100-byte block and a
  // value at 40, the text starts at 104 + 80 = 184.
  auto* wide = reinterpret_cast<wchar_t*>(base + Align4(4 + rawSize) + ((2 * valueAt) & ~std::size_t{3}));
  std::size_t n = 0;
  for (; n < units && U16(raw, valueAt + 2 * n) != 0; ++n) wide[n] = static_cast<wchar_t>(U16(raw, valueAt + 2 * n));
  wide[n] = 0;
  *buffer = wide;
  // Counts characters with the terminator, so "1.0" gives 4; the binary case above counts bytes.
  if (length) *length = static_cast<UINT>(n + 1);
  return TRUE;
}
