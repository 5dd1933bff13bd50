// The XML DOM helper over the platform's document, and the narrow/wide
// conversions through the thread's own locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "service/StringConversion.h"
#include "service/XmlDomHelper.h"

namespace {

// Checks the XML DOM helper and the string conversions, including what they leave behind in the
// thread and the process. Thrown turns an expected runtime_error into its message, with
// "<nothing>" for a call that returns; other exception types pass through. A COM join belongs to a
// thread, so the DOM tests run on new threads that start without one. The conversion tests vary
// LC_ALL and then compare the process locale before and after.
std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<nothing>";
}

TEST(XmlDomHelper, NodeTextsAndALoadThatFails) {
  std::thread([] {
    ASSERT_EQ(ComInitialize(), S_OK);
    // A non-null value that points to no object: CreateDomDocument must overwrite it without
    // releasing or reading it.
    IXMLDOMDocument* document = reinterpret_cast<IXMLDOMDocument*>(1);
    CreateDomDocument(&document);
    ASSERT_NE(document, nullptr);
    LoadXml(document, "<flash><scatter>one</scatter><part><scatter>two</scatter></part><n>\xc3\xa9</n></flash>");
    // Two elements have this name, "one" directly under the root and "two" inside part; the direct
    // child is the one expected.
    EXPECT_EQ(GetNodeText(document, "scatter"), "one");
    EXPECT_EQ(GetNodeText(document, "n"), "\xc3\xa9");
    EXPECT_EQ(GetNodeText(document, "missing"), "");
    EXPECT_EQ(GetNodeText(document, "a/b"), "");
    EXPECT_EQ(Thrown([&] { LoadXml(document, "<flash><scatter>"); }), "loadXML error.");
    // The failed load also drops the earlier content, so "one" is no longer found, yet the
    // document can still be queried and must still be released.
    EXPECT_EQ(GetNodeText(document, "scatter"), "");
    document->Release();
    ComUninitialize();
  }).join();
}

TEST(XmlDomHelper, ComInitializeOnAThreadAlreadyJoined) {
  std::thread([] {
    ASSERT_EQ(ComInitialize(), S_OK);
    // CoInitializeEx answers a repeated join with S_FALSE, a success code that still counts as a
    // join; the helper has to undo it before it throws.
    EXPECT_EQ(Thrown([] { ComInitialize(); }), "CoInitializeEx error.");
    ComUninitialize();
    // The failed call gave its join back: the thread has left.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // This conflict of threading models comes back as a return value, not as an exception. It adds
    // no join, so the single CoUninitialize below is enough.
    EXPECT_EQ(ComInitialize(), RPC_E_CHANGED_MODE);
    CoUninitialize();
  }).join();
  std::thread([] {
    IXMLDOMDocument* document = nullptr;
    EXPECT_EQ(Thrown([&] { CreateDomDocument(&document); }), "CoCreateInstance DOMDocument60 error.");
    EXPECT_EQ(document, nullptr);
  }).join();
}

TEST(StringConversion, EmptyAndNonAsciiTextsRoundTrip) {
  struct Case {
    std::string narrow;
    std::wstring wide;
  };
  // The third case has characters of two, three and four UTF-8 bytes. The last passes its length
  // of 3, since a plain literal would end at the embedded null.
  const Case cases[] = {
      {"", L""},
      {"plain", L"plain"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb6", L"\u00e9t\u00e9 \u20ac \U0001F4F6"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  // The environment's locale, and "C" or "POSIX" there, which mean UTF-8.
  const char* kept = std::getenv("LC_ALL");
  // A copy, because the setenv calls below may invalidate the pointer getenv returned.
  const std::string saved = kept ? kept : "";
  for (const char* environment : {"", "C", "POSIX"}) {
    ::setenv("LC_ALL", environment, 1);
    for (const Case& c : cases) {
      EXPECT_EQ(NarrowToWide(c.narrow), c.wide) << c.narrow << " with LC_ALL=" << environment;
      EXPECT_EQ(WideToNarrow(c.wide), c.narrow) << c.narrow << " with LC_ALL=" << environment;
    }
  }
  if (kept)
    ::setenv("LC_ALL", saved.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
  // What the locale cannot carry is marked, and the rest stays.
  EXPECT_EQ(NarrowToWide("a\xff" "b"), L"a\uFFFDb");
  // A lone surrogate is no character, so it becomes "?" in narrow text.
  EXPECT_EQ(WideToNarrow(std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b"), "a?b");
}

TEST(StringConversion, TheProcessLocaleStaysWhileAnotherThreadUsesIt) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  std::thread other([] {
    for (int i = 0; i < 2000; ++i) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f", 1.5);
      EXPECT_STREQ(buf, "1.50");
      EXPECT_EQ(std::mblen(nullptr, 0) >= 0, true);
    }
  });
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(NarrowToWide("\xc3\xa9"), L"\u00e9");
  other.join();
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  // The thread's own locale is back: in the C locale é is no character.
  if (before != "C") return;
  wchar_t c = 0;
  std::mbstate_t state{};
  // A UTF-8 locale left on the thread would decode both bytes and return 2 instead of the error
  // value.
  EXPECT_EQ(std::mbrtowc(&c, "\xc3\xa9", 2, &state), static_cast<std::size_t>(-1));
}

}  // namespace
