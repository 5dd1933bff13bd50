// Version resources: the block of a PE file's RT_VERSION resource, found by
// a bare name through the library search, and its values by path.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/version.h"

namespace {

namespace fs = std::filesystem;

// A version block: file version 2.3.4.5 in the strings of 0409/04b0.
std::string Block() {
  const std::string hex =
    "380134000000560053005f00560045005200530049004f004e005f0049004e0046004f0000000000bd04effe00000100"
    "020003000400050002000300040005003f00000000000000040004000200000000000000000000000000000098000000"
    "010053007400720069006e006700460069006c00650049006e0066006f00000074000000010030003400300039003000"
    "34006200300000002a000500010043006f006d00700061006e0079004e0061006d006500000000005400650073007400"
    "00000000300008000100460069006c006500560065007200730069006f006e000000000032002e0033002e0034002e00"
    "35000000440000000100560061007200460069006c00650049006e0066006f0000000000240004000000540072006100"
    "6e0073006c006100740069006f006e00000000000904b004";
  std::string out;
  // Each pair of hex digits becomes one byte, so the string must have an even length.
  for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Writes the low bytes of v in little-endian order: 0x40 over 4 bytes becomes 40 00 00 00. It
// overwrites in place and never grows f, so the string must already reach at + bytes.
void Put(std::string& f, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}

// A PE32+ image with one section holding the resource tree of one version
// resource.
std::string PeWithVersion(const std::string& block) {
  // 0x200 bytes of headers, 0x58 bytes of resource directories and data entry, then the block.
  // Fields that are not set below stay zero.
  std::string f(0x258 + block.size(), '\0');
  f[0] = 'M';
  f[1] = 'Z';
  // The DOS header's field at 0x3C gives the offset of the PE signature.
  Put(f, 0x3C, 0x40, 4);
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  f.replace(0x40, 4, std::string("PE\0\0", 4));
  Put(f, 0x44, 0x8664, 2);
  Put(f, 0x46, 1, 2);      // one section
  Put(f, 0x54, 0xF0, 2);   // optional header size
  // 0x40 plus the 4-byte signature and the 20-byte file header.
  const std::size_t opt = 0x58;
  Put(f, opt, 0x20B, 2);
  // In a PE32+ optional header the data directories start at 112 and take 8 bytes each, so index
  // 2, the resources, is at +16 with its size at +20.
  Put(f, opt + 112 + 16, 0x1000, 4);  // the resource directory
  Put(f, opt + 112 + 20, 0x58 + block.size(), 4);
  // The section table follows the optional header: 0x58 + 0xF0 = 0x148.
  const std::size_t sec = opt + 0xF0;
  f.replace(sec, 5, ".rsrc");
  Put(f, sec + 8, 0x58 + block.size(), 4);
  // Address 0x1000 is backed by file offset 0x200, set below. A reader has to translate between
  // the two, so they must stay in step with the offsets written into the resource tree.
  Put(f, sec + 12, 0x1000, 4);
  Put(f, sec + 16, 0x58 + block.size(), 4);
  Put(f, sec + 20, 0x200, 4);
  const std::size_t r = 0x200;
  // A directory is a 16-byte header, with its count of id entries at +14, followed by 8-byte
  // entries. With one entry each, the type, name and language levels start at 0, 0x18 and 0x30.
  Put(f, r + 14, 1, 2);
  Put(f, r + 16, 16, 4);                  // RT_VERSION
  // The high bit marks an offset to a further directory; without it, as at the language level, the
  // offset leads to a data entry. Both count from the start of the resource section.
  Put(f, r + 20, 0x80000000u | 0x18, 4);
  Put(f, r + 0x18 + 14, 1, 2);
  Put(f, r + 0x18 + 16, 1, 4);
  Put(f, r + 0x18 + 20, 0x80000000u | 0x30, 4);
  Put(f, r + 0x30 + 14, 1, 2);
  Put(f, r + 0x30 + 16, 0x409, 4);
  Put(f, r + 0x30 + 20, 0x48, 4);         // a data entry
  // Unlike the tree's offsets, this is an image address: 0x1058 maps to file offset 0x258, where
  // the block is copied.
  Put(f, r + 0x48, 0x1000 + 0x58, 4);
  Put(f, r + 0x48 + 4, static_cast<std::uint32_t>(block.size()), 4);
  f.replace(r + 0x58, block.size(), block);
  return f;
}

class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() / "program";
    fs::create_directories(program_);
    fs::create_directories(root_.path() / "C" / "Windows" / "System32");
    ::setenv(win32::host::kProgramDirVariable, program_.c_str(), 1);
  }
  // The variable belongs to the whole process, so it is removed before another test can see this
  // fixture's folder.
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }
  void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

  testing_support::ScopedHostRoot root_;
  fs::path program_;
};

TEST_F(VersionInfo, PeResourceValuesByPath) {
  Write(root_.path() / "C" / "app.dll", PeWithVersion(Block()));
  // Starts nonzero so that the check below proves the call writes 0 to it.
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeW(L"C:\\app.dll", &handle);
  // The reported size exceeds the raw block, so a buffer must be sized from this call and not from
  // the resource.
  ASSERT_GT(size, Block().size());
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(L"C:\\app.dll", 0, size, data.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
  std::uint32_t signature = 0;
  std::memcpy(&signature, value, 4);
  EXPECT_EQ(signature, 0xFEEF04BDu);
  // The fixed file information is 13 DWORDs, 52 bytes.
  EXPECT_EQ(length, 52u);
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const std::uint16_t*>(value);
  EXPECT_EQ(pair[0], 0x0409);
  EXPECT_EQ(pair[1], 0x04b0);
  // Keys match without regard to case: this path and the CompanyName one spell the same table
  // differently.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\stringfileinfo\\040904B0\\FileVersion", &value, &length));
  EXPECT_STREQ(static_cast<const wchar_t*>(value), L"2.3.4.5");
  // Counted in characters including the terminator: 7 + 1.
  EXPECT_EQ(length, 8u);
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\CompanyName", &value, &length));
  EXPECT_STREQ(static_cast<const wchar_t*>(value), L"Test");
  EXPECT_FALSE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904b0\\ProductName", &value, &length));
}

TEST_F(VersionInfo, FilesWithoutABlockAndTheSearchOfBareNames) {
  Write(root_.path() / "C" / "plain.dll", "no version here");
  EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\plain.dll", nullptr), 0u);
  // Both failures return size 0; only the last error tells a file without a version resource from
  // a missing one.
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeW(L"C:\\missing.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A bare name: the program's folder first, then the host's System32.
  Write(root_.path() / "C" / "Windows" / "System32" / "vers.dll", PeWithVersion(Block()));
  EXPECT_GT(GetFileVersionInfoSizeW(L"vers.dll", nullptr), 0u);
  Write(program_ / "vers.dll", "no version here");
  // The program's folder now has a file of that name, matched despite the case. The search ends
  // there even though it has no version resource, and does not go on to the copy in System32.
  EXPECT_EQ(GetFileVersionInfoSizeW(L"VERS.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

}  // namespace
