// Loading the META library by file name and binding its entries by number,
// with the loader's failure results.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "metacore/MetaCore.h"
#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/library.h"

namespace {

namespace fs = std::filesystem;

class LibraryLoader : public ::testing::Test {
 protected:
  // The library is linked under its own file name into C/Orvessa below the root, and the
  // program-folder variable names that folder. The bare file name is then found there, and
  // C:\Orvessa\MetaCore.dll leads to the same link.
  void SetUp() override {
    folder_ = root_.path() / "C" / "Orvessa";
    fs::create_directories(folder_);
    fs::create_symlink(METACORE_LIBRARY, folder_ / fs::path(METACORE_LIBRARY).filename());
    ::setenv(win32::host::kProgramDirVariable, folder_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }

  testing_support::ScopedHostRoot root_;
  fs::path folder_;
};

TEST_F(LibraryLoader, EveryOrdinalIsFoundByNumberAndOthersAreNot) {
  HMODULE lib = LoadLibraryA(metacore::kLibraryFile);
  ASSERT_NE(lib, nullptr) << GetLastError();
  for (int ordinal : {30002, 1694, 169, 133, 1704, 170, 1752, 198, 292, 131, 79, 243, 296, 11015, 13002, 15004,
                      13291, 13290, 13189, 13246, 13270, 13301, 13271, 13244, 13204, 13205, 13191, 11191, 11009,
                      13198, 13192})
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;

  struct Missing {
    LPCSTR name;
    const char* what;
  };
  // MAKEINTRESOURCEA packs a number into the name pointer, so ordinal 0 arrives as a null pointer.
  // It has to fail like the other names, without being read as text.
  for (const Missing& m : {Missing{MAKEINTRESOURCEA(4242), "unknown ordinal"}, Missing{MAKEINTRESOURCEA(0), "ordinal 0"},
                           Missing{"orvessa_ordinal_table", "the table itself"}, Missing{"NoSuchEntry", "a name"}}) {
    // Clearing the last error first ensures that the code checked below was set by this lookup and
    // not left by the one before.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(lib, m.name), nullptr) << m.what;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << m.what;
  }

  // The error-text entry: the library's own texts, and one for any code.
  auto text = win32::EntryAs<metacore::ErrorTextFn>(GetProcAddress(lib, MAKEINTRESOURCEA(metacore::kErrorText)));
  EXPECT_STREQ(text(metacore::kTimeout), "META: the target did not answer in time");
  EXPECT_STREQ(text(777), "META: error 777");
  // Both sides are char pointers, so this compares addresses: asking twice for one code must give
  // the same stored text.
  EXPECT_EQ(text(777), text(777));
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST_F(LibraryLoader, LoadingAgainCountsReferencesUntilTheLastFree) {
  // Two loads give one handle and two references. The first free takes the count from 2 to 1 and
  // the entry is still found; the second takes it to 0, and from then on the handle is refused for
  // lookups and for another free.
  HMODULE a = LoadLibraryA(metacore::kLibraryFile);
  HMODULE b = LoadLibraryW(L"metacore.DLL");  // letter case does not matter
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_NE(GetProcAddress(b, MAKEINTRESOURCEA(243)), nullptr);  // still loaded
  EXPECT_TRUE(FreeLibrary(b));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(a, MAKEINTRESOURCEA(243)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryLoader, FailuresGiveWindowsErrors) {
  std::ofstream(folder_ / "Broken.dll") << "not a library";
  struct Case {
    const char* name;
    DWORD error;
  };
  // Broken.dll exists but holds plain text, so its error must differ from that of names that lead
  // to no file.
  for (const Case& c : {Case{"Absent.dll", ERROR_MOD_NOT_FOUND}, Case{"", ERROR_MOD_NOT_FOUND},
                        Case{"C:\\Orvessa\\Absent.dll", ERROR_MOD_NOT_FOUND}, Case{"Broken.dll", ERROR_BAD_EXE_FORMAT}}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // A full Windows path under the host root loads.
  HMODULE lib = LoadLibraryA("C:\\Orvessa\\MetaCore.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_TRUE(FreeLibrary(lib));
}

}  // namespace
