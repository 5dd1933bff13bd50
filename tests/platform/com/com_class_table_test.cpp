// The COM class table and program ids: what the layers register is what
// CoCreateInstance makes, and program ids resolve through the host registry.
#include <gtest/gtest.h>

#include <string>

#include "com/class_table.h"
#include "com/com.h"
#include "support/host_root.h"
#include "win32/registry.h"

namespace {

// Registers a small counted object as a COM class, creates it through CoCreateInstance and checks
// both the result and that nothing stays alive; a second part writes program ids to the registry
// and reads them back as class ids. The counter of living objects links the object's reference
// counting to the checks, and the first class id serves both parts. The creation test needs COM
// initialised, which its fixture does and undoes.
constexpr CLSID kCounterClass{0x5C1A0001, 0x7E11, 0x4A0B, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr CLSID kOtherClass{0x5C1A0002, 0x7E11, 0x4A0B, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr IID kOtherInterface{0x5C1A00FF, 0x7E11, 0x4A0B, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

int g_alive = 0;

// Starts with one reference, owned by whoever created it. The private destructor leaves Release as
// the way to end it.
class Counter final : public IUnknown {
 public:
  Counter() { ++g_alive; }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid != IID_IUnknown) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied because the member is gone after delete this.
    const ULONG left = --refs_;
    if (left == 0) {
      --g_alive;
      delete this;
    }
    return left;
  }

 private:
  ~Counter() = default;
  ULONG refs_ = 1;
};

IUnknown* CreateCounter() { return new Counter; }
// Offered as a second creator; had it replaced the first, the creation in the test would yield no
// object.
IUnknown* CreateNothing() { return nullptr; }

class ComClassTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ComClassTableTest, CreatesRegisteredClassesAndRefusesOthers) {
  // The static keeps registration to once per process, since a repeated run in the same process
  // would be refused as a duplicate.
  static const bool registered = RegisterComClass(kCounterClass, CreateCounter);
  ASSERT_TRUE(registered);
  EXPECT_FALSE(RegisterComClass(kCounterClass, CreateNothing)) << "the first creator stays";

  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(g_alive, 1);
  // Creation gave one reference and QueryInterface a second; one Release reaching zero shows that
  // the creator's own was already dropped.
  object->Release();
  EXPECT_EQ(g_alive, 0);

  // An interface the object lacks: nothing handed out, nothing leaked.
  EXPECT_EQ(CoCreateInstance(kCounterClass, nullptr, CLSCTX_ALL, kOtherInterface, reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  // The variable still held the released object's address, so null proves that the call wrote it.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(g_alive, 0);

  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

void WriteProgId(const std::wstring& progId, const std::wstring& clsidText) {
  HKEY key = nullptr;
  const std::wstring path = progId + L"\\CLSID";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the final null: nine characters make ten units.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                           static_cast<DWORD>((clsidText.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(ComProgIdTest, ResolvesThroughTheHostRegistryWhateverTheCase) {
  testing_support::ScopedHostRoot host;
  WriteProgId(L"Counter.Application", L"{5C1A0001-7E11-4A0B-9011-223344556677}");
  WriteProgId(L"Broken.Application", L"not an id");

  struct Case {
    const wchar_t* progId;
    HRESULT result;
  };
  // The fifth case names a key that exists but has no CLSID key of its own beneath it.
  const Case cases[] = {
      {L"Counter.Application", S_OK},
      {L"counter.APPLICATION", S_OK},
      {L"Broken.Application", CO_E_CLASSSTRING},
      {L"Missing.Application", CO_E_CLASSSTRING},
      {L"Counter.Application\\CLSID", CO_E_CLASSSTRING},
      {L"", CO_E_CLASSSTRING},
  };
  for (const Case& c : cases) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result) << std::wstring(c.progId).size();
    if (c.result == S_OK) {
      EXPECT_TRUE(clsid == kCounterClass);
    } else {
      EXPECT_TRUE(clsid == CLSID{});
    }
  }
  // HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes, where installers write it.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Counter.Application\\CLSID", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
