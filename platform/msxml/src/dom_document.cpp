// The DOM document class over a tinyxml2 tree. A node found in a document
// shares that document's tree, so it stays valid after the document loads
// another text or is released. Walks are iterative: a tree's depth never
// reaches the stack (tinyxml2 also refuses texts nested deeper than its
// bound).
#include <tinyxml2.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "com/class_table.h"
#include "msxml/xml_dom.h"
#include "win32/text.h"

namespace {

using Tree = std::shared_ptr<const tinyxml2::XMLDocument>;

// The next node after `node` in document order within `top`'s subtree
// (children first), or null at its end.
const tinyxml2::XMLNode* Next(const tinyxml2::XMLNode* node, const tinyxml2::XMLNode* top) {
  if (node->FirstChild()) return node->FirstChild();
  for (; node && node != top; node = node->Parent())
    if (node->NextSibling()) return node->NextSibling();
  return nullptr;
}

std::string TextOf(const tinyxml2::XMLNode* top) {
  std::string text;
  for (const tinyxml2::XMLNode* n = top; n; n = Next(n, top))
    if (n->ToText()) text += n->Value();
  return text;
}

// The name of a "//name" query; empty for any other form.
std::string QueriedName(BSTR query) {
  const std::wstring_view q(query ? query : L"", query ? SysStringLen(query) : 0);
  if (q.size() < 3 || q.substr(0, 2) != L"//") return {};
  const std::wstring_view name = q.substr(2);
  if (name.find_first_of(L"/[]@*()|=!<>'\" \t\r\n") != std::wstring_view::npos) return {};
  if (name.find(L'\0') != std::wstring_view::npos) return {};
  return win32::WideToUtf8(name);
}

BSTR ToBstr(const std::string& utf8) {
  const std::wstring wide = win32::Utf8ToWide(utf8);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

template <class Interface>
class Object : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// What documents and nodes share: a node of a tree.
template <class Interface>
class NodeBase : public Object<Interface> {
 public:
  HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = ToBstr(node_ ? TextOf(node_) : std::string());
    return *text ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) override;

 protected:
  Tree tree_;
  const tinyxml2::XMLNode* node_ = nullptr;
};

class Node final : public NodeBase<IXMLDOMNode> {
 public:
  Node(Tree tree, const tinyxml2::XMLNode* node) {
    tree_ = std::move(tree);
    node_ = node;
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IXMLDOMNode) return E_NOINTERFACE;
    *object = static_cast<IXMLDOMNode*>(this);
    AddRef();
    return S_OK;
  }
};

template <class Interface>
HRESULT NodeBase<Interface>::selectSingleNode(BSTR query, IXMLDOMNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  const std::string name = QueriedName(query);
  if (name.empty()) return E_INVALIDARG;
  if (!tree_) return S_FALSE;
  // "//" searches from the document, whichever node is asked.
  for (const tinyxml2::XMLNode* n = tree_.get(); n; n = Next(n, tree_.get())) {
    const tinyxml2::XMLElement* element = n->ToElement();
    if (element && name == element->Name()) {
      *node = new Node(tree_, element);
      return S_OK;
    }
  }
  return S_FALSE;
}

class Document final : public NodeBase<IXMLDOMDocument> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IXMLDOMNode && riid != IID_IXMLDOMDocument) return E_NOINTERFACE;
    *object = static_cast<IXMLDOMDocument*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT loadXML(BSTR xml, VARIANT_BOOL* loaded) override {
    if (loaded) *loaded = VARIANT_FALSE;
    tree_.reset();
    node_ = nullptr;
    const UINT length = xml ? SysStringLen(xml) : 0;
    if (length == 0 || length > kMostXmlChars) return S_FALSE;
    const std::wstring_view wide(xml, length);
    if (wide.find(L'\0') != std::wstring_view::npos) return S_FALSE;
    const std::string text = win32::WideToUtf8(wide);
    auto tree = std::make_shared<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    if (tree->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !tree->RootElement()) return S_FALSE;
    tree_ = std::move(tree);
    node_ = tree_.get();
    if (loaded) *loaded = VARIANT_TRUE;
    return S_OK;
  }
};

IUnknown* CreateDocument() { return static_cast<IXMLDOMDocument*>(new Document); }

}  // namespace

extern "C" {
extern const int orvessa_msxml_com_classes;
const int orvessa_msxml_com_classes = RegisterComClass(CLSID_DOMDocument60, CreateDocument) ? 1 : 0;
}
