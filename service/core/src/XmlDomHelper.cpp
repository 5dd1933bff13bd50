/*
 * Loads XML into an MSXML document and reads the text of single nodes, with strings crossing as
 * UTF-8. The thread must join COM first, then create a document, load it and query it. Setup and
 * loading throw on failure, while a lookup returns an empty string.
 */
#include "service/XmlDomHelper.h"

#include <stdexcept>

#include "win32/text.h"

namespace {

// The caller frees the result, which is null when memory runs out.
BSTR ToBstr(const std::string& text) {
  const std::wstring wide = win32::Utf8ToWide(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

// Pair ComUninitialize with an S_OK return only; RPC_E_CHANGED_MODE means that no join was added.
HRESULT ComInitialize() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (hr == S_OK || hr == RPC_E_CHANGED_MODE) return hr;
  // Already joined: that join is given back before the throw, so the
  // thread's apartment count stays as the caller had it.
  if (hr == S_FALSE) CoUninitialize();
  throw std::runtime_error("CoInitializeEx error.");
}

void ComUninitialize() { CoUninitialize(); }

// On success the caller owns one reference and must release it; on failure the pointer is null.
void CreateDomDocument(IXMLDOMDocument** document) {
  if (!document) throw std::runtime_error("CoCreateInstance DOMDocument60 error.");
  *document = nullptr;
  const HRESULT hr = CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                      reinterpret_cast<void**>(document));
  if (FAILED(hr) || !*document) {
    *document = nullptr;
    throw std::runtime_error("CoCreateInstance DOMDocument60 error.");
  }
}

void LoadXml(IXMLDOMDocument* document, const std::string& xml) {
  if (!document) throw std::runtime_error("loadXML error.");
  BSTR text = ToBstr(xml);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = text ? document->loadXML(text, &loaded) : E_OUTOFMEMORY;
  SysFreeString(text);
  // Malformed XML returns S_FALSE, which SUCCEEDED would let through.
  if (hr != S_OK) throw std::runtime_error("loadXML error.");
}

std::string GetNodeText(IXMLDOMDocument* document, const std::string& name) {
  if (!document) return {};
  // The name becomes part of an XPath query that matches at any depth; the first match in document
  // order wins.
  BSTR query = ToBstr("//" + name);
  IXMLDOMNode* node = nullptr;
  const HRESULT found = query ? document->selectSingleNode(query, &node) : E_OUTOFMEMORY;
  SysFreeString(query);
  if (found != S_OK || !node) {
    if (node) node->Release();
    return {};
  }
  BSTR text = nullptr;
  const HRESULT read = node->get_text(&text);
  // The text is a separate allocation, so the node can go before it is read.
  node->Release();
  std::string out;
  if (SUCCEEDED(read) && text) out = win32::WideToUtf8(std::wstring_view(text, SysStringLen(text)));
  SysFreeString(text);
  return out;
}
