/*
 * Drives the win32 registry calls end to end and checks their return codes, the data they hand
 * back and the JSON store files beneath them. A fixture gives each test its own host root and
 * records the handles it opens, so that they can be closed at the end. Most checks go through the
 * public wide and narrow calls, but some tests step around them: they remove, rewrite or damage a
 * store file, or fork a second process, to see how open handles cope. Virtual keys take another
 * path, where a registered callback supplies the values and the store file must stay untouched by
 * them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace fs = std::filesystem;
using win32::registry::Value;

namespace {

// Copies raw memory into a vector so that values of different types can be compared with plain
// equality; a count of zero gives an empty vector.
std::vector<BYTE> Bytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}
// Builds the byte image of registry text. Each part is followed by its zero, and a multi-string
// gets one more zero to end the list: {"a", "bc"} becomes 2 + 3 + 1 = 6 characters. Sizes go by
// sizeof(C), so the same code serves narrow and wide text whatever the width of wchar_t.
template <class C>
std::vector<BYTE> StringBytes(std::initializer_list<std::basic_string<C>> parts, bool multi) {
  std::vector<BYTE> out;
  for (const auto& s : parts) {
    // The extra character is the terminator that c_str() guarantees, so reading size() + 1
    // characters stays inside the string.
    auto b = Bytes(s.c_str(), (s.size() + 1) * sizeof(C));
    out.insert(out.end(), b.begin(), b.end());
  }
  if (multi) out.insert(out.end(), sizeof(C), 0);
  return out;
}

// GoogleTest builds a new fixture object for each test, so neither the host root nor the list of
// handles carries over from one test to the next.
class RegistryTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the handles are closed while root_ still exists.
  // Results are ignored because the list may hold a null from a failed Create or Open.
  void TearDown() override {
    for (HKEY k : open_) RegCloseKey(k);
  }
  // Expects success, so a test that wants a refusal calls RegCreateKeyExW itself. A failure is
  // recorded without stopping the test, and the handle then goes on as null. The caller must not
  // close the returned handle, since TearDown does.
  HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                              disposition),
              ERROR_SUCCESS);
    open_.push_back(k);
    return k;
  }
  // The counterpart of Create for keys that must already exist; ownership of the handle is the
  // same. A null path opens the root itself.
  HKEY Open(HKEY root, const wchar_t* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(root, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    open_.push_back(k);
    return k;
  }
  // Walks the index up from 0 until the call reports ERROR_NO_MORE_ITEMS, so the result keeps the
  // order of the enumeration and tests can compare order as well as content.
  std::vector<std::wstring> SubkeyNames(HKEY k) {
    std::vector<std::wstring> out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // The length is both input and output: room including the zero going in, characters without
      // the zero coming out. It has to be reset on each turn, or a short name would shrink the
      // room for the next one.
      DWORD n = 256;
      const LONG rc = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // EXPECT_EQ does not leave the loop, so without this break a lasting error would keep it
      // running forever.
      if (rc != ERROR_SUCCESS) break;
      out.emplace_back(name, n);
    }
    return out;
  }
  // Same walk as SubkeyNames, over values. No data buffer is passed, so the size of the data
  // cannot make it fail.
  std::vector<std::wstring> ValueNames(HKEY k) {
    std::vector<std::wstring> out;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      DWORD n = 256;
      const LONG rc = RegEnumValueW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      out.emplace_back(name, n);
    }
    return out;
  }
  // The local-machine root's store on disk, for tests that look at it or change it behind the
  // registry's back. The current-user root has a separate file beside it.
  fs::path StoreFile() const { return root_.path() / "Registry" / "HKEY_LOCAL_MACHINE.json"; }

  testing_support::ScopedHostRoot root_;
  std::vector<HKEY> open_;
};

// Waits up to 20 seconds for a child, polling so that a stuck child cannot hang the test run. On
// timeout the child is killed and then reaped with a blocking wait, which leaves no zombie, and
// the result is false.
bool WaitChild(pid_t pid, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has been
    // reaped, so status is valid when this returns true.
    if (::waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, status, 0);
  return false;
}

// Sets one value of each listed type, then reads each back four ways: size alone, into a roomy
// buffer, into a buffer one byte short, and through the narrow call.
TEST_F(RegistryTest, StoresAndReadsEveryValueType) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Orvessa\\Types");
  const DWORD dw = 0x12345678;
  const QWORD qw = 0x1122334455667788ull;
  const BYTE bin[] = {0, 1, 2, 0xFF};
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> wideData;    // as set and as a wide caller reads it
    std::vector<BYTE> narrowData;  // as a narrow caller reads it
  } cases[] = {
      {L"none", REG_NONE, {}, {}},
      {L"sz", REG_SZ, StringBytes<wchar_t>({L"h\u00e9"}, false), StringBytes<char>({"h\xC3\xA9"}, false)},
      {L"expand", REG_EXPAND_SZ, StringBytes<wchar_t>({L"%TEMP%\\x"}, false), StringBytes<char>({"%TEMP%\\x"}, false)},
      {L"bin", REG_BINARY, Bytes(bin, 4), Bytes(bin, 4)},
      {L"dword", REG_DWORD, Bytes(&dw, 4), Bytes(&dw, 4)},
      {L"qword", REG_QWORD, Bytes(&qw, 8), Bytes(&qw, 8)},
      {L"multi", REG_MULTI_SZ, StringBytes<wchar_t>({L"a", L"bc"}, true), StringBytes<char>({"a", "bc"}, true)},
      {L"", REG_SZ, StringBytes<wchar_t>({L"default"}, false), StringBytes<char>({"default"}, false)},
  };
  // The values are all set before the first is read, so a set that disturbed a neighbour would
  // show. The empty name in the table is the key's default value.
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, c.wideData.data(), static_cast<DWORD>(c.wideData.size())),
              ERROR_SUCCESS);

  for (const auto& c : cases) {
    const std::string label = win32::WideToUtf8(c.name);
    // 99 is a type no case uses, so a call that left the type unwritten would fail the comparison.
    DWORD type = 99, size = 0;
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << label;
    EXPECT_EQ(type, c.type) << label;
    EXPECT_EQ(size, c.wideData.size()) << label;

    // Eight spare bytes make sure that the returned size is the value's own and not the buffer's;
    // the comparison then covers just that many bytes.
    std::vector<BYTE> buf(size + 8, 0xAA);
    DWORD got = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, nullptr, buf.data(), &got), ERROR_SUCCESS) << label;
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + got), c.wideData) << label;

    // An empty value has no shorter buffer to try: size - 1 would wrap around to the largest
    // DWORD.
    if (!c.wideData.empty()) {
      DWORD shortSize = size - 1;
      EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, nullptr, buf.data(), &shortSize), ERROR_MORE_DATA) << label;
      EXPECT_EQ(shortSize, size) << label;
    }

    // The narrow call converts text to UTF-8, so sizes differ between the two forms: the "sz"
    // value is 3 wide characters with its zero but 4 narrow bytes, as the accented letter takes
    // two. Binary and number types come back unchanged.
    const std::string narrowName = win32::WideToUtf8(c.name);
    std::vector<BYTE> nbuf(64);
    DWORD nsize = 64;
    ASSERT_EQ(RegQueryValueExA(k, narrowName.c_str(), nullptr, &type, nbuf.data(), &nsize), ERROR_SUCCESS) << label;
    EXPECT_EQ(std::vector<BYTE>(nbuf.begin(), nbuf.begin() + nsize), c.narrowData) << label;
  }

  // Text set by a narrow caller reads back in wide form; a string without its
  // zero in the given size is taken whole.
  ASSERT_EQ(RegSetValueExA(k, "narrow", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcXYZ"), 3), ERROR_SUCCESS);
  wchar_t wbuf[8];
  DWORD wsize = sizeof wbuf;
  ASSERT_EQ(RegQueryValueExW(k, L"NARROW", nullptr, nullptr, reinterpret_cast<BYTE*>(wbuf), &wsize), ERROR_SUCCESS);
  EXPECT_STREQ(wbuf, L"abc");
  // Three characters were given and four come back, so the missing zero was supplied and is
  // counted in the size.
  EXPECT_EQ(wsize, 4 * sizeof(wchar_t));

  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(k, L"absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  BYTE one;
  // A data buffer without a size pointer is refused, because the call could not know how much room
  // there is.
  EXPECT_EQ(RegQueryValueExW(k, L"sz", nullptr, nullptr, &one, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirCase) {
  DWORD disposition = 0;
  Create(HKEY_LOCAL_MACHINE, L"Software\\MyApp\\Sub", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Each part of the path differs in case from the first call, yet the same key must be found
  // instead of a second one being made.
  Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\MYAPP\\sub", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  HKEY app = Open(HKEY_LOCAL_MACHINE, L"software\\myapp");
  const DWORD one = 1, two = 2;
  ASSERT_EQ(RegSetValueExW(app, L"Level", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  // Replaces the data of "Level" but not its spelling: the list below still shows one value under
  // its first name, now holding 2.
  ASSERT_EQ(RegSetValueExW(app, L"LEVEL", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(app), std::vector<std::wstring>{L"Level"});
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(app, L"level", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  EXPECT_EQ(SubkeyNames(app), std::vector<std::wstring>{L"Sub"});

  // Starts as a non-null dummy so that the check below proves that a failed open sets the handle
  // to null.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryTest, EnumeratesKeysInNameOrderAndValuesInCreationOrder) {
  HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Enum");
  // Created out of alphabetical order, so that name order and creation order cannot be confused;
  // the value names below are unsorted for the same reason.
  for (const wchar_t* name : {L"delta", L"Alpha", L"charlie", L"Bravo"}) Create(k, name);
  for (const wchar_t* name : {L"zeta", L"Eta", L"alpha"})
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"v"), 2 * sizeof(wchar_t)),
              ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(k), (std::vector<std::wstring>{L"Alpha", L"Bravo", L"charlie", L"delta"}));
  EXPECT_EQ(ValueNames(k), (std::vector<std::wstring>{L"zeta", L"Eta", L"alpha"}));

  // Short name buffers: ERROR_MORE_DATA; short data buffers: the size needed.
  wchar_t name[8];
  DWORD n = 5;  // "charlie" needs 8 with its zero
  EXPECT_EQ(RegEnumKeyExW(k, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = 8;
  EXPECT_EQ(RegEnumKeyExW(k, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // The buffer had to hold 8 characters with the zero, but the returned length is 7, without it.
  EXPECT_EQ(n, 7u);
  BYTE data[4];
  DWORD dataSize = sizeof data;
  DWORD type = 0;
  n = 8;
  // Relies on a wchar_t of 4 bytes: "v" and its zero then need 8 bytes and the buffer offers 4.
  // The name still fits, so it is the data that causes ERROR_MORE_DATA.
  EXPECT_EQ(RegEnumValueW(k, 0, name, &n, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 2 * sizeof(wchar_t));
  EXPECT_EQ(type, REG_SZ);

  // The longest name lengths leave out the zero ("charlie" is 7, "alpha" is 5), while the longest
  // data size is in bytes and includes it.
  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 4u);
  EXPECT_EQ(maxSubKey, 7u);
  EXPECT_EQ(values, 3u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 2 * sizeof(wchar_t));
  // The narrow query measures text as a narrow caller would read it, so "v" with its zero counts
  // as 2 bytes.
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(maxData, 2u);

  char narrow[16];
  DWORD nn = sizeof narrow;
  ASSERT_EQ(RegEnumKeyExA(k, 0, narrow, &nn, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(narrow, "Alpha");
  nn = sizeof narrow;
  // Indexes start at 0, so 4 is the first one past the four subkeys, just as 3 is for the three
  // values below.
  EXPECT_EQ(RegEnumKeyExA(k, 4, narrow, &nn, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  nn = sizeof narrow;
  EXPECT_EQ(RegEnumValueA(k, 3, narrow, &nn, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, DeletesValuesKeysAndTrees) {
  HKEY top = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps");
  // Kept open across the tree deletion further down, to see what a handle does when its key
  // disappears.
  HKEY child = Create(top, L"app.exe");
  const DWORD two = 2;
  ASSERT_EQ(RegSetValueExW(top, L"DumpType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(child, L"Extra", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteValueW(top, L"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(top, L"dumptype"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(top, L"DumpType"), ERROR_FILE_NOT_FOUND);

  const wchar_t* path = L"SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps";
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nope"), ERROR_FILE_NOT_FOUND);
  // Unlike RegDeleteKeyW above, this removes the key together with its subkeys; the second call
  // finds nothing left to delete.
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, path), ERROR_FILE_NOT_FOUND);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);

  // Handles to a deleted key stay valid handles but find no key.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(child, L"Extra", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(child, L"Extra", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_KEY_DELETED);

  // A null subkey empties the key and keeps it.
  HKEY k = Create(HKEY_CURRENT_USER, L"Software\\Tree");
  Create(k, L"a\\b\\c");
  ASSERT_EQ(RegSetValueExW(k, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(k, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(k).empty());
  EXPECT_TRUE(ValueNames(k).empty());
  // Works now because the tree call has removed the subkeys; a key that still had one would be
  // refused.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\tree"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, PersistsAndSeesOtherProcessesChanges) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Arven\\Vostrel");
  const DWORD progress = 40;
  ASSERT_EQ(RegSetValueExW(k, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&progress), 4),
            ERROR_SUCCESS);
  ASSERT_TRUE(fs::exists(StoreFile()));

  // A store file that appears anew (another writer's rename) is read afresh.
  std::string saved;
  {
    std::ifstream in(StoreFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    saved = ss.str();
  }
  // With the file gone the open handle reports its key as deleted, not itself as invalid. Once the
  // same content is back, the same handle finds the key again without being reopened.
  fs::remove(StoreFile());
  DWORD v = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, L"Flash_Progress", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_KEY_DELETED);
  std::ofstream(StoreFile(), std::ios::binary) << saved;
  // The size is input as well as output, so it is set again before each read in case the previous
  // call changed it.
  size = 4;
  EXPECT_EQ(RegQueryValueExW(k, L"Flash_Progress", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 40u);

  // A child writes while the parent holds the key open; then the parent
  // writes and the waiting child must see it.
  int toChild[2], toParent[2];
  // Two pipes fix the order of events: the child writes 100 and signals; the parent checks it,
  // stores "FromParent" and signals back; then the child reads that value.
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child reports through its exit code, since a failed assertion in its copy of the test
  // would not reach the parent: 0 is success, 2 a registry error or wrong text, 3 a broken pipe.
  // Leaving with _exit skips destructors, so the fixture's cleanup does not run twice.
  if (pid == 0) {
    HKEY ck = nullptr;
    const DWORD done = 100;
    int rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"software\\wow6432node\\arven\\vostrel", 0, KEY_ALL_ACCESS, &ck);
    // Results are combined with OR, so one failing call keeps rc non-zero to the end.
    rc |= RegSetValueExW(ck, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&done), 4);
    char c = 'w';
    if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
    wchar_t text[16];
    DWORD ts = sizeof text;
    rc |= RegQueryValueExW(ck, L"FromParent", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &ts);
    ::_exit(rc == 0 && std::wcscmp(text, L"hi") == 0 ? 0 : 2);
  }
  char c = 0;
  // Blocks until the child's signal arrives, which it sends after its write, so the check for 100
  // cannot run too early.
  ASSERT_EQ(::read(toParent[0], &c, 1), 1);
  size = 4;
  EXPECT_EQ(RegQueryValueExW(k, L"Flash_Progress", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 100u);
  EXPECT_EQ(RegSetValueExW(k, L"FromParent", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"hi"), 3 * sizeof(wchar_t)),
            ERROR_SUCCESS);
  ASSERT_EQ(::write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_TRUE(WaitChild(pid, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

// One child process and six threads each add 25 values with distinct names to the same key. If two
// writers each saved over the other's change, the final count would fall short.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Concurrent");
  constexpr int kThreads = 6, kValues = 25;
  // The fork comes before the threads start. A forked child has just the calling thread, so a lock
  // held by another thread at that moment would stay locked in it for good.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int i = 0; i < kValues; ++i) {
      const DWORD d = static_cast<DWORD>(i);
      if (RegSetValueExA(k, ("child" + std::to_string(i)).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d),
                         4) != ERROR_SUCCESS)
        ::_exit(1);
    }
    ::_exit(0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([k, t] {
      HKEY own = nullptr;
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Concurrent", 0, KEY_WRITE, &own);
      for (int i = 0; i < kValues; ++i) {
        const DWORD d = static_cast<DWORD>(i);
        const std::string name = "t" + std::to_string(t) + "v" + std::to_string(i);
        // Odd threads write through a handle of their own and even ones share k, so both ways of
        // reaching the key compete. Results are not checked here, as the count at the end shows a
        // missing value.
        RegSetValueExA(t % 2 ? own : k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4);
      }
      RegCloseKey(own);
    });
  }
  for (auto& t : threads) t.join();
  int status = 0;
  ASSERT_TRUE(WaitChild(pid, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // (6 threads + 1 child) * 25 values = 175.
  EXPECT_EQ(values, static_cast<DWORD>((kThreads + 1) * kValues));
}

TEST_F(RegistryTest, VirtualKeyAnswersFromItsProvider) {
  // Counts the provider's runs; atomic because the provider might be called from any thread.
  std::atomic<int> calls{0};
  win32::registry::RegisterVirtualKey(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", [&calls] {
    ++calls;
    return std::vector<Value>{Value::String("\\Device\\KT590AT", "COM7"), Value::String("\\Device\\KT590GNSS", "COM9")};
  });

  // The test creates neither this key nor SERIALCOMM, yet the parent opens and lists the virtual
  // key as a subkey.
  HKEY map = Open(HKEY_LOCAL_MACHINE, L"Hardware\\DeviceMap");
  EXPECT_EQ(SubkeyNames(map), std::vector<std::wstring>{L"SERIALCOMM"});
  HKEY k = Open(HKEY_LOCAL_MACHINE, L"Hardware\\DeviceMap\\SerialComm");
  // The backslashes are part of the value names here; they do not separate keys as they would in a
  // path.
  EXPECT_EQ(ValueNames(k), (std::vector<std::wstring>{L"\\Device\\KT590AT", L"\\Device\\KT590GNSS"}));
  wchar_t port[8];
  DWORD size = sizeof port, type = 0;
  ASSERT_EQ(RegQueryValueExW(k, L"\\device\\kt590gnss", nullptr, &type, reinterpret_cast<BYTE*>(port), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(port, L"COM9");
  EXPECT_EQ(type, REG_SZ);
  const int before = calls;
  ValueNames(k);
  EXPECT_GT(calls.load(), before);  // read afresh on every call

  const DWORD one = 1;
  // A virtual key is read-only from outside: setting or deleting a value, deleting the key and
  // creating a subkey are each refused with ERROR_ACCESS_DENIED.
  EXPECT_EQ(RegSetValueExW(k, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(k, L"\\Device\\KT590AT"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM"), ERROR_ACCESS_DENIED);
  HKEY below = nullptr;
  EXPECT_EQ(RegCreateKeyExW(k, L"child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
            ERROR_ACCESS_DENIED);
  {
    // Nothing of it was stored (the store holds only the host's own facts).
    std::ifstream in(StoreFile(), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("SERIALCOMM"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("KT590"), std::string::npos) << stored;
  }

  // The provider refers to the local variable calls, so it must be gone before the test returns.
  // The key disappears with it.
  win32::registry::UnregisterVirtualKey(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  HKEY after = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &after),
            ERROR_FILE_NOT_FOUND);

  // The performance root answers nothing unless something provides it.
  BYTE perf[16];
  size = sizeof perf;
  EXPECT_EQ(RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"510", nullptr, nullptr, perf, &size), ERROR_FILE_NOT_FOUND);
  // An empty path attaches the provider to the root itself. Its 40 bytes do not fit the 16
  // offered, so the call fails but reports the size needed.
  win32::registry::RegisterVirtualKey(HKEY_PERFORMANCE_DATA, L"", [] {
    return std::vector<Value>{Value::Binary("510", std::vector<BYTE>(40, 7))};
  });
  size = sizeof perf;
  EXPECT_EQ(RegQueryValueExW(HKEY_PERFORMANCE_DATA, L"510", nullptr, nullptr, perf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 40u);
  win32::registry::UnregisterVirtualKey(HKEY_PERFORMANCE_DATA, L"");
  EXPECT_EQ(RegCloseKey(HKEY_PERFORMANCE_DATA), ERROR_SUCCESS);
}

TEST_F(RegistryTest, BadHandlesAreRefusedNotFollowed) {
  HKEY k = nullptr;
  // Calls the registry directly instead of using Create, because this test closes the handle
  // itself and TearDown would close it again.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\H", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  DWORD size = 0;
  // Covers a handle that was valid until just now, null, a made-up number and an all-ones pointer.
  // Each call has to recognise these without reading through them.
  for (HKEY bad : {k, static_cast<HKEY>(nullptr), reinterpret_cast<HKEY>(0x1234), reinterpret_cast<HKEY>(-1)}) {
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(bad, L"v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExW(bad, L"v", 0, REG_NONE, nullptr, 0), ERROR_INVALID_HANDLE);
    HKEY out = nullptr;
    EXPECT_EQ(RegOpenKeyExW(bad, L"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    wchar_t name[4];
    DWORD n = 4;
    EXPECT_EQ(RegEnumKeyExW(bad, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteTreeW(bad, nullptr), ERROR_INVALID_HANDLE);
  }
  // Closing a predefined root succeeds and does not use it up: the next line still gets as far as
  // having its null output pointer refused.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, GetValueFiltersTypes) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Get");
  const DWORD dw = 7;
  const BYTE bin3[] = {1, 2, 3};
  ::setenv("ORVESSA_REG_TEST", "expanded", 1);
  ASSERT_EQ(RegSetValueExW(k, L"dw", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(k, L"bin3", 0, REG_BINARY, bin3, 3), ERROR_SUCCESS);
  // One variable is set and the other is not, to show that an unknown name stays in the text with
  // its percent signs.
  const std::wstring ex = L"%ORVESSA_REG_TEST%\\%UNSET_NAME_X%";
  ASSERT_EQ(RegSetValueExW(k, L"ex", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(ex.c_str()),
                           static_cast<DWORD>((ex.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // The flags say which types the caller accepts. RRF_RT_DWORD also takes binary data, but just of
  // 4 bytes, so the 3-byte value is a mismatch and not an unsupported type. Expandable text is
  // expanded and reported as REG_SZ unless RRF_NOEXPAND is given, and asking for REG_EXPAND_SZ
  // without that flag is an invalid request.
  struct Case {
    const wchar_t* value;
    DWORD flags;
    LONG rc;
    DWORD type;
  } cases[] = {
      {L"dw", RRF_RT_REG_DWORD, ERROR_SUCCESS, REG_DWORD},
      {L"dw", RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD},
      {L"dw", RRF_RT_REG_SZ, ERROR_UNSUPPORTED_TYPE, 0},
      {L"bin3", RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, 0},
      {L"bin3", RRF_RT_ANY, ERROR_SUCCESS, REG_BINARY},
      {L"ex", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ},
      {L"ex", RRF_RT_ANY, ERROR_SUCCESS, REG_SZ},
      {L"ex", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ},
      {L"ex", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0},
      {L"missing", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0},
  };
  for (const auto& c : cases) {
    BYTE buf[256];
    DWORD size = sizeof buf, type = 0;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Get", c.value, c.flags, &type, buf, &size), c.rc)
        << win32::WideToUtf8(c.value) << " " << c.flags;
    // The type is compared for successful reads; the 0 in the failing rows is a filler, not an
    // expected result.
    if (c.rc == ERROR_SUCCESS) {
      EXPECT_EQ(type, c.type) << win32::WideToUtf8(c.value);
    }
  }
  wchar_t text[64];
  DWORD size = sizeof text;
  ASSERT_EQ(RegGetValueW(k, nullptr, L"ex", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, L"expanded\\%UNSET_NAME_X%");

  // Starts as 7, whose set bits lie in the low two bytes on a little-endian machine, so the check
  // would notice if they were not cleared.
  DWORD small = 7;
  size = 2;
  EXPECT_EQ(RegGetValueW(k, nullptr, L"dw", RRF_RT_DWORD | RRF_ZEROONFAILURE, nullptr, &small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(small & 0xFFFF, 0u);  // the two bytes offered were cleared
  ::unsetenv("ORVESSA_REG_TEST");
}

TEST_F(RegistryTest, AliasRootsMapIntoLocalMachine) {
  // Classes live under SOFTWARE\Classes of the local machine, so a key made through this root must
  // be visible there, again regardless of case.
  HKEY cls = Create(HKEY_CLASSES_ROOT, L".kt590");
  ASSERT_EQ(RegSetValueExW(cls, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 2 * sizeof(wchar_t)),
            ERROR_SUCCESS);
  HKEY same = Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\.KT590");
  wchar_t text[4];
  DWORD size = sizeof text;
  // An empty name and the null name used for the write both mean the default value.
  ASSERT_EQ(RegQueryValueExW(same, L"", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, L"x");
  Open(HKEY_CURRENT_CONFIG, nullptr);  // stands for a key that always exists
}

TEST_F(RegistryTest, DamagedStoreIsKeptNotOverwritten) {
  // Makes sure that a good store file and its folder exist before the file is damaged.
  Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Before");
  // A store file that does not parse reads as empty and is set aside, not
  // overwritten, on the next change.
  std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << "{ broken";
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Before", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  // This change starts a new store, and the damaged text must turn up unaltered in the ".corrupt"
  // file beside it.
  Create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\After");
  std::ifstream kept(StoreFile().string() + ".corrupt");
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "{ broken");
  Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\After");

  // A store that exists but cannot be read refuses changes.
  const fs::path user = root_.path() / "Registry" / "HKEY_CURRENT_USER.json";
  // Puts a folder where the store file belongs, which exists but cannot be read as a file. The
  // entry inside shows afterwards that the folder was neither replaced nor emptied.
  fs::create_directories(user / "not-a-file");
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_CANTREAD);
  EXPECT_TRUE(fs::exists(user / "not-a-file"));
}

}  // namespace
