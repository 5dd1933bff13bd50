/*
 * Builds a tree of controls from skin XML, given inline or as a file under the resource path. The
 * first Create overload loads and parses the text into m_doc, and the second walks it: ParseWindow
 * registers fonts, styles, defaults and images with the manager, then Parse and ParseElement
 * create the controls recursively. An Include element runs a nested builder for its own file, with
 * depth and copy counts passed down to bound the work. Problems go through Report, which logs them
 * and keeps the latest for the caller.
 */
#include "duilib/dialog_builder.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <sstream>

#include "duilib/button.h"
#include "duilib/check_box.h"
#include "duilib/combo_box.h"
#include "duilib/container.h"
#include "duilib/control_factory.h"
#include "duilib/edit.h"
#include "duilib/horizontal_layout.h"
#include "duilib/label.h"
#include "duilib/list.h"
#include "duilib/option.h"
#include "duilib/paint_manager.h"
#include "duilib/progress.h"
#include "duilib/rich_edit.h"
#include "duilib/scroll_bar.h"
#include "duilib/slider.h"
#include "duilib/tab_layout.h"
#include "duilib/text.h"
#include "duilib/vertical_layout.h"
#include "win32/text.h"

namespace DuiLib {

namespace {

// A null string becomes an empty one, so callers may pass the result of a missing attribute.
CDuiString Wide(const char* s) { return CDuiString(win32::Utf8ToWide(s ? s : "")); }

bool Is(const CDuiString& tag, LPCTSTR name) { return tag.CompareNoCase(name) == 0; }

struct BuiltinTag {
  LPCTSTR tag;
  CreateClass create;
};

const BuiltinTag kBuiltins[] = {
    {DUI_CTR_CONTROL, &CControlUI::CreateControl},
    {DUI_CTR_CONTAINER, &CContainerUI::CreateControl},
    {DUI_CTR_VERTICALLAYOUT, &CVerticalLayoutUI::CreateControl},
    {DUI_CTR_HORIZONTALLAYOUT, &CHorizontalLayoutUI::CreateControl},
    {DUI_CTR_TABLAYOUT, &CTabLayoutUI::CreateControl},
    {DUI_CTR_LABEL, &CLabelUI::CreateControl},
    {DUI_CTR_TEXT, &CTextUI::CreateControl},
    {DUI_CTR_BUTTON, &CButtonUI::CreateControl},
    {DUI_CTR_OPTION, &COptionUI::CreateControl},
    {DUI_CTR_CHECKBOX, &CCheckBoxUI::CreateControl},
    {DUI_CTR_EDIT, &CEditUI::CreateControl},
    {DUI_CTR_RICHEDIT, &CRichEditUI::CreateControl},
    {DUI_CTR_COMBO, &CComboUI::CreateControl},
    {DUI_CTR_COMBOBOX, &CComboBoxUI::CreateControl},
    {DUI_CTR_LIST, &CListUI::CreateControl},
    {DUI_CTR_LISTHEADER, &CListHeaderUI::CreateControl},
    {DUI_CTR_LISTHEADERITEM, &CListHeaderItemUI::CreateControl},
    {DUI_CTR_LISTLABELELEMENT, &CListLabelElementUI::CreateControl},
    {DUI_CTR_LISTTEXTELEMENT, &CListTextElementUI::CreateControl},
    {DUI_CTR_PROGRESS, &CProgressUI::CreateControl},
    {DUI_CTR_SLIDER, &CSliderUI::CreateControl},
    {DUI_CTR_SCROLLBAR, &CScrollBarUI::CreateControl},
};

// These tags describe resources that ParseWindow handles, so ParseElement skips them instead of
// reporting unknown controls.
bool IsResourceTag(const CDuiString& tag) {
  return Is(tag, L"Window") || Is(tag, L"Font") || Is(tag, L"Image") || Is(tag, L"Default") || Is(tag, L"Style");
}

// Ends the recursion when a skin includes itself, directly or through other files.
constexpr int kMaxIncludeDepth = 16;

}  // namespace

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

void CDialogBuilder::Report(int line, const CDuiString& message) {
  m_sLastError = message;
  CDuiString where = m_sFile;
  if (line > 0) where += CDuiString(L":") + CDuiString(std::to_wstring(line));
  m_sLastLocation = where;
  CPaintManagerUI::Log(std::wstring(where.str()) + L": " + message.str());
}

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR type, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  m_pCallback = pCallback;
  m_sType = type ? type : L"";
  m_doc = std::make_unique<tinyxml2::XMLDocument>();
  if (!xml.m_lpstr || !*xml.m_lpstr) {
    // m_sFile is set before Report in each branch, because Report builds the location from it.
    m_sFile = L"<skin>";
    Report(0, L"no skin file named");
    return nullptr;
  }
  // Leading blanks are skipped only to see whether the argument is XML or a file name; an inline
  // skin may thus start with a line break.
  const wchar_t* p = xml.m_lpstr;
  while (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') ++p;
  std::string text;
  if (*p == L'<') {
    m_sFile = L"<inline skin>";
    text = win32::WideToUtf8(xml.m_lpstr);
  } else {
    m_sFile = xml.m_lpstr;
    std::string path = CPaintManagerUI::ResolveResourceFile(xml.m_lpstr);
    if (path.empty()) {
      Report(0, CDuiString(L"skin file not found under the resource path '") + CPaintManagerUI::GetResourcePath() +
                    L"'");
      return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // A file that could not be opened has its fail bit set without reaching the end, which this
    // test catches.
    if (!in.good() && !in.eof()) {
      Report(0, L"skin file cannot be read");
      return nullptr;
    }
    text = buffer.str();
  }
  if (m_doc->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    Report(m_doc->ErrorLineNum(), CDuiString(L"skin is not well-formed XML: ") + Wide(m_doc->ErrorStr()));
    return nullptr;
  }
  return Create(pCallback, pManager, pParent);
}

// Works on the document that is already loaded and returns null if there is none. m_doc is kept
// afterwards, so another tree can be built from it without reading the file again.
CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  m_pCallback = pCallback;
  if (!m_doc) return nullptr;
  tinyxml2::XMLElement* root = m_doc->RootElement();
  if (!root) {
    Report(0, L"skin has no root element");
    return nullptr;
  }
  CDuiString rootTag = Wide(root->Name());
  if (Is(rootTag, L"Window")) {
    // The resources must be registered before the controls are parsed, because these look up
    // default lists and styles in the manager while they are being built.
    if (pManager) ParseWindow(root, pManager);
    return Parse(root, pParent, pManager);
  }
  // The root element is the one control of this file.
  return ParseElement(root, pParent, pManager);
}

void CDialogBuilder::ParseWindow(tinyxml2::XMLElement* window, CPaintManagerUI* pm) {
  int nextFont = 0;
  for (tinyxml2::XMLElement* el = window->FirstChildElement(); el; el = el->NextSiblingElement()) {
    CDuiString tag = Wide(el->Name());
    auto attr = [&](const char* name, const char* def = "") -> CDuiString {
      const char* v = el->Attribute(name);
      return Wide(v ? v : def);
    };
    if (Is(tag, L"Font")) {
      // A font without an id takes the number after the previous one, starting from 0 in each
      // Window element. With ids missing, 5, missing the fonts become 0, 5 and 6.
      int id = el->IntAttribute("id", nextFont);
      nextFont = id + 1;
      CDuiString name = attr("name", "DejaVu Sans");
      int size = el->IntAttribute("size", 12);
      bool bold = ParseBool(attr("bold"));
      bool underline = ParseBool(attr("underline"));
      bool italic = ParseBool(attr("italic"));
      pm->AddFont(id, name, size, bold, underline, italic);
      if (ParseBool(attr("default"))) pm->SetDefaultFont(name, size, bold, underline, italic);
    } else if (Is(tag, L"Default")) {
      pm->AddDefaultAttributeList(attr("name"), attr("value"));
    } else if (Is(tag, L"Style")) {
      pm->AddStyle(attr("name"), attr("value"));
    } else if (Is(tag, L"Image")) {
      CDuiString name = attr("name");
      if (!name.IsEmpty()) {
        // A missing image is reported, but its entry is still added.
        CheckImageAttribute(el->GetLineNum(), L"image", name);
        pm->AddImage(name, attr("restype"), ParseColor(attr("mask")));
      }
    }
  }
  // An included file's <Window> brings resources, not the window's size.
  if (m_nIncludeDepth > 0) return;
  for (const tinyxml2::XMLAttribute* a = window->FirstAttribute(); a; a = a->Next()) {
    CDuiString name = Wide(a->Name());
    CDuiString value = Wide(a->Value());
    if (Is(name, L"size")) {
      SIZE s = ParseSize(value);
      pm->SetInitSize(s.cx, s.cy);
    } else if (Is(name, L"sizebox")) {
      RECT rc = ParseRect(value);
      pm->SetSizeBox(rc);
    } else if (Is(name, L"caption")) {
      RECT rc = ParseRect(value);
      pm->SetCaptionRect(rc);
    } else if (Is(name, L"roundcorner")) {
      SIZE s = ParseSize(value);
      pm->SetRoundCorner(s.cx, s.cy);
    } else if (Is(name, L"mininfo")) {
      SIZE s = ParseSize(value);
      pm->SetMinInfo(s.cx, s.cy);
    } else if (Is(name, L"maxinfo")) {
      SIZE s = ParseSize(value);
      pm->SetMaxInfo(s.cx, s.cy);
    } else if (Is(name, L"defaultfontcolor")) {
      pm->SetDefaultFontColor(ParseColor(value));
    } else if (Is(name, L"disabledfontcolor")) {
      pm->SetDefaultDisabledColor(ParseColor(value));
    } else if (Is(name, L"linkfontcolor")) {
      pm->SetDefaultLinkFontColor(ParseColor(value));
    } else if (Is(name, L"selectedcolor")) {
      pm->SetDefaultSelectedBkColor(ParseColor(value));
    } else {
      // A window attribute not recognised above is handed to the manager as a custom one instead
      // of being dropped.
      pm->AddWindowCustomAttribute(name, value);
    }
  }
}

// Built-in tags win, so neither the callback nor the factory can replace them. The factory is
// asked last, when the callback is absent or returns null.
CControlUI* CDialogBuilder::CreateByTag(const CDuiString& tag) {
  for (const BuiltinTag& b : kBuiltins)
    if (Is(tag, b.tag)) return b.create();
  if (m_pCallback) {
    CControlUI* c = m_pCallback->CreateControl(tag);
    if (c) return c;
  }
  return CControlFactory::GetInstance()->CreateControl(tag);
}

// Reports an image that cannot be found, but does not keep the attribute from being set.
void CDialogBuilder::CheckImageAttribute(int line, LPCTSTR name, LPCTSTR value) {
  size_t n = wcslen(name);
  // Any attribute whose name ends in "image" is checked, whatever its case: for "bkimage" the
  // comparison starts at offset 2. The length test comes first so that a shorter name does not
  // make the pointer start before the string.
  if (n < 5 || CompareNoCase(name + n - 5, L"image") != 0 || !value || !*value) return;
  TDrawInfo info;
  info.Parse(value);
  if (info.sImageName.IsEmpty()) return;
  if (CPaintManagerUI::ResolveResourceFile(info.sImageName).empty())
    Report(line, CDuiString(L"image '") + info.sImageName + L"' (attribute " + name + L") not found");
}

// Builds the child elements in document order and returns the first control that resulted. With a
// parent the controls belong to it once added; without one the caller owns the single control
// returned.
CControlUI* CDialogBuilder::Parse(tinyxml2::XMLElement* parentNode, CControlUI* pParent, CPaintManagerUI* pm) {
  CControlUI* first = nullptr;
  for (tinyxml2::XMLElement* el = parentNode->FirstChildElement(); el; el = el->NextSiblingElement()) {
    CControlUI* c = ParseElement(el, pParent, pm);
    // Resource tags and failed elements return null, so first stays open until a real control
    // appears.
    if (!first)
      first = c;
    else if (!pParent)
      delete c;  // nothing holds it: only the first is returned
  }
  return first;
}

// Returns null for resource tags, failed elements and controls the parent refuses. Without a
// parent the caller owns the result.
CControlUI* CDialogBuilder::ParseElement(tinyxml2::XMLElement* el, CControlUI* pParent, CPaintManagerUI* pm) {
  CDuiString tag = Wide(el->Name());
  if (IsResourceTag(tag)) return nullptr;
  if (Is(tag, L"Include")) {
    const char* source = el->Attribute("source");
    const int64_t count = el->Int64Attribute("count", 1);
    if (!source || !*source) {
      Report(el->GetLineNum(), L"<Include> without a source");
      return nullptr;
    }
    if (m_nIncludeDepth >= kMaxIncludeDepth) {
      Report(el->GetLineNum(), CDuiString(L"<Include> nested too deeply (a loop?): ") + Wide(source));
      return nullptr;
    }
    // The copies multiply with those of the includes around this one.
    const int allowed = kMaxIncludeCopies / m_nIncludeCopies;
    // The minimum is taken in 64 bits before the cast, so a huge count cannot wrap around. A count
    // of zero or less gives no copies and no report.
    int copies = count < 1 ? 0 : static_cast<int>(std::min<int64_t>(count, allowed));
    if (count > allowed)
      Report(el->GetLineNum(), CDuiString(L"<Include> count ") + CDuiString(std::to_wstring(count)) + L" of " +
                                   Wide(source) + L" limited to " + CDuiString(std::to_wstring(allowed)));
    CControlUI* first = nullptr;
    for (int i = 0; i < copies; ++i) {
      // Each copy gets its own builder, so m_doc and m_sFile of this one stay valid for the
      // elements and reports that follow.
      CDialogBuilder sub;
      sub.m_nIncludeDepth = m_nIncludeDepth + 1;
      // Passes on the product of all the counts so far: a builder at 2 copies that meets a count
      // of 3 hands down 6. Since copies never exceeds allowed, the product stays within
      // kMaxIncludeCopies, and it cannot become zero, which the division above depends on.
      sub.m_nIncludeCopies = m_nIncludeCopies * copies;
      CControlUI* c = sub.Create(Wide(source).GetData(), m_sType, m_pCallback, pm, pParent);
      // The nested builder has already logged its error; copying it lets the caller of the
      // outermost builder see it too.
      if (!sub.GetLastErrorMessage().IsEmpty()) {
        m_sLastError = sub.GetLastErrorMessage();
        m_sLastLocation = sub.GetLastErrorLocation();
      }
      if (!first)
        first = c;
      else if (!pParent)
        delete c;  // a copy nothing holds
    }
    return first;
  }
  CControlUI* control = CreateByTag(tag);
  if (!control) {
    Report(el->GetLineNum(), CDuiString(L"unknown control tag <") + tag + L">");
    return nullptr;
  }
  // Children first: the control's own attributes come after them.
  if (el->FirstChildElement()) Parse(el, control, pm);
  if (pm) {
    // Must come before any attribute, so that a style is looked up at once and takes effect in its
    // written order. Init is not run here because the control is still unfinished.
    control->SetManager(pm, pParent, false);
    // Defaults are found by the tag as written and applied first, so the element's own attributes
    // override them.
    LPCTSTR defaults = pm->GetDefaultAttributeList(tag);
    if (defaults) control->ApplyAttributeList(defaults);
  }
  for (const tinyxml2::XMLAttribute* a = el->FirstAttribute(); a; a = a->Next()) {
    CDuiString name = Wide(a->Name());
    CDuiString value = Wide(a->Value());
    CheckImageAttribute(el->GetLineNum(), name, value);
    control->SetAttribute(name, value);
  }
  if (pParent) {
    auto* container = static_cast<IContainerUI*>(pParent->GetInterface(DUI_CTR_ICONTAINER));
    // A parent that is no container, or that refuses the child, does not take ownership, so the
    // control has to be deleted here.
    if (!container || !container->Add(control)) {
      delete control;
      return nullptr;
    }
  }
  return control;
}

}  // namespace DuiLib
