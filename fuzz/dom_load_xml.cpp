// The DOM document's load and search over arbitrary text: loadXML gives
// S_OK or S_FALSE; after S_FALSE nothing is found and the text is empty;
// a found element's text is never longer than what was loaded; the next
// load is not disturbed by the last.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "com/bstr.h"
#include "com/com.h"
#include "msxml/xml_dom.h"
#include "win32/text.h"

namespace {

std::wstring TextOf(IXMLDOMNode* node) {
  BSTR text = nullptr;
  FUZZ_CHECK(node->get_text(&text) == S_OK);
  std::wstring out(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

IXMLDOMDocument* Document() {
  static IXMLDOMDocument* document = [] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IXMLDOMDocument* d = nullptr;
    FUZZ_CHECK(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&d)) == S_OK);
    return d;
  }();
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::string name(in.Take(in.Below(8)));
  const std::wstring xml = win32::Utf8ToWide(in.Take(in.remaining()));
  IXMLDOMDocument* document = Document();
  BSTR text = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
  VARIANT_BOOL loaded = VARIANT_TRUE;
  const HRESULT hr = document->loadXML(text, &loaded);
  SysFreeString(text);
  FUZZ_CHECK(hr == S_OK || hr == S_FALSE);
  FUZZ_CHECK((hr == S_OK) == (loaded == VARIANT_TRUE));
  const std::wstring all = TextOf(document);
  FUZZ_CHECK(hr == S_OK || all.empty());
  FUZZ_CHECK(all.size() <= xml.size());
  for (const std::wstring& query : {L"//" + win32::Utf8ToWide(name), std::wstring(L"//a")}) {
    BSTR q = SysAllocStringLen(query.data(), static_cast<UINT>(query.size()));
    IXMLDOMNode* node = nullptr;
    const HRESULT found = document->selectSingleNode(q, &node);
    SysFreeString(q);
    if (found == S_OK) {
      FUZZ_CHECK(node && hr == S_OK);
      FUZZ_CHECK(TextOf(node).size() <= all.size());
      node->Release();
    } else {
      FUZZ_CHECK(!node && (found == S_FALSE || found == E_INVALIDARG));
    }
  }
  return 0;
}
