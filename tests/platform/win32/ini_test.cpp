/*
 * Runs the private-profile calls and the profile snapshot against real files under a temporary
 * host root, where C:\cfg\t.ini stands for C/cfg/t.ini below that root. A typical test puts exact
 * bytes in place, calls the functions through the Windows path, then compares both the returned
 * values and the bytes left on disk, so a write that disturbs a neighbouring line shows up. Later
 * tests repeat the calls from several threads, from a forked child, with links or a FIFO at the
 * file's name, and with the folder's lock held elsewhere. Those tests measure elapsed time as well
 * as results, because a stalled call counts as a failure there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/ini.h"
#include "win32/ini_snapshot.h"
#include "win32/text.h"

namespace fs = std::filesystem;

namespace {

// A profile file at C:\cfg\t.ini of a fresh host root.
class IniTest : public ::testing::Test {
 protected:
  // The folder has to exist first: neither the stream in Put nor a profile write creates missing
  // folders.
  void SetUp() override { fs::create_directories(root_.path() / "C" / "cfg"); }

  // The host-side name of the file that kFile and kFileA give in Windows form; the three have to
  // change together.
  fs::path Native() const { return root_.path() / "C" / "cfg" / "t.ini"; }
  // Replaces the whole file. Binary mode keeps CR and LF as given, and the temporary stream closes
  // at the end of the statement, so the next profile call sees the complete bytes.
  void Put(const std::string& bytes) const { std::ofstream(Native(), std::ios::binary) << bytes; }
  // A missing file gives an empty string just as an empty one does, so a test that cares about the
  // difference has to ask the file system.
  std::string Bytes() const {
    std::ifstream in(Native(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The string is built from the returned count and not from the terminator, so a wrong count
  // shows as lost or extra characters.
  std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"", DWORD size = 260) const {
    std::vector<wchar_t> buf(size + 1, L'#');
    const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, kFile);
    return std::wstring(buf.data(), n);
  }

  static constexpr const wchar_t* kFile = L"C:\\cfg\\t.ini";
  static constexpr const char* kFileA = "C:\\cfg\\t.ini";
  testing_support::ScopedHostRoot root_;
};

// Splits a double-zero-terminated list.
template <class C>
std::vector<std::basic_string<C>> SplitList(const C* p) {
  // Each step skips the item and its zero. For "A\0Second\0\0" p moves by 2, then by 7, and lands
  // on the second zero, which ends the loop. An empty list is a zero in the first cell; a list
  // without the closing double zero would be read past its end.
  std::vector<std::basic_string<C>> out;
  while (*p) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  return out;
}

// Polls instead of blocking, so a child stuck on a lock fails the test after about 20 seconds
// rather than hanging the run. On timeout the child is killed and then reaped, so status is filled
// in but the result is false.
bool WaitChild(pid_t pid, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // With WNOHANG, waitpid gives 0 while the child still runs, so just the child's own pid ends
    // the wait.
    if (::waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, status, 0);
  return false;
}

// Matching quotes of either kind are stripped after the outer blanks, which is why dq keeps the
// two blanks inside its quotes, while the unpaired quote of half stays part of the value.
TEST_F(IniTest, ReadsValuesAndDefaultsAsWindowsDoes) {
  Put("; leading comment\r\n"
      "orphan=before any section\r\n"
      "[Main]\r\n"
      "  Plain  =  spaced value  \r\n"
      "dq=\"quoted  \"\r\n"
      "sq='single'\r\n"
      "half=\"open\r\n"
      "empty=\r\n"
      "bare line\r\n"
      ";commented=1\r\n"
      "dup=first\r\n"
      "DUP=second\r\n"
      "[main]\r\n"
      "late=in second copy\r\n");
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* def;
    std::wstring expected;
  } cases[] = {
      {L"Main", L"plain", L"x", L"spaced value"},
      {L"MAIN", L"PLAIN", L"x", L"spaced value"},
      {L"Main", L"dq", L"x", L"quoted  "},
      {L"Main", L"sq", L"x", L"single"},
      {L"Main", L"half", L"x", L"\"open"},
      {L"Main", L"empty", L"x", L""},            // present but empty: not the default
      {L"Main", L"bare line", L"dflt", L"dflt"},  // no "=": no value
      {L"Main", L";commented", L"dflt", L"dflt"},
      {L"Main", L"dup", L"x", L"first"},          // first match wins
      {L"Main", L"late", L"dflt", L"dflt"},       // only the first [Main] counts
      {L"Main", L"orphan", L"dflt", L"dflt"},
      {L"Main", L"missing", L"dflt  \t", L"dflt"},  // trailing blanks of the default go
      {L"Main", L"missing", L"  lead", L"  lead"},
      {L"Main", L"missing", nullptr, L""},
      {L"Nope", L"plain", L"dflt", L"dflt"},
  };
  for (const auto& c : cases) {
    // A null default is itself one of the cases, and a wstring cannot be built from a null
    // pointer, so the failure message uses a placeholder.
    std::wstring def = c.def ? c.def : L"(null)";
    EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << win32::WideToUtf8(std::wstring(c.section) + L"/" + c.key + L" def=" + def);
  }

  // With the file gone the caller still gets its default; the last error is what tells this from a
  // missing key.
  fs::remove(Native());
  EXPECT_EQ(Get(L"Main", L"plain", L"gone"), L"gone");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// For a single value the result leaves out the terminator, so a cut value gives size - 1: size 4
// holds "abc" and returns 3. Size 7 fits "abcdef" exactly and returns 6, also size - 1, so the
// count alone does not tell an exact fit from a cut.
TEST_F(IniTest, TruncatesToTheBufferWithDocumentedResults) {
  Put("[A]\nk=abcdef\n[Second]\n[Third]\n");
  struct Case {
    DWORD size;
    DWORD result;
    std::wstring text;
  } values[] = {{1, 0, L""}, {4, 3, L"abc"}, {6, 5, L"abcde"}, {7, 6, L"abcdef"}, {260, 6, L"abcdef"}};
  for (const auto& c : values) {
    // One cell more than the call is told about. It keeps its '#' unless the call writes beyond
    // the size it was given.
    std::vector<wchar_t> buf(c.size + 1, L'#');
    EXPECT_EQ(GetPrivateProfileStringW(L"A", L"k", L"", buf.data(), c.size, kFile), c.result) << c.size;
    EXPECT_EQ(std::wstring(buf.data()), c.text) << c.size;
    EXPECT_EQ(buf[c.size], L'#') << "wrote past the buffer at size " << c.size;
  }

  // Section names "A\0Second\0Third\0\0" need 16; a short buffer is cut and
  // still ends in two zeros, giving size - 2.
  struct ListCase {
    // Size 16 returns 15 because the final zero is not counted. Size 15 leaves room for 13
    // characters before the two zeros: "A", zero, "Second", zero, "Thir" is 1+1+6+1+4. Size 9
    // leaves 7, which ends in "Secon".
    DWORD size;
    DWORD result;
    std::vector<std::wstring> names;
  } lists[] = {
      {16, 15, {L"A", L"Second", L"Third"}},
      {15, 13, {L"A", L"Second", L"Thir"}},
      {9, 7, {L"A", L"Secon"}},
      {2, 0, {}},
  };
  for (const auto& c : lists) {
    std::vector<wchar_t> buf(c.size + 1, L'#');
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, L"", buf.data(), c.size, kFile), c.result) << c.size;
    // The last two cells are zero whether the list fits exactly or is cut, and SplitList below
    // depends on that to stop.
    EXPECT_EQ(buf[c.size - 1], L'\0');
    EXPECT_EQ(buf[c.size - 2], L'\0');
    EXPECT_EQ(SplitList(buf.data()), c.names) << c.size;
    EXPECT_EQ(buf[c.size], L'#');
  }

  // The narrow form cuts by the same rule, and the last error reports the cut that the count
  // leaves open.
  char narrow[4];
  EXPECT_EQ(GetPrivateProfileStringA("A", "k", "", narrow, sizeof narrow, kFileA), 3u);
  EXPECT_STREQ(narrow, "abc");
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
}

TEST_F(IniTest, ListsSectionsKeysAndEntries) {
  Put("[One]\r\nb=2\r\n; note\r\na = 1\r\nflag\r\nB=dup\r\n\r\n[Two]\r\nc=3\r\n");
  wchar_t buf[128];

  // "One" and "Two" with a zero each make 8; the closing zero is left out of the count.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 128, kFile), 8u);
  EXPECT_EQ(SplitList(buf), (std::vector<std::wstring>{L"One", L"Two"}));

  // The key list drops B as a repeat of b, since names compare without case, and includes flag
  // although that line has no "=". The comment line is skipped.
  GetPrivateProfileStringW(L"one", nullptr, L"", buf, 128, kFile);
  EXPECT_EQ(SplitList(buf), (std::vector<std::wstring>{L"b", L"a", L"flag"}));

  // Unlike the key list, the section form keeps the repeated key, and it removes the blanks around
  // "=", so "a = 1" comes back as "a=1".
  GetPrivateProfileSectionW(L"ONE", buf, 128, kFile);
  EXPECT_EQ(SplitList(buf), (std::vector<std::wstring>{L"b=2", L"a=1", L"flag", L"B=dup"}));

  // buf still holds the entries of the previous call, so the two zeros checked next must come from
  // this one.
  EXPECT_EQ(GetPrivateProfileSectionW(L"missing", buf, 128, kFile), 0u);
  EXPECT_EQ(buf[0], L'\0');
  EXPECT_EQ(buf[1], L'\0');

  fs::remove(Native());
  // The call before left zeros here; without this the checks below would pass even if nothing were
  // written.
  buf[0] = buf[1] = L'#';
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 128, kFile), 0u);
  EXPECT_EQ(buf[0], L'\0');
  EXPECT_EQ(buf[1], L'\0');
}

// Blanks, a sign and surrounding quotes are accepted before the digits, and reading stops at the
// first other character, so 12abc gives 12. Values out of range are clamped to the int limits.
// With no digits at all, as in abc, an empty value or a lone minus, the default -1 comes back and
// not 0.
TEST_F(IniTest, ReadsIntegersByTheirLeadingNumber) {
  Put("[N]\na=42\nb=-7\nc=12abc\nd=abc\ne=\nf= +5\ng=99999999999\nh=-99999999999\ni=\"8\"\nj=-\n");
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"a", 42},  {"b", -7}, {"c", 12},      {"d", -1},      {"e", -1}, {"f", 5},
               {"g", INT_MAX}, {"h", INT_MIN}, {"i", 8}, {"j", -1}, {"missing", -1}};
  for (const auto& c : cases) {
    // The function returns an unsigned number, so the cast is needed to compare negative values
    // such as -7.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", c.key, -1, kFileA)), c.expected) << c.key;
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"n", win32::Utf8ToWide(c.key).c_str(), -1, kFile)), c.expected)
        << c.key;
  }
}

TEST_F(IniTest, WritesInPlaceKeepingEveryOtherLine) {
  Put("; header comment\r\n"
      "\r\n"
      "[General]\r\n"
      "Name = old\r\n"
      "; keep me\r\n"
      "loose line\r\n"
      "Last=1\r\n"
      "\r\n"
      "[Other]\r\n"
      "x=1");  // no line end on the last line
  // The section and key are found without regard to case, and the rewritten line keeps the file's
  // spelling: Name, not NAME. The blanks around "=" are not kept.
  EXPECT_TRUE(WritePrivateProfileStringW(L"general", L"NAME", L"new value", kFile));
  // A new key goes after the last line with content in its section, so Added lands before the
  // blank line that separates [Other].
  EXPECT_TRUE(WritePrivateProfileStringW(L"General", L"Added", L"2", kFile));
  // The last line has no line end, so one must be added first, or the new key would run on as
  // "x=1y=3".
  EXPECT_TRUE(WritePrivateProfileStringW(L"Other", L"y", L"3", kFile));
  EXPECT_TRUE(WritePrivateProfileStringW(L"Fresh", L"z", L"4", kFile));
  EXPECT_EQ(Bytes(),
            "; header comment\r\n"
            "\r\n"
            "[General]\r\n"
            "Name=new value\r\n"
            "; keep me\r\n"
            "loose line\r\n"
            "Last=1\r\n"
            "Added=2\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n"
            "y=3\r\n"
            "[Fresh]\r\n"
            "z=4\r\n");
  EXPECT_EQ(Get(L"GENERAL", L"name"), L"new value");

  // A file with LF line ends keeps them.
  Put("[S]\na=1\n");
  EXPECT_TRUE(WritePrivateProfileStringA("S", "b", "2", kFileA));
  EXPECT_EQ(Bytes(), "[S]\na=1\nb=2\n");
}

TEST_F(IniTest, DeletesKeysAndSections) {
  Put("[A]\nk=1\nother=2\nK=3\n[B]\nk=4\n[a]\nk=5\n");
  // A null value deletes each matching key in the first section of that name: k=1 and K=3 both go,
  // while k=5 in the later [a] stays.
  EXPECT_TRUE(WritePrivateProfileStringW(L"a", L"k", nullptr, kFile));
  EXPECT_EQ(Bytes(), "[A]\nother=2\n[B]\nk=4\n[a]\nk=5\n");
  // The lookup does not fall through to the later [a], where k=5 still stands.
  EXPECT_EQ(Get(L"A", L"k", L"gone"), L"gone");

  // A null key removes the section itself, and here both copies go, [A] and [a], unlike the key
  // deletion above, which touched just the first.
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", nullptr, nullptr, kFile));
  EXPECT_EQ(Bytes(), "[B]\nk=4\n");

  // Deleting what is not there succeeds and creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(L"B", L"none", nullptr, kFile));
  const fs::path absent = root_.path() / "C" / "cfg" / "absent.ini";
  EXPECT_TRUE(WritePrivateProfileStringW(L"X", nullptr, nullptr, L"C:\\cfg\\absent.ini"));
  EXPECT_FALSE(fs::exists(absent));

  // A whole section replaced, then deleted.
  EXPECT_TRUE(WritePrivateProfileSectionW(L"b", L"p=1\0q=2\0", kFile));
  // The literal's own terminator follows the written zero and so supplies the double zero that
  // ends the list. The header keeps its spelling [B] though the call said b.
  EXPECT_EQ(Bytes(), "[B]\np=1\nq=2\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(L"B", nullptr, kFile));
  EXPECT_EQ(Bytes(), "");
}

TEST_F(IniTest, CreatesFilesWhereWindowsWould) {
  EXPECT_TRUE(WritePrivateProfileStringW(L"DataCall", L"IPAddress", L"10.0.0.2", kFile));
  EXPECT_EQ(Bytes(), "[DataCall]\r\nIPAddress=10.0.0.2\r\n");  // UTF-8 without BOM, CRLF

  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"v", L"bare.ini"));
  // A name without a folder belongs to the Windows folder, not to the one holding t.ini; the empty
  // read of t.ini next confirms that the value did not go there.
  EXPECT_TRUE(fs::exists(root_.path() / "C" / "Windows" / "bare.ini"));
  EXPECT_EQ(Get(L"S", L"k"), L"");
  wchar_t buf[8];
  // The name is given in other case than the file on disk, so the lookup of host files has to
  // ignore case as well.
  GetPrivateProfileStringW(L"S", L"k", L"", buf, 8, L"BARE.INI");
  EXPECT_STREQ(buf, L"v");

  // Writing into a folder that does not exist fails like Windows.
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"v", L"C:\\nowhere\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(fs::exists(root_.path() / "C" / "nowhere"));
}

TEST_F(IniTest, KeepsTheEncodingItFinds) {
  // Mixes characters that take three and two bytes in UTF-8, so a conversion that handles one byte
  // per character fails.
  const std::wstring value = L"\u4e2d\u6587 \u00e9";
  struct Case {
    const char* name;
    std::string prefix;
    bool utf16;
  } cases[] = {{"utf-8", "", false}, {"utf-8 bom", "\xEF\xBB\xBF", false}, {"utf-16le bom", "\xFF\xFE", true}};
  for (const auto& c : cases) {
    const std::string text = "[S]\r\nold=" + win32::WideToUtf8(value) + "\r\n";
    std::string body = text;
    if (c.utf16) {
      body.clear();
      // Low byte first, so U+4E2D becomes 2D 4E. One unit per character is enough because the text
      // used here has no characters beyond U+FFFF.
      for (wchar_t w : win32::Utf8ToWide(text)) {
        body.push_back(static_cast<char>(w & 0xFF));
        body.push_back(static_cast<char>((w >> 8) & 0xFF));
      }
    }
    Put(c.prefix + body);
    EXPECT_EQ(Get(L"S", L"old"), value) << c.name;
    ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"new", L"\u00fc", kFile)) << c.name;

    const std::string expectedText = text + win32::WideToUtf8(L"new=\u00fc\r\n");
    std::string expected = expectedText;
    if (c.utf16) {
      expected.clear();
      for (wchar_t w : win32::Utf8ToWide(expectedText)) {
        expected.push_back(static_cast<char>(w & 0xFF));
        expected.push_back(static_cast<char>((w >> 8) & 0xFF));
      }
    }
    // The prefix is expected once and the old line unchanged, so the new text must be encoded like
    // the rest of the file.
    EXPECT_EQ(Bytes(), c.prefix + expected) << c.name;
    EXPECT_EQ(Get(L"S", L"new"), L"\u00fc") << c.name;
  }

  // Bytes that are not UTF-8 on lines the write does not touch survive it.
  Put("[S]\r\nlegacy=\xC4\xE3\xBA\xC3\r\n");
  // Decoding the whole file and encoding it again would not bring these bytes back, so the old
  // line has to be carried over raw.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", kFileA));
  EXPECT_EQ(Bytes(), "[S]\r\nlegacy=\xC4\xE3\xBA\xC3\r\nk=v\r\n");
}

TEST_F(IniTest, UntouchedLinesKeepTheirBytes) {
  // UTF-16LE bytes of plain text; raw code units are spliced in by hand.
  auto le = [](const std::string& ascii) {
    std::string out;
    // The braces make a two-character string of the letter and a zero byte; for ASCII that is its
    // UTF-16LE form.
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  // The length is given because the first byte is zero, and a plain C string would end there.
  const std::string lone("\x00\xD8", 2);  // a high surrogate with no low one after it
  struct Case {
    const char* what;
    std::string before;
    const char* section;  // the write: key "w" = "1" in this section
    std::string after;
  };
  // In the first case the last line gets CR LF although the file uses LF. A bare LF after "k=v\r"
  // would join that CR to form a line end, and the value would change from "v\r" to "v". In the
  // last case the odd byte stays at the very end, after the inserted section, because placing text
  // behind it would shift the two-byte units.
  const std::vector<Case> cases = {
      {"bare CR at the end of an LF file", "[A]\nk=v\r", "B", "[A]\nk=v\r\r\n[B]\nw=1\n"},
      {"bare CR inside an LF file", "[A]\nk=v\r\n[B]\nx=2", "B", "[A]\nk=v\r\n[B]\nx=2\nw=1\n"},
      {"UTF-16 lone surrogate", "\xFF\xFE" + le("[A]\r\nk=") + lone + le("\r\n"), "B",
       "\xFF\xFE" + le("[A]\r\nk=") + lone + le("\r\n[B]\r\nw=1\r\n")},
      {"UTF-16 lone surrogate in the section written", "\xFF\xFE" + le("[B]\r\nk=") + lone + le("\r\n"), "B",
       "\xFF\xFE" + le("[B]\r\nk=") + lone + le("\r\nw=1\r\n")},
      {"UTF-16 trailing odd byte", "\xFF\xFE" + le("[A]\r\nk=v\r\n") + "\x41", "B",
       "\xFF\xFE" + le("[A]\r\nk=v\r\n[B]\r\nw=1\r\n") + "\x41"},
  };
  for (const auto& c : cases) {
    Put(c.before);
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, "w", "1", kFileA)) << c.what;
    EXPECT_EQ(Bytes(), c.after) << c.what;
  }
  // The value read is the same before and after a write elsewhere.
  Put("[A]\nk=v\r");
  char value[16] = {};
  GetPrivateProfileStringA("A", "k", "", value, sizeof value, kFileA);
  EXPECT_STREQ(value, "v\r");
  ASSERT_TRUE(WritePrivateProfileStringA("B", "w", "1", kFileA));
  GetPrivateProfileStringA("A", "k", "", value, sizeof value, kFileA);
  EXPECT_STREQ(value, "v\r");
}

TEST_F(IniTest, NarrowAndWideFormsAgree) {
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // two CJK characters
  ASSERT_TRUE(WritePrivateProfileStringA("Sec", "Key", utf8.c_str(), kFileA));
  EXPECT_EQ(Get(L"SEC", L"KEY"), L"\u4e2d\u6587");
  ASSERT_TRUE(WritePrivateProfileStringW(L"Sec", L"Wide", L"\u4e2d\u6587", kFile));
  char buf[16];
  // The narrow count is in bytes: two characters of three bytes each.
  EXPECT_EQ(GetPrivateProfileStringA("sec", "wide", "", buf, sizeof buf, kFileA), 6u);
  EXPECT_EQ(std::string(buf), utf8);
  // Each form counts its own characters: 2 wide characters, 6 bytes.
  EXPECT_EQ(Get(L"Sec", L"Key", L"", 3), L"\u4e2d\u6587");
  // Size 4 leaves room for 3 bytes, which here is exactly the first character.
  EXPECT_EQ(GetPrivateProfileStringA("Sec", "Key", "", buf, 4, kFileA), 3u);

  wchar_t wl[64];
  char nl[64];
  const DWORD wn = GetPrivateProfileSectionW(L"Sec", wl, 64, kFile);
  const DWORD nn = GetPrivateProfileSectionA("Sec", nl, 64, kFileA);
  EXPECT_EQ(SplitList(wl), (std::vector<std::wstring>{L"Key=\u4e2d\u6587", L"Wide=\u4e2d\u6587"}));
  EXPECT_EQ(SplitList(nl), (std::vector<std::string>{"Key=" + utf8, "Wide=" + utf8}));
  EXPECT_EQ(wn, 15u);  // "Key=" + 2 + zero, "Wide=" + 2 + zero
  EXPECT_EQ(nn, 23u);  // the same with 6 bytes for the two characters
}

TEST_F(IniTest, RefusesInputThatWouldChangeTheFileStructure) {
  Put("[S]\r\nk=1\r\n");
  // A line break in a value, a "=" in a key, a leading "[" or ";" in a key, or a "]" in a section
  // name would each be read back as something other than what was written. Empty and null section
  // names are refused too.
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {
      {L"S", L"k", L"1\r\n[Injected]\r\nx=1"},
      {L"S", L"k", L"two\nlines"},
      {L"S", L"a=b", L"v"},
      {L"S", L"[x", L"v"},
      {L"S", L";x", L"v"},
      {L"S", L"", L"v"},
      {L"S]x", L"k", L"v"},
      {L"S\n", L"k", L"v"},
      {L"", L"k", L"v"},
      {nullptr, L"k", L"v"},
  };
  for (const auto& c : cases) {
    // Cleared each time, so an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kFile));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The first entry is acceptable by itself, yet the whole call is refused: the bytes below show
  // that ok=1 was not written either.
  EXPECT_FALSE(WritePrivateProfileSectionW(L"S", L"ok=1\0[Injected]\0", kFile));
  EXPECT_EQ(Bytes(), "[S]\r\nk=1\r\n");
}

TEST_F(IniTest, ConcurrentWritersInOneProcessLoseNothing) {
  constexpr int kThreads = 8, kKeys = 40;
  std::atomic<bool> stop{false};
  std::atomic<int> badReads{0};
  // Has to be in place before the reader starts, since a missing marker reads as the default 0 and
  // would count as a bad read.
  ASSERT_TRUE(WritePrivateProfileStringW(L"Marker", L"m", L"1", kFile));
  // A reader never sees a half-written file: the marker is always there.
  std::thread reader([&] {
    while (!stop) {
      if (GetPrivateProfileIntW(L"Marker", L"m", 0, kFile) != 1) ++badReads;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the thread runs. The write's
    // result is not looked at here; a lost write shows in the read-back below, where the default
    // -1 matches no k.
    writers.emplace_back([t, this] {
      for (int k = 0; k < kKeys; ++k) {
        const std::wstring key = L"t" + std::to_wstring(t) + L"k" + std::to_wstring(k);
        WritePrivateProfileStringW(t % 2 ? L"Odd" : L"Even", key.c_str(), std::to_wstring(k).c_str(), kFile);
      }
    });
  }
  for (auto& w : writers) w.join();
  // Set after the writers are joined, so the reader keeps reading for as long as they write.
  stop = true;
  reader.join();
  EXPECT_EQ(badReads.load(), 0);
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k) {
      const std::wstring key = L"t" + std::to_wstring(t) + L"k" + std::to_wstring(k);
      EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(t % 2 ? L"Odd" : L"Even", key.c_str(), -1, kFile)), k);
    }
}

TEST_F(IniTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kKeys = 60;
  // Parent and child share no mutex after this, so the 120 keys survive just if the read and
  // rewrite of the file are guarded between processes.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves through _exit, which skips the fixture's destructor and the test framework;
    // otherwise it could remove the host root the parent is still using.
    for (int k = 0; k < kKeys; ++k)
      if (!WritePrivateProfileStringA("Shared", ("child" + std::to_string(k)).c_str(), "c", kFileA)) ::_exit(1);
    ::_exit(0);
  }
  for (int k = 0; k < kKeys; ++k)
    EXPECT_TRUE(WritePrivateProfileStringA("Shared", ("parent" + std::to_string(k)).c_str(), "p", kFileA));
  int status = 0;
  // The child must have finished before the keys are counted, or its last writes could be missing.
  ASSERT_TRUE(WaitChild(pid, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The 120 names with their zeros take 1000 bytes, well within the buffer, so a short count below
  // means lost keys and not a cut list.
  std::vector<char> buf(8192);
  GetPrivateProfileStringA("Shared", nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), kFileA);
  EXPECT_EQ(SplitList(buf.data()).size(), 2u * kKeys);
}

// A folder outside the host root, removed afterwards.
struct OutsideFolder {
  OutsideFolder() {
    // mkdtemp replaces the X characters in place, so the name must be a writable string. On
    // failure path stays empty, which the test checks before use.
    std::string name = (fs::temp_directory_path() / "ini-outside-XXXXXX").string();
    path = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
  }
  ~OutsideFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// What a local program may put at a profile file's name: a read never blocks
// and takes only a regular file (through a link too), a write never reaches
// what a link names and never writes anything but a regular file, and the
// one-parse snapshot tells each kind apart.
TEST_F(IniTest, WhatStandsAtTheNameNeverBlocksAndNoWriteGoesThroughALink) {
  using State = win32::ProfileSnapshot::State;
  OutsideFolder outside;
  ASSERT_FALSE(outside.path.empty());
  const fs::path secret = outside.path / "secret.ini";
  const std::string secretBytes = "[S]\r\nk=outside\r\n";
  std::ofstream(secret, std::ios::binary) << secretBytes;
  fs::create_directories(outside.path / "folder");
  struct Case {
    const char* what;
    std::function<void()> place;
    // "-" is the default passed to Get, so it means that nothing was read. A null pointer skips
    // the read and write checks, since the size bound is an option of the snapshot alone.
    const wchar_t* read;  // what GetPrivateProfileString gives for [S] k
    State state;          // the snapshot's, links refused
  };
  const Case cases[] = {
      {"link to a file outside", [&] { fs::create_symlink(secret, Native()); }, L"outside", State::Link},
      {"link to a folder outside", [&] { fs::create_directory_symlink(outside.path / "folder", Native()); }, L"-",
       State::Link},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(Native().c_str(), 0600), 0); }, L"-", State::NotRegular},
      {"folder", [&] { fs::create_directory(Native()); }, L"-", State::NotRegular},
      {"file over the bound", [&] { Put("[S]\r\nk=" + std::string(100, 'x') + "\r\n"); }, nullptr, State::TooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // For a link this removes the link and leaves its target, so the outside file lasts through
    // the cases.
    fs::remove_all(Native(), ec);
    c.place();
    const auto start = std::chrono::steady_clock::now();
    if (c.read) {
      EXPECT_EQ(Get(L"S", L"k", L"-"), c.read);
    }
    // The same link that the plain read follows is reported as Link here because refuseLink is
    // set. The oversized file has 109 bytes against a bound of 64.
    EXPECT_EQ(win32::ProfileSnapshot::Load(kFile, {.maxBytes = 64, .refuseLink = true}).state(), c.state);
    if (c.read) {
      EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"k", L"written", kFile));
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // An ordinary open of a FIFO for reading waits for a writer, and none ever comes here, so the
    // time is part of the result.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  // Nothing outside changed, and no file was made in the linked folder.
  std::ifstream in(secret, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secretBytes);
  EXPECT_TRUE(fs::is_empty(outside.path / "folder"));
  // A regular file within the bound reads the same through the snapshot.
  fs::remove_all(Native());
  Put("[S]\r\nk = \"v\"\r\n");
  const auto snapshot = win32::ProfileSnapshot::Load(kFile, {.maxBytes = 64, .refuseLink = true});
  EXPECT_EQ(snapshot.state(), State::Read);
  // Section and key match without regard to case, and blanks and quotes are stripped as in the
  // plain read. A missing key gives no value instead of a default.
  EXPECT_EQ(snapshot.Value(L"s", L"K"), std::optional<std::wstring>(L"v"));
  EXPECT_EQ(snapshot.Value(L"S", L"missing"), std::nullopt);
}

// A program that holds the folder's lock for good makes a write there fail
// within its bound, and meanwhile a write to another folder goes on: no
// thread waits for the file system while it holds the process's lock.
TEST_F(IniTest, AFolderLockHeldForGoodStallsNoWriter) {
  // A flock belongs to the open file description, so this lock also shuts out descriptors that the
  // same process opens later, and the test can play the other program itself.
  const int folder = ::open(Native().parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);
  fs::create_directories(root_.path() / "C" / "other");
  std::atomic<bool> blockedDone{false};
  DWORD blockedError = 0;
  BOOL blockedResult = TRUE;
  const auto start = std::chrono::steady_clock::now();
  // The last error is kept per thread, so it has to be fetched in here. The two plain variables
  // are read after the join; just the flag is read earlier and needs to be atomic.
  std::thread blocked([&] {
    blockedResult = WritePrivateProfileStringW(L"S", L"k", L"1", kFile);
    blockedError = GetLastError();
    blockedDone = true;
  });
  // Gives the blocked thread time to reach its wait, so that the other write really overlaps it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto other = std::chrono::steady_clock::now();
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"1", L"C:\\other\\o.ini"));
  EXPECT_LT(std::chrono::steady_clock::now() - other, std::chrono::milliseconds(500));
  // Without this check the other write could have passed simply because the first had already
  // given up.
  EXPECT_FALSE(blockedDone);  // still waiting for the lock
  blocked.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(blockedResult);
  EXPECT_EQ(blockedError, ERROR_SHARING_VIOLATION);
  ::close(folder);
  // The lock is released by now and the same write succeeds, so the failed attempt left nothing
  // that blocks later ones.
  EXPECT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"1", kFile));
}

}  // namespace
