// The XML DOM's document and node interfaces, the subset this build serves:
// a document loads a text (loadXML), finds the first element of a name in
// document order (selectSingleNode with "//name") and gives the text of a
// node and its descendants (get_text). CoCreateInstance makes the document
// from CLSID_DOMDocument60 once msxml is linked.
#pragma once

#include "com/bstr.h"
#include "com/com.h"
#include "com/dispatch.h"  // VARIANT_BOOL

inline constexpr IID IID_IXMLDOMNode{0x3C1F7A20, 0x5E2B, 0x4C6D, {0x9A, 0x41, 0x7D, 0x22, 0x0B, 0x58, 0xE1, 0x90}};
inline constexpr IID IID_IXMLDOMDocument{
    0x3C1F7A21, 0x5E2B, 0x4C6D, {0x9A, 0x41, 0x7D, 0x22, 0x0B, 0x58, 0xE1, 0x90}};
inline constexpr CLSID CLSID_DOMDocument60{
    0x3C1F7A2F, 0x5E2B, 0x4C6D, {0x9A, 0x41, 0x7D, 0x22, 0x0B, 0x58, 0xE1, 0x90}};

class IXMLDOMNode : public IUnknown {
 public:
  // The concatenated text of the node and its descendants, in document
  // order, as a BSTR the caller frees.
  virtual HRESULT get_text(BSTR* text) = 0;
  // The first element matching `query` in document order: S_OK with the
  // node, S_FALSE with null when none matches; E_INVALIDARG for a query
  // other than "//name".
  virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

class IXMLDOMDocument : public IXMLDOMNode {
 public:
  // Replaces the document with the parsed text: S_OK, or S_FALSE (and an
  // empty document) when the text does not parse or is over the bound.
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* loaded) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

// The longest text loadXML takes, in characters.
inline constexpr UINT kMostXmlChars = 16u << 20;
