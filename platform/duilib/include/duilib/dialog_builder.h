// CDialogBuilder: builds a control tree from skin XML. The root <Window>
// element sets the window's size, caption area, minimum size and round
// corners and holds <Font>, <Default>, <Style> and <Include> elements.
// Controls are made from the kit's tags, then from the callback's
// CreateControl, then from the factory's registrations; a control's children
// are added before its own attributes are applied, in the XML's order; a
// child that its parent's Add refuses is dropped. A missing, malformed or
// unknown-tag skin is reported with the file and line through
// CPaintManagerUI::Log, never by crashing. A file whose root is not <Window>
// stands for the one control its root element describes. Without a parent
// the first top-level control is returned and every other one is freed.
// <Include count="n"> builds the file n times, at most kMaxIncludeCopies
// times with the counts of the includes around it multiplied in.
#pragma once

#include <memory>

#include "duilib/dui_string.h"
#include "win32/types.h"

namespace tinyxml2 {
class XMLElement;
class XMLDocument;
}  // namespace tinyxml2

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

// A skin named by file (relative to the resource path) or given as XML text
// (starting with '<'). Numeric resource ids name no file here (there are no
// resources), so they build nothing.
class STRINGorID {
 public:
  STRINGorID(LPCTSTR lpString) : m_lpstr(lpString) {}
  STRINGorID(UINT) : m_lpstr(nullptr) {}
  LPCTSTR m_lpstr;
};

class CDialogBuilder {
 public:
  static constexpr int kMaxIncludeCopies = 10000;

  CDialogBuilder();
  ~CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // Builds again from the XML the last Create loaded.
  CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr, CPaintManagerUI* pManager = nullptr,
                     CControlUI* pParent = nullptr);

  // The last problem met (empty when there was none) and where.
  const CDuiString& GetLastErrorMessage() const { return m_sLastError; }
  const CDuiString& GetLastErrorLocation() const { return m_sLastLocation; }

 private:
  CControlUI* Parse(tinyxml2::XMLElement* parent, CControlUI* pParent, CPaintManagerUI* pManager);
  CControlUI* ParseElement(tinyxml2::XMLElement* element, CControlUI* pParent, CPaintManagerUI* pManager);
  void ParseWindow(tinyxml2::XMLElement* window, CPaintManagerUI* pManager);
  CControlUI* CreateByTag(const CDuiString& tag);
  void Report(int line, const CDuiString& message);
  void CheckImageAttribute(int line, LPCTSTR name, LPCTSTR value);

  std::unique_ptr<tinyxml2::XMLDocument> m_doc;
  CDuiString m_sFile;
  CDuiString m_sType;
  IDialogBuilderCallback* m_pCallback = nullptr;
  CDuiString m_sLastError;
  CDuiString m_sLastLocation;
  int m_nIncludeDepth = 0;
  int m_nIncludeCopies = 1;  // copies of this file the includes around it make
};

}  // namespace DuiLib
