// The DOM document made through the class table: loading, the "//name"
// search in document order, the text of a node and its descendants, texts
// that do not load, and a found node outliving its document.
#include <gtest/gtest.h>

#include <string>

#include "com/bstr.h"
#include "com/com.h"
#include "msxml/xml_dom.h"

namespace {

// Exercises the DOM document through COM only: each test loads XML text, searches it and reads
// texts back. Load and Find wrap loadXML and selectSingleNode, and Text turns the returned BSTR
// into a wstring and frees it. The fixture's document_ is shared by these helpers, so a Find
// answers from the latest Load. Bstr owns the string it allocates until the end of the full
// expression, which covers the call it is passed to.
struct Bstr {
  explicit Bstr(const std::wstring& text) : value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(value); }
  BSTR value;
};

class DomDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&document_)),
              S_OK);
  }
  void TearDown() override {
    if (document_) document_->Release();
    CoUninitialize();
  }
  HRESULT Load(const std::wstring& xml) {
    // Starts as VARIANT_TRUE so that a failed load passes the check below only if loadXML itself
    // writes VARIANT_FALSE.
    VARIANT_BOOL loaded = VARIANT_TRUE;
    const HRESULT hr = document_->loadXML(Bstr(xml).value, &loaded);
    EXPECT_EQ(loaded, hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
    return hr;
  }
  static std::wstring Text(IXMLDOMNode* node) {
    BSTR text = nullptr;
    EXPECT_EQ(node->get_text(&text), S_OK);
    std::wstring out(text, SysStringLen(text));
    SysFreeString(text);
    return out;
  }
  // The text of the first match, or "<none>" with the search's result.
  std::wstring Find(const std::wstring& query, HRESULT* result = nullptr) {
    IXMLDOMNode* node = nullptr;
    const HRESULT hr = document_->selectSingleNode(Bstr(query).value, &node);
    if (result) *result = hr;
    if (!node) return L"<none>";
    std::wstring text = Text(node);
    node->Release();
    return text;
  }

  IXMLDOMDocument* document_ = nullptr;
};

TEST_F(DomDocumentTest, FirstElementOfANameInDocumentOrderWithItsWholeText) {
  ASSERT_EQ(Load(L"<?xml version=\"1.0\"?><root><a><v>deep</v></a><v>x<b>y</b>z&amp;</v><v>second</v>"
                 L"<w> \u00e9t\u00e9 </w></root>"),
            S_OK);
  HRESULT hr = E_FAIL;
  EXPECT_EQ(Find(L"//v", &hr), L"deep");  // the nested one comes first in document order
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(Find(L"//a"), L"deep");
  // Descendant texts joined in order with no separator: "deep", then "x" + "y" + "z&", then
  // "second", then " été " with its spaces kept.
  EXPECT_EQ(Find(L"//root"), L"deepxyz&second \u00e9t\u00e9 ");
  EXPECT_EQ(Find(L"//w"), L" \u00e9t\u00e9 ");
  EXPECT_EQ(Find(L"//missing", &hr), L"<none>");
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(Text(document_), L"deepxyz&second \u00e9t\u00e9 ");
  // Only the "//name" form is served.
  for (const wchar_t* query : {L"v", L"/root/v", L"//", L"//a/v", L"//v[1]", L"//*", L"//@id", L""}) {
    EXPECT_EQ(Find(query, &hr), L"<none>") << query;
    EXPECT_EQ(hr, E_INVALIDARG) << query;
  }
}

TEST_F(DomDocumentTest, TextsThatDoNotLoadLeaveAnEmptyDocument) {
  ASSERT_EQ(Load(L"<a>kept?</a>"), S_OK);
  std::wstring nested;
  for (int i = 0; i < 1000; ++i) nested += L"<n>";
  // The sixth text is given its length, 13, because it holds a NUL: 8 characters of <a>x</a>, the
  // NUL, then 4 of <b/>. Without the length the string would stop at the NUL and load as a valid
  // document.
  for (const std::wstring& xml : {std::wstring(), std::wstring(L"<a>"), std::wstring(L"<a></b>"),
                                  std::wstring(L"just text"), std::wstring(L"<!-- only a comment -->"),
                                  std::wstring(L"<a>x</a>\0<b/>", 13), nested}) {
    EXPECT_EQ(Load(xml), S_FALSE) << xml.substr(0, 40);
    HRESULT hr = E_FAIL;
    // An "a" element was loaded before the loop, so finding none shows that the failed load
    // dropped the old content.
    EXPECT_EQ(Find(L"//a", &hr), L"<none>");
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(Text(document_), L"");
  }
  EXPECT_EQ(Load(std::wstring(kMostXmlChars + 1, L' ')), S_FALSE);
}

TEST_F(DomDocumentTest, AFoundNodeOutlivesItsDocumentAndItsNextLoad) {
  ASSERT_EQ(Load(L"<a><b>first</b></a>"), S_OK);
  IXMLDOMNode* node = nullptr;
  ASSERT_EQ(document_->selectSingleNode(Bstr(L"//b").value, &node), S_OK);
  ASSERT_EQ(Load(L"<a><b>second</b></a>"), S_OK);
  document_->Release();
  // TearDown releases document_ unless it is null, so clearing it prevents a second release.
  document_ = nullptr;
  EXPECT_EQ(Text(node), L"first");
  void* same = nullptr;
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMNode, &same), S_OK);
  EXPECT_EQ(node->QueryInterface(IID_IXMLDOMDocument, &same), E_NOINTERFACE);
  // Two references are held, one from selectSingleNode and one from the successful QueryInterface;
  // the refused one added none.
  node->Release();
  node->Release();
}

}  // namespace
