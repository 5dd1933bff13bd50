// The version block of a file of any bytes, as the version calls read it: a
// PE image's RT_VERSION resource or an ELF section, then the values of the
// block by path. Reads stay within the file and the block; a text found is
// zero-terminated within the room the block's buffer gives it.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "win32/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string block = win32::VersionBlockOf(bytes);
  // The block itself as a file's block too: the path walk over any bytes.
  if (block.empty() && size >= 6) block.assign(bytes, 0, std::min<std::size_t>(size, 0xFFFF));
  if (block.size() < 6) return 0;
  block[0] = static_cast<char>(block.size() & 0xFF);
  block[1] = static_cast<char>(block.size() >> 8);
  std::vector<unsigned char> buffer(4 + 3 * block.size() + 12);
  const std::uint32_t raw = static_cast<std::uint32_t>(block.size());
  std::memcpy(buffer.data(), &raw, 4);
  std::memcpy(buffer.data() + 4, block.data(), block.size());
  for (const wchar_t* path : {L"\\", L"\\VarFileInfo\\Translation", L"\\StringFileInfo\\040904b0\\FileVersion",
                              L"\\StringFileInfo\\040904b0\\CompanyName", L"\\a\\b\\c\\d"}) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), path, &value, &length)) continue;
    const auto* p = static_cast<const unsigned char*>(value);
    FUZZ_CHECK(p >= buffer.data() && p <= buffer.data() + buffer.size());
    if (p <= buffer.data() + 4 + raw) {
      // A value inside the block.
      FUZZ_CHECK(p + length <= buffer.data() + 4 + raw);
    } else {
      // A text widened behind the block: zero-terminated within the buffer.
      const auto* text = static_cast<const wchar_t*>(value);
      FUZZ_CHECK(length >= 1);
      FUZZ_CHECK(reinterpret_cast<const unsigned char*>(text + length) <= buffer.data() + buffer.size());
      FUZZ_CHECK(text[length - 1] == 0);
    }
  }
  return 0;
}
