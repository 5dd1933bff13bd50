/*
 * Runs one window's tree of controls: it turns window messages into control events, lays the tree
 * out, paints it, and keeps the fonts, images, styles and timers the controls use. MessageHandler
 * is the main way in; mouse messages go on to HandleMouse, which tracks the hovered and pressed
 * controls, and WM_PAINT leads to PaintToDC, which brings the layout up to date first.
 * Notifications go out at once or wait in a queue drained by a posted WM_DUI_ASYNC_NOTIFY. The
 * manager holds plain pointers to controls, so ReapObjects must clear them before a control is
 * deleted.
 */
#include "duilib/paint_manager.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "combo_drop.h"
#include "duilib/label.h"
#include "duilib/render_engine.h"
#include "duilib/rich_edit.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/text.h"
#include "window_bridge.h"

namespace DuiLib {

namespace {

// State shared by all managers of the process; take lock around each access. The mutex is not
// recursive, so no callback may run while it is held.
struct Globals {
  std::mutex lock;
  HINSTANCE instance = nullptr;
  CDuiString resourcePath;
  CDuiString currentPath;
  std::function<void(const std::wstring&)> logHook;
  std::vector<CPaintManagerUI*> managers;
};

// A function-local static is built on first use, so the state is ready even for callers that run
// during static initialisation.
Globals& G() {
  static Globals g;
  return g;
}

// A control counts as enabled only if every ancestor is too. Null gives true, as there is nothing
// to forbid it.
bool EffectivelyEnabled(const CControlUI* c) {
  for (; c; c = c->GetParent())
    if (!c->IsEnabled()) return false;
  return true;
}

// Accepts whatever control it is offered: the point test is left to the tree search, which the
// callers start with UIFIND_HITTEST and the point as data.
CControlUI* FindByPoint(CControlUI* c, LPVOID) { return c; }

CControlUI* FindByName(CControlUI* c, LPVOID data) {
  const auto* name = static_cast<const wchar_t*>(data);
  return c->GetName() == name ? c : nullptr;
}

// Collects instead of finding: returning null tells the search to go on, so that it visits the
// remaining candidates as well.
CControlUI* FindUpdateNeeded(CControlUI* c, LPVOID data) {
  static_cast<std::vector<CControlUI*>*>(data)->push_back(c);
  return nullptr;
}

std::string Narrow(const std::wstring& w) { return win32::WideToUtf8(w); }

// The registration lists (notifiers, message filters, post-paint controls)
// hold each entry once: adding null or an entry already there fails, and so
// does removing one that is not there.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* entry) {
  if (!entry || std::find(list.begin(), list.end(), entry) != list.end()) return false;
  list.push_back(entry);
  return true;
}

template <typename T>
bool RemoveOnce(std::vector<T*>& list, T* entry) {
  auto it = std::find(list.begin(), list.end(), entry);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Finds an existing path, matching each component without regard to
// letter case when the exact name does not exist.
std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& p) {
  std::error_code ec;
  // The exact spelling wins and saves listing directories.
  if (std::filesystem::exists(p, ec)) return p;
  std::filesystem::path out = p.root_path();
  for (const auto& part : p.relative_path()) {
    std::filesystem::path next = out / part;
    if (!std::filesystem::exists(next, ec)) {
      bool found = false;
      // For a relative path `out` starts empty, and an empty path cannot be listed, so the current
      // directory is read instead. The match is then stored without a "./" prefix.
      std::filesystem::path dir = out.empty() ? std::filesystem::path(".") : out;
      for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (CompareNoCase(win32::Utf8ToWide(entry.path().filename().string()).c_str(),
                          win32::Utf8ToWide(part.string()).c_str()) == 0) {
          next = out.empty() ? entry.path().filename() : out / entry.path().filename();
          found = true;
          break;
        }
      }
      // One component without a match ends the search; the empty path tells the caller that
      // nothing was found. For "img/Ok.PNG" a directory "Img" holding "ok.png" matches in two
      // steps and gives "Img/ok.png".
      if (!found) return {};
    }
    out = next;
  }
  return out;
}

}  // namespace

// ---- process-wide ----

HINSTANCE CPaintManagerUI::GetInstance() {
  std::lock_guard<std::mutex> l(G().lock);
  return G().instance;
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst) {
  std::lock_guard<std::mutex> l(G().lock);
  G().instance = hInst;
}

CDuiString CPaintManagerUI::GetInstancePath() {
  std::wstring p = win32::Utf8ToWide(win32::host::ProgramDir().string());
  if (!p.empty() && p.back() != L'/') p.push_back(L'/');
  return CDuiString(p);
}

CDuiString CPaintManagerUI::GetCurrentPath() {
  std::error_code ec;
  std::wstring p = win32::Utf8ToWide(std::filesystem::current_path(ec).string());
  if (!p.empty() && p.back() != L'/') p.push_back(L'/');
  return CDuiString(p);
}

void CPaintManagerUI::SetCurrentPath(LPCTSTR pStrPath) {
  if (!pStrPath) return;
  std::error_code ec;
  std::filesystem::current_path(Narrow(pStrPath), ec);
}

const CDuiString& CPaintManagerUI::GetResourcePath() {
  std::lock_guard<std::mutex> l(G().lock);
  return G().resourcePath;
}

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
  std::wstring p = pStrPath ? pStrPath : L"";
  // Stored with forward slashes and one at the end, so "res\skin" becomes "res/skin/". Null or an
  // empty string clears the path.
  for (auto& c : p)
    if (c == L'\\') c = L'/';
  if (!p.empty() && p.back() != L'/') p.push_back(L'/');
  std::lock_guard<std::mutex> l(G().lock);
  G().resourcePath = p;
}

void CPaintManagerUI::SetLogHook(std::function<void(const std::wstring&)> hook) {
  std::lock_guard<std::mutex> l(G().lock);
  G().logHook = std::move(hook);
}

void CPaintManagerUI::Log(const std::wstring& message) {
  // The hook is copied under the lock and called after it is released, so it may itself call Log
  // or SetLogHook without deadlock.
  std::function<void(const std::wstring&)> hook;
  {
    std::lock_guard<std::mutex> l(G().lock);
    hook = G().logHook;
  }
  std::string line = "duilib: " + Narrow(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (hook) hook(message);
}

// Turns a resource name into the path of an existing file, or an empty string. Drive paths are
// mapped by the host and returned without a check that the file exists; other names are tried as
// absolute paths and then below the resource path.
std::string CPaintManagerUI::ResolveResourceFile(LPCTSTR pStrFile) {
  if (!pStrFile || !*pStrFile) return {};
  std::wstring name = pStrFile;
  for (auto& c : name)
    if (c == L'\\') c = L'/';
  // Windows drive paths go through the host's mapping.
  if (name.size() > 2 && name[1] == L':') return win32::host::ToNative(std::wstring_view(pStrFile));
  std::error_code ec;
  if (!name.empty() && name[0] == L'/' && std::filesystem::exists(Narrow(name), ec)) return Narrow(name);
  // A leading slash that named no existing path is dropped, so "/img/a.png" is looked up as
  // "img/a.png" below the resource path. A name made of slashes alone gives nothing.
  size_t start = name.find_first_not_of(L'/');
  if (start == std::wstring::npos) return {};
  std::wstring rel;
  for (size_t i = start; i < name.size(); ++i) {
    if (name[i] == L'/' && !rel.empty() && rel.back() == L'/') continue;  // "a//b" is "a/b"
    rel.push_back(name[i]);
  }
  std::filesystem::path base = Narrow(GetResourcePath().str());
  std::filesystem::path full = base.empty() ? std::filesystem::path(Narrow(rel)) : base / Narrow(rel);
  // Normalising first removes "." and ".." parts, which would otherwise be matched one by one
  // against directory entries. With no resource path set, the name is relative to the current
  // directory.
  std::filesystem::path found = ResolveCaseInsensitive(full.lexically_normal());
  if (found.empty() || !std::filesystem::is_regular_file(found, ec)) return {};
  return found.string();
}

// Pumps until PumpOne returns false. Each message is offered to TranslateMessage, which lets the
// pre-message filters of the target window take it.
void CPaintManagerUI::MessageLoop() {
  while (bridge::PumpOne([](MSG& msg) { return TranslateMessage(&msg); })) {
  }
}

bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
  // Works on a copy so that filters run without the lock: a filter that creates or destroys a
  // window leads to Init or the destructor, and both take the same mutex.
  std::vector<CPaintManagerUI*> managers;
  {
    std::lock_guard<std::mutex> l(G().lock);
    managers = G().managers;
  }
  for (CPaintManagerUI* pm : managers) {
    // Only managers whose paint window is the message's own target are asked; a message for a
    // child window matches none of them.
    if (pm->m_hWndPaint != pMsg->hwnd) continue;
    LRESULT lRes = 0;
    if (pm->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes)) return true;
  }
  return false;
}

void CPaintManagerUI::Term() {}

// ---- instance ----

CPaintManagerUI::CPaintManagerUI() {
  // A one-pixel surface is enough, since this DC is there to read font metrics. It needs no
  // window, so fonts can be made before Init. The two calls at the end give up only this
  // function's own references.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  m_hDcMeasure = win32::gdi::CreateDcForCairo(cr, 1, 1);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// The order matters. The manager leaves the global list first, so that TranslateMessage no longer
// finds it, and stops the timers that refer to its controls. The controls go next, while groups,
// fonts and images still exist, because their destructors may call back into the manager.
CPaintManagerUI::~CPaintManagerUI() {
  {
    std::lock_guard<std::mutex> l(G().lock);
    auto& v = G().managers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  RemoveAllTimers();
  bridge::DestroyTip(m_hwndTooltip);
  m_hwndTooltip = nullptr;
  m_pTipFor = nullptr;
  // The member is cleared before the delete, so that code called from the destructors finds no
  // root instead of a half-destroyed tree.
  CControlUI* root = m_pRoot;
  m_pRoot = nullptr;
  delete root;
  RunDelayedCleanup();
  // Only after the controls: an option's destructor takes itself out of its group through the
  // manager.
  RemoveAllOptionGroups();
  RemoveAllFonts();
  RemoveAllImages();
  // The smart pointer frees the TFontInfo but not the GDI font in it, which needs its own
  // DeleteObject.
  if (m_fonts.defaultFont && m_fonts.defaultFont->hFont) DeleteObject(m_fonts.defaultFont->hFont);
  win32::gdi::DeleteDcForCairo(m_hDcMeasure);
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR pstrName) {
  m_hWndPaint = hWnd;
  m_sName = pstrName ? pstrName : L"";
  std::lock_guard<std::mutex> l(G().lock);
  auto& v = G().managers;
  // A second Init may change the window or the name without listing the manager twice.
  if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}

HWND CPaintManagerUI::GetPaintWindow() const { return m_hWndPaint; }
HDC CPaintManagerUI::GetPaintDC() const { return m_hDcMeasure; }
LPCTSTR CPaintManagerUI::GetName() const { return m_sName; }

POINT CPaintManagerUI::GetMousePos() const {
  long long v = m_llLastMousePos.load();
  return POINT{static_cast<LONG>(static_cast<int32_t>(v >> 32)), static_cast<LONG>(static_cast<int32_t>(v & 0xFFFFFFFF))};
}

void CPaintManagerUI::SetMousePos(POINT pt) {
  // Packs both coordinates into one 64-bit value, so a reader never sees x of one position with y
  // of another. The cast to uint32_t stops a negative y from spreading its sign over x: (3, -2) is
  // stored as 0x00000003FFFFFFFE, and GetMousePos casts each half back to a signed 32-bit number.
  m_llLastMousePos.store((static_cast<long long>(pt.x) << 32) | static_cast<uint32_t>(pt.y));
}

// Without a window, or when the window cannot be asked, the initial size stands in, so layout can
// work before the window exists.
RECT CPaintManagerUI::ClientRect() const {
  RECT rc{0, 0, 0, 0};
  if (m_hWndPaint && bridge::ClientRect(m_hWndPaint, &rc)) return rc;
  return RECT{0, 0, m_szInitWindowSize.cx, m_szInitWindowSize.cy};
}

SIZE CPaintManagerUI::GetClientSize() const {
  RECT rc = ClientRect();
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}
SIZE CPaintManagerUI::GetInitSize() { return m_szInitWindowSize; }
void CPaintManagerUI::SetInitSize(int cx, int cy) {
  // Keeps the size unscaled and scales it for the window only. Sizes of zero or less are stored
  // but do not resize the window.
  m_szInitWindowSize = SIZE{cx, cy};
  if (m_hWndPaint && cx > 0 && cy > 0) bridge::Resize(m_hWndPaint, m_dpi.Scale(cx), m_dpi.Scale(cy));
}
RECT& CPaintManagerUI::GetSizeBox() { return m_rcSizeBox; }
void CPaintManagerUI::SetSizeBox(RECT& rcSizeBox) { m_rcSizeBox = rcSizeBox; }
RECT& CPaintManagerUI::GetCaptionRect() { return m_rcCaption; }
void CPaintManagerUI::SetCaptionRect(RECT& rcCaption) { m_rcCaption = rcCaption; }
SIZE CPaintManagerUI::GetRoundCorner() const { return m_szRoundCorner; }
void CPaintManagerUI::SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
SIZE CPaintManagerUI::GetMinInfo() const { return m_szMinWindow; }
void CPaintManagerUI::SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
SIZE CPaintManagerUI::GetMaxInfo() const { return m_szMaxWindow; }
void CPaintManagerUI::SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
CDPI* CPaintManagerUI::GetDPIObj() { return &m_dpi; }
void CPaintManagerUI::SetDPI(int iDPI) {
  m_dpi.SetScale(static_cast<UINT>(iDPI));
  NeedUpdate();
}

// ---- resources ----

void CPaintManagerUI::UseParentResource(CPaintManagerUI* pm) { m_pParentResourcePM = pm == this ? nullptr : pm; }
CPaintManagerUI* CPaintManagerUI::GetParentResource() const { return m_pParentResourcePM; }

// For the default colours a parent resource manager wins over the local value, and the question
// goes up the whole chain. Fonts, images, styles and attribute lists work the other way round and
// look here first.
DWORD CPaintManagerUI::GetDefaultDisabledColor() const {
  return m_pParentResourcePM ? m_pParentResourcePM->GetDefaultDisabledColor() : m_dwDefaultDisabledColor;
}
void CPaintManagerUI::SetDefaultDisabledColor(DWORD c) { m_dwDefaultDisabledColor = c; }
DWORD CPaintManagerUI::GetDefaultFontColor() const {
  return m_pParentResourcePM ? m_pParentResourcePM->GetDefaultFontColor() : m_dwDefaultFontColor;
}
void CPaintManagerUI::SetDefaultFontColor(DWORD c) { m_dwDefaultFontColor = c; }
DWORD CPaintManagerUI::GetDefaultLinkFontColor() const {
  return m_pParentResourcePM ? m_pParentResourcePM->GetDefaultLinkFontColor() : m_dwDefaultLinkFontColor;
}
void CPaintManagerUI::SetDefaultLinkFontColor(DWORD c) { m_dwDefaultLinkFontColor = c; }
DWORD CPaintManagerUI::GetDefaultSelectedBkColor() const {
  return m_pParentResourcePM ? m_pParentResourcePM->GetDefaultSelectedBkColor() : m_dwDefaultSelectedBkColor;
}
void CPaintManagerUI::SetDefaultSelectedBkColor(DWORD c) { m_dwDefaultSelectedBkColor = c; }

TFontInfo* CPaintManagerUI::MakeFontInfo(LPCTSTR name, int size, bool bold, bool underline, bool italic) {
  LOGFONTW lf{};
  // A negative height asks GDI for the character height without internal leading. The DPI scale is
  // applied here, once, when the font is made. A size of zero or less draws as 12, but iSize keeps
  // the number asked for.
  lf.lfHeight = -m_dpi.Scale(size > 0 ? size : 12);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = underline;
  lf.lfItalic = italic;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed, so a longer name is cut
  // and still terminated.
  std::wcsncpy(lf.lfFaceName, name && *name ? name : L"DejaVu Sans", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return nullptr;
  auto* info = new TFontInfo();
  info->hFont = font;
  info->sFontName = lf.lfFaceName;
  info->iSize = size;
  info->bBold = bold;
  info->bUnderline = underline;
  info->bItalic = italic;
  // Metrics can be read only for the selected font. The former one is put back so that the DC does
  // not hold on to a font that may be deleted later.
  HGDIOBJ old = SelectObject(m_hDcMeasure, font);
  GetTextMetricsW(m_hDcMeasure, &info->tm);
  SelectObject(m_hDcMeasure, old);
  return info;
}

// The built-in default is made on first need, and only by a manager that has neither a default of
// its own nor a parent. If it cannot be made the result is null, and the next call tries again.
TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
  if (m_fonts.defaultFont) return m_fonts.defaultFont.get();
  if (m_pParentResourcePM) return m_pParentResourcePM->GetDefaultFontInfo();
  m_fonts.defaultFont.reset(MakeFontInfo(L"DejaVu Sans", 12, false, false, false));
  return m_fonts.defaultFont.get();
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                                     bool) {
  // The new font is made before the old one is deleted, so a failure leaves the present default in
  // place.
  TFontInfo* info = MakeFontInfo(pStrFontName, nSize, bBold, bUnderline, bItalic);
  if (!info) return;
  if (m_fonts.defaultFont && m_fonts.defaultFont->hFont) DeleteObject(m_fonts.defaultFont->hFont);
  m_fonts.defaultFont.reset(info);
}

DWORD CPaintManagerUI::GetCustomFontCount(bool) const { return static_cast<DWORD>(m_fonts.fonts.size()); }

HFONT CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                               bool) {
  TFontInfo* info = MakeFontInfo(pStrFontName, nSize, bBold, bUnderline, bItalic);
  if (!info) return nullptr;
  auto it = m_fonts.fonts.find(id);
  // Adding an id again replaces its font: the old GDI handle is deleted here and the old TFontInfo
  // by reset. Handles and pointers fetched earlier for this id are dead from then on.
  if (it != m_fonts.fonts.end()) DeleteObject(it->second->hFont);
  m_fonts.fonts[id].reset(info);
  return info->hFont;
}

HFONT CPaintManagerUI::GetFont(int id) {
  TFontInfo* info = GetFontInfo(id);
  // GetFontInfo already falls back to the default font, so the stock font is used only when that
  // could not be made either.
  return info ? info->hFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Finds a font by its full description and never makes one: the size must equal the unscaled size
// given to AddFont. Null means neither this manager nor its parents have it.
HFONT CPaintManagerUI::GetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic) {
  for (auto& [id, info] : m_fonts.fonts)
    if (info->sFontName == pStrFontName && info->iSize == nSize && info->bBold == bBold &&
        info->bUnderline == bUnderline && info->bItalic == bItalic)
      return info->hFont;
  if (m_pParentResourcePM) return m_pParentResourcePM->GetFont(pStrFontName, nSize, bBold, bUnderline, bItalic);
  return nullptr;
}

int CPaintManagerUI::GetFontIndex(HFONT hFont, bool) {
  for (auto& [id, info] : m_fonts.fonts)
    if (info->hFont == hFont) return id;
  // -1 stands for a font that is not in this manager's own list. Parents and the default font are
  // not searched.
  return -1;
}

bool CPaintManagerUI::FindFont(HFONT hFont) { return GetFontIndex(hFont) >= 0; }

TFontInfo* CPaintManagerUI::GetFontInfo(int id) {
  auto it = m_fonts.fonts.find(id);
  if (it != m_fonts.fonts.end()) return it->second.get();
  if (m_pParentResourcePM) {
    // The parent is asked only when it holds the id itself. Otherwise its own fallback would
    // answer, and this manager's default font would never be used.
    if (m_pParentResourcePM->m_fonts.fonts.count(id)) return m_pParentResourcePM->GetFontInfo(id);
  }
  return GetDefaultFontInfo();
}

// An unknown handle ends at the default font of the last manager in the parent chain.
TFontInfo* CPaintManagerUI::GetFontInfo(HFONT hFont) {
  for (auto& [id, info] : m_fonts.fonts)
    if (info->hFont == hFont) return info.get();
  if (m_pParentResourcePM) return m_pParentResourcePM->GetFontInfo(hFont);
  return GetDefaultFontInfo();
}

void CPaintManagerUI::RemoveAllFonts(bool) {
  for (auto& [id, info] : m_fonts.fonts) DeleteObject(info->hFont);
  m_fonts.fonts.clear();
}

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR bitmap) { return GetImageEx(bitmap); }

const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask, bool bUseHSL) {
  if (!bitmap || !*bitmap) return nullptr;
  std::wstring key = bitmap;
  // The mask is part of the key, because the same file loaded with another mask is another image:
  // "ok.png" with mask 255 is kept as "ok.png#255".
  if (mask) key += L"#" + std::to_wstring(mask);
  auto it = m_mImageHash.find(key);
  // A found entry may hold null, the mark of a load that failed; it is returned without another
  // try.
  if (it != m_mImageHash.end()) return it->second.get();
  if (m_pParentResourcePM) {
    // Looks in the parent's cache only. An image found in neither place is loaded into this
    // manager, not into the parent.
    auto pit = m_pParentResourcePM->m_mImageHash.find(key);
    if (pit != m_pParentResourcePM->m_mImageHash.end()) return pit->second.get();
  }
  return AddImage(bitmap, type, mask, bUseHSL);
}

const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask, bool, bool) {
  if (!bitmap || !*bitmap) return nullptr;
  std::wstring key = bitmap;
  if (mask) key += L"#" + std::to_wstring(mask);
  // A failed load is remembered too, so that it is reported once.
  auto& slot = m_mImageHash[key];
  // Adding a name again replaces its image, so pointers returned for it earlier are no longer
  // valid. release() hands the image over to FreeImage, which keeps the smart pointer from
  // deleting it a second time.
  if (slot) CRenderEngine::FreeImage(slot.release());
  slot.reset(CRenderEngine::LoadImage(bitmap, type, mask));
  return slot.get();
}

bool CPaintManagerUI::RemoveImage(LPCTSTR bitmap, bool) {
  if (!bitmap) return false;
  auto it = m_mImageHash.find(bitmap);
  if (it == m_mImageHash.end()) return false;
  CRenderEngine::FreeImage(it->second.release());
  // Erasing the entry also forgets a failed load, so the next GetImage tries the file again.
  m_mImageHash.erase(it);
  return true;
}

void CPaintManagerUI::RemoveAllImages(bool) {
  for (auto& [k, v] : m_mImageHash) CRenderEngine::FreeImage(v.release());
  m_mImageHash.clear();
}

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList, bool) {
  if (!pStrControlName || !pStrControlAttrList) return;
  std::wstring key = pStrControlName;
  // Control names are folded to lower case so that "Button" and "button" share one list. The
  // lookup and removal below have to fold in the same way. Style names, in contrast, keep their
  // case.
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
  m_mDefaultAttrHash[key] = pStrControlAttrList;
}

// The result points into the map that holds it, here or in a parent, and is valid until that entry
// is replaced or removed.
LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
  if (!pStrControlName) return nullptr;
  std::wstring key = pStrControlName;
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
  auto it = m_mDefaultAttrHash.find(key);
  if (it != m_mDefaultAttrHash.end()) return it->second.c_str();
  return m_pParentResourcePM ? m_pParentResourcePM->GetDefaultAttributeList(pStrControlName) : nullptr;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool) {
  if (!pStrControlName) return false;
  std::wstring key = pStrControlName;
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
  return m_mDefaultAttrHash.erase(key) > 0;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList(bool) { m_mDefaultAttrHash.clear(); }

void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool) {
  if (!pName || !pStyle) return;
  m_mStyleHash[pName] = pStyle;
}

LPCTSTR CPaintManagerUI::GetStyle(LPCTSTR pName) const {
  if (!pName) return nullptr;
  auto it = m_mStyleHash.find(pName);
  if (it != m_mStyleHash.end()) return it->second.c_str();
  return m_pParentResourcePM ? m_pParentResourcePM->GetStyle(pName) : nullptr;
}

bool CPaintManagerUI::RemoveStyle(LPCTSTR pName, bool) { return pName && m_mStyleHash.erase(pName) > 0; }
void CPaintManagerUI::RemoveAllStyle(bool) { m_mStyleHash.clear(); }

void CPaintManagerUI::AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
  if (pstrName && pstrAttr) m_mWindowCustomAttrHash[pstrName] = pstrAttr;
}
// Window attributes belong to this window alone, so parents are not asked.
LPCTSTR CPaintManagerUI::GetWindowCustomAttribute(LPCTSTR pstrName) const {
  if (!pstrName) return nullptr;
  auto it = m_mWindowCustomAttrHash.find(pstrName);
  return it == m_mWindowCustomAttrHash.end() ? nullptr : it->second.c_str();
}
bool CPaintManagerUI::RemoveWindowCustomAttribute(LPCTSTR pstrName) {
  return pstrName && m_mWindowCustomAttrHash.erase(pstrName) > 0;
}
void CPaintManagerUI::RemoveAllWindowCustomAttribute() { m_mWindowCustomAttrHash.clear(); }

// ---- the tree ----

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl) return false;
  // Focus is dropped while the old tree still exists, because the control losing it gets an event
  // and a notification.
  SetFocus(nullptr, false);
  m_pEventKey = m_pEventHover = m_pEventClick = nullptr;
  // The manager owns the root and deletes the one it replaces. Attaching the same root again keeps
  // it and only repeats the set-up. m_pRoot is null during the delete, so calls from destructors
  // find no tree.
  if (m_pRoot && m_pRoot != pControl) {
    CControlUI* old = m_pRoot;
    m_pRoot = nullptr;
    delete old;
  }
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  // Makes the next UpdateLayout that places the tree send "windowinit", so that the notification
  // comes when the controls have positions.
  m_bFirstLayout = true;
  return InitControls(pControl);
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  // Without an explicit parent the control keeps the one it has.
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  return true;
}

// Clears the manager's references to one control: event targets, tooltip, focus, root, timers,
// post-paint entry, groups and queued notifications. It compares with this pointer alone, so
// children are not covered by a call for their container.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (!pControl) return;
  if (m_pEventKey == pControl) m_pEventKey = nullptr;
  if (m_pEventHover == pControl) m_pEventHover = nullptr;
  if (m_pEventClick == pControl) m_pEventClick = nullptr;
  if (m_pTipFor == pControl) HideToolTip();
  if (m_pFocus == pControl) m_pFocus = nullptr;
  if (m_pRoot == pControl) m_pRoot = nullptr;
  KillTimer(pControl);
  RemovePostPaint(pControl);
  for (auto& [name, group] : m_mOptionGroup) {
    // A group left empty stays in the map here, since erasing it would break the loop over that
    // map.
    int i = group.Find(pControl);
    if (i >= 0) group.Remove(i);
  }
  std::lock_guard<std::mutex> l(m_asyncLock);
  // A queued notification names its sender by pointer, so those of this control must go or the
  // drain would call into a deleted object.
  m_aAsyncNotify.erase(std::remove_if(m_aAsyncNotify.begin(), m_aAsyncNotify.end(),
                                      [&](const TNotifyUI& n) { return n.pSender == pControl; }),
                       m_aAsyncNotify.end());
}

bool CPaintManagerUI::AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
  if (!pStrGroupName || !pControl) return false;
  // The group comes into being with its first member. A control already in it is refused, so each
  // is listed once.
  CStdPtrArray& group = m_mOptionGroup[pStrGroupName];
  if (group.Find(pControl) >= 0) return false;
  group.Add(pControl);
  return true;
}

// The pointer refers into the map and is valid only while the group has members: RemoveOptionGroup
// erases an emptied group. Callers that run handlers while going through it should work on a copy.
CStdPtrArray* CPaintManagerUI::GetOptionGroup(LPCTSTR pStrGroupName) {
  if (!pStrGroupName) return nullptr;
  auto it = m_mOptionGroup.find(pStrGroupName);
  return it == m_mOptionGroup.end() ? nullptr : &it->second;
}

void CPaintManagerUI::RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
  CStdPtrArray* group = GetOptionGroup(pStrGroupName);
  if (!group) return;
  int i = group->Find(pControl);
  if (i >= 0) group->Remove(i);
  if (group->IsEmpty()) m_mOptionGroup.erase(pStrGroupName);
}

void CPaintManagerUI::RemoveAllOptionGroups() { m_mOptionGroup.clear(); }

CControlUI* CPaintManagerUI::GetFocus() const { return m_pFocus; }

void CPaintManagerUI::SetFocus(CControlUI* pControl, bool bFocusWnd) {
  // The window focus is handled before the early return below, so asking for the present focus
  // control again can still bring the window to the keyboard.
  if (bFocusWnd && m_hWndPaint && bridge::Focused() != m_hWndPaint) bridge::Focus(m_hWndPaint);
  if (pControl == m_pFocus) return;
  if (m_pFocus) {
    CControlUI* old = m_pFocus;
    // Cleared before the event, so that a handler asking GetFocus does not get the control that is
    // just losing it. The event's pSender is the control that is to gain the focus, or null.
    m_pFocus = nullptr;
    TEventUI event{};
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = GetTickCount();
    old->Event(event);
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
  }
  if (!pControl) return;
  // A control of another manager, a hidden one, or one inside a disabled container cannot take the
  // focus. The old control has lost it by then, so nobody has the focus afterwards.
  if (pControl->GetManager() == this && pControl->IsVisible() && EffectivelyEnabled(pControl)) {
    m_pFocus = pControl;
    TEventUI event{};
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    event.dwTimestamp = GetTickCount();
    pControl->Event(event);
    SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
  SetFocus(pControl, false);
  m_bFocusNeeded = true;
}

// Lists the tab stops in tab order: a control before its children, and children by index. A hidden
// or disabled control ends the descent, so nothing inside it can be reached by Tab.
void CPaintManagerUI::CollectTabStops(CControlUI* pControl, std::vector<CControlUI*>& out) const {
  if (!pControl || !pControl->IsVisible() || !pControl->IsEnabled()) return;
  if ((pControl->GetControlFlags() & UIFLAG_TABSTOP) && pControl->IsKeyboardEnabled()) out.push_back(pControl);
  auto* container = static_cast<IContainerUI*>(pControl->GetInterface(DUI_CTR_ICONTAINER));
  if (!container) return;
  for (int i = 0; i < container->GetCount(); ++i) CollectTabStops(container->GetItemAt(i), out);
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  std::vector<CControlUI*> stops;
  CollectTabStops(m_pRoot, stops);
  if (stops.empty()) return false;
  int n = static_cast<int>(stops.size());
  auto it = std::find(stops.begin(), stops.end(), m_pFocus);
  int next;
  if (it == stops.end())
    next = bForward ? 0 : n - 1;
  else
    next = (static_cast<int>(it - stops.begin()) + (bForward ? 1 : n - 1)) % n;
  SetFocus(stops[static_cast<size_t>(next)]);
  return true;
}

// Timer ids are unique only within a control, so each timer gets a window-wide id from
// m_uNextTimerID, and WM_TIMER is matched by that.
bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl) return false;
  for (auto& t : m_aTimers) {
    if (t.pSender == pControl && t.nLocalID == nTimerID) {
      bridge::StopTimer(m_hWndPaint, t.uWinTimer);
      // Restarting takes a new window id, so a WM_TIMER still queued for the old run matches no
      // entry and is ignored.
      t.uWinTimer = ++m_uNextTimerID;
      t.bKilled = false;
      return bridge::StartTimer(m_hWndPaint, t.uWinTimer, uElapse);
    }
  }
  UINT_PTR id = ++m_uNextTimerID;
  m_aTimers.push_back(TimerInfo{pControl, nTimerID, id, false});
  return bridge::StartTimer(m_hWndPaint, id, uElapse);
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  for (auto it = m_aTimers.begin(); it != m_aTimers.end(); ++it) {
    // SetTimer keeps one entry for each pair of control and id, so the first match is the only
    // one.
    if (it->pSender == pControl && it->nLocalID == nTimerID) {
      bridge::StopTimer(m_hWndPaint, it->uWinTimer);
      m_aTimers.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
    if (it->pSender == pControl) {
      bridge::StopTimer(m_hWndPaint, it->uWinTimer);
      // erase returns the next entry, so only the other branch steps on.
      it = m_aTimers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  for (auto& t : m_aTimers) bridge::StopTimer(m_hWndPaint, t.uWinTimer);
  m_aTimers.clear();
}

void CPaintManagerUI::SetCapture() {
  bridge::Capture(m_hWndPaint);
  m_bMouseCapture = true;
}

void CPaintManagerUI::ReleaseCapture() {
  // Releases only a capture this manager believes it holds. WM_CAPTURECHANGED resets the flag, so
  // a capture taken by someone else meanwhile is left alone.
  if (m_bMouseCapture) bridge::Release();
  m_bMouseCapture = false;
}

bool CPaintManagerUI::IsCaptured() { return m_bMouseCapture; }

bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier) {
  if (!pNotifier) return false;
  std::lock_guard<std::mutex> l(m_notifierLock);
  return AddOnce(m_aNotifiers, pNotifier);
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier) {
  std::lock_guard<std::mutex> l(m_notifierLock);
  return RemoveOnce(m_aNotifiers, pNotifier);
}

void CPaintManagerUI::DispatchNotify(TNotifyUI& msg) {
  // The sender's own OnNotify runs before the registered notifiers.
  if (msg.pSender && msg.pSender->OnNotify) msg.pSender->OnNotify(&msg);
  std::vector<INotifyUI*> notifiers;
  {
    std::lock_guard<std::mutex> l(m_notifierLock);
    // The copy lets Notify add or remove notifiers without deadlock. Such changes count from the
    // next notification on: one removed during this round is still called and must still exist.
    notifiers = m_aNotifiers;
  }
  for (INotifyUI* n : notifiers) n->Notify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
  Msg.dwTimestamp = GetTickCount();
  if (!bAsync) {
    // A synchronous notification gets the pointer position now, a queued one when it is delivered.
    // The timestamp is the time of sending in both cases.
    Msg.ptMouse = GetMousePos();
    DispatchNotify(Msg);
    return;
  }
  {
    std::lock_guard<std::mutex> l(m_asyncLock);
    m_aAsyncNotify.push_back(Msg);
  }
  RequestDrain();
}

void CPaintManagerUI::RequestDrain() {
  bool post = false;
  {
    std::lock_guard<std::mutex> l(m_asyncLock);
    // One posted message serves the whole queue, so only the first caller since the last drain
    // posts. The flag is tested and set under the lock; the post itself is made outside it.
    if (!m_bAsyncPosted) {
      m_bAsyncPosted = true;
      post = true;
    }
  }
  if (post && !bridge::Post(m_hWndPaint, WM_DUI_ASYNC_NOTIFY, 0, 0)) {
    // No window to carry the request (yet): the next drain delivers them.
    std::lock_guard<std::mutex> l(m_asyncLock);
    m_bAsyncPosted = false;
  }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam,
                                 bool bAsync) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = pstrMessage;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, bAsync);
}

void CPaintManagerUI::DrainAsyncNotify() {
  for (;;) {
    TNotifyUI msg;
    {
      std::lock_guard<std::mutex> l(m_asyncLock);
      if (m_aAsyncNotify.empty()) {
        // The flag is reset under the same lock that found the queue empty. A sender coming later
        // sees it cleared and posts again, so no notification is left without a drain.
        m_bAsyncPosted = false;
        break;
      }
      msg = m_aAsyncNotify.front();
      // Taken out before it is dispatched, with the lock released, so a handler may queue more;
      // those are delivered in this same loop.
      m_aAsyncNotify.pop_front();
    }
    msg.ptMouse = GetMousePos();
    DispatchNotify(msg);
  }
  // Controls set aside are deleted only after the queue is empty and its handlers have returned.
  RunDelayedCleanup();
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) { return AddOnce(m_aPreMessageFilters, pFilter); }

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
  return RemoveOnce(m_aPreMessageFilters, pFilter);
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) { return AddOnce(m_aMessageFilters, pFilter); }

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) { return RemoveOnce(m_aMessageFilters, pFilter); }

int CPaintManagerUI::GetPostPaintCount() const { return static_cast<int>(m_aPostPaintControls.size()); }

bool CPaintManagerUI::AddPostPaint(CControlUI* pControl) { return AddOnce(m_aPostPaintControls, pControl); }

bool CPaintManagerUI::RemovePostPaint(CControlUI* pControl) { return RemoveOnce(m_aPostPaintControls, pControl); }

bool CPaintManagerUI::SetPostPaintIndex(CControlUI* pControl, int iIndex) {
  if (!RemovePostPaint(pControl)) return false;
  // The upper bound is the size after the removal: with three controls the index 9 becomes 2, the
  // last place. Later entries are painted later and so lie on top.
  iIndex = std::clamp(iIndex, 0, static_cast<int>(m_aPostPaintControls.size()));
  m_aPostPaintControls.insert(m_aPostPaintControls.begin() + iIndex, pControl);
  return true;
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (!pControl) return;
  // The references are cleared now and the control is detached from its parent, but the delete
  // waits, because the control may be in the middle of one of its own handlers. Hand a control
  // over once only: each entry in the list is deleted.
  ReapObjects(pControl);
  pControl->SetManager(this, nullptr, false);
  m_aDelayedCleanup.push_back(pControl);
  if (m_hWndPaint)
    RequestDrain();
  else
    RunDelayedCleanup();
}

void CPaintManagerUI::RunDelayedCleanup() {
  while (!m_aDelayedCleanup.empty()) {
    std::vector<CControlUI*> doomed;
    // A destructor may set further controls aside. The swap keeps that from changing the vector
    // being walked, and the outer loop picks the new ones up.
    doomed.swap(m_aDelayedCleanup);
    for (CControlUI* c : doomed) delete c;
  }
}

CControlUI* CPaintManagerUI::GetRoot() const { return m_pRoot; }

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  CControlUI* hit = m_pRoot->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
  // Inside a disabled container the container itself takes the input.
  CControlUI* outerDisabled = nullptr;
  for (CControlUI* p = hit ? hit->GetParent() : nullptr; p; p = p->GetParent())
    if (!p->IsEnabled()) outerDisabled = p;
  return outerDisabled ? outerDisabled : hit;
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  if (!m_pRoot || !pstrName) return nullptr;
  return FindSubControlByName(m_pRoot, pstrName);
}

// Returns the control hit even inside a disabled container, unlike FindControl with a point. A
// null parent means the root.
CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent) return nullptr;
  return pParent->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName) return nullptr;
  // The parent itself is tested too, and before its children. Hidden controls are searched as
  // well, and the first match ends the search.
  return pParent->FindControl(FindByName, const_cast<wchar_t*>(pstrName), UIFIND_ALL | UIFIND_ME_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
  CStdPtrArray* all = FindSubControlsByClass(pParent, pstrClass);
  return all ? static_cast<CControlUI*>(all->GetAt(iIndex)) : nullptr;
}

// The result is the manager's own array, which every call empties and fills again,
// FindSubControlByClass included. Copy it to keep it. It is never null, only empty when nothing
// matched.
CStdPtrArray* CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
  m_aFoundControls.Empty();
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrClass) return &m_aFoundControls;
  struct Search {
    LPCTSTR cls;
    CStdPtrArray* out;
  } search{pstrClass, &m_aFoundControls};
  pParent->FindControl(
      [](CControlUI* c, LPVOID data) -> CControlUI* {
        auto* s = static_cast<Search*>(data);
        if (CompareNoCase(c->GetClass(), s->cls) == 0) s->out->Add(c);
        return nullptr;
      },
      &search, UIFIND_ALL | UIFIND_ME_FIRST);
  return &m_aFoundControls;
}

void CPaintManagerUI::NeedUpdate() {
  m_bUpdateNeeded = true;
  Invalidate();
}

void CPaintManagerUI::Invalidate() {
  RECT rc = ClientRect();
  Invalidate(rc);
}

void CPaintManagerUI::Invalidate(RECT& rcItem) {
  if (rect_ops::IsEmpty(rcItem)) return;
  // Grows one rectangle around everything invalidated since the last paint; PaintToDC resets it.
  rect_ops::Union(&m_rcInvalid, m_rcInvalid, rcItem);
  bridge::Invalidate(m_hWndPaint, &rcItem);
}

RECT CPaintManagerUI::GetInvalidRect() const { return m_rcInvalid; }

void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot) return;
  RECT rc = ClientRect();
  // With no area to fill, as in a minimised window, the flags stay set and the layout waits for a
  // real size.
  if (rect_ops::IsEmpty(rc)) return;
  bool rootMoved = !rect_ops::Equal(m_pRoot->GetPos(), rc);
  if (!m_bUpdateNeeded && !rootMoved) return;
  // Cleared before the controls are placed, so that a NeedUpdate raised while they move is kept
  // for the next pass.
  m_bUpdateNeeded = false;
  // A root that moved or needs an update is placed as a whole and takes its children with it.
  // Otherwise only the visible controls that ask for it are placed, each at its present rectangle.
  if (rootMoved || m_pRoot->IsUpdateNeeded()) {
    m_pRoot->SetPos(rc, true);
  } else {
    std::vector<CControlUI*> pending;
    m_pRoot->FindControl(FindUpdateNeeded, &pending, UIFIND_VISIBLE | UIFIND_ME_FIRST | UIFIND_UPDATETEST);
    // A control placed again by an ancestor earlier in this pass is done:
    // placing it a second time at the same rectangle repeats the work.
    for (CControlUI* c : pending)
      if (c->IsUpdateNeeded()) c->SetPos(c->GetPos(), true);
  }
  if (m_bFirstLayout) {
    // Cleared before sending, so a handler that causes another layout does not get "windowinit"
    // twice.
    m_bFirstLayout = false;
    SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT, 0, 0, false);
  }
}

void CPaintManagerUI::PaintToDC(HDC hDC, const RECT& rcPaint) {
  // A paint started from within a paint is dropped, so a control's paint code cannot recurse into
  // the tree.
  if (m_bPainting) return;
  m_bPainting = true;
  UpdateLayout();
  if (m_pRoot) {
    m_pRoot->Paint(hDC, rcPaint, nullptr);
    // Post-paint controls draw after the whole tree and thus over it. The copy allows DoPostPaint
    // to change the list.
    std::vector<CControlUI*> post = m_aPostPaintControls;
    for (CControlUI* c : post) c->DoPostPaint(hDC, rcPaint);
  }
  m_rcInvalid = RECT{0, 0, 0, 0};
  m_bPainting = false;
}

// Asks the keyboard and mouse buttons directly rather than reading a message's wParam, so timer
// and key events carry the same state bits as mouse events.
WORD CPaintManagerUI::KeyState() const {
  WORD state = 0;
  if (bridge::KeyDown(VK_CONTROL)) state |= MK_CONTROL;
  if (bridge::KeyDown(VK_SHIFT)) state |= MK_SHIFT;
  if (bridge::KeyDown(VK_MENU)) state |= 0x20;  // Alt
  if (bridge::KeyDown(VK_LBUTTON)) state |= MK_LBUTTON;
  if (bridge::KeyDown(VK_RBUTTON)) state |= MK_RBUTTON;
  return state;
}

HWND CPaintManagerUI::GetTooltipWindow() const { return m_hwndTooltip; }

void CPaintManagerUI::ShowToolTipOf(CControlUI* pControl, POINT pt) {
  CDuiString text = pControl ? pControl->GetToolTip() : CDuiString();
  // A label without a tooltip of its own whose text is cut short shows the
  // whole text.
  if (text.IsEmpty() && pControl)
    if (auto* label = static_cast<CLabelUI*>(pControl->GetInterface(DUI_CTR_LABEL)); label && label->IsTextCut())
      text = label->GetText();
  if (text.IsEmpty()) {
    HideToolTip();
    return;
  }
  // Below the pointer, clear of the cursor's shape.
  const POINT at = bridge::ClientToScreenPoint(m_hWndPaint, POINT{pt.x, pt.y + 20});
  m_hwndTooltip = bridge::ShowTip(m_hWndPaint, m_hwndTooltip, text.GetData(), at);
  // Remembers whose text is shown, so that ReapObjects can hide the tooltip with its control. If
  // no tooltip window could be made, nobody is recorded.
  m_pTipFor = m_hwndTooltip ? pControl : nullptr;
}

void CPaintManagerUI::HideToolTip() {
  bridge::HideTip(m_hwndTooltip);
  m_pTipFor = nullptr;
}

void CPaintManagerUI::SendEvent(CControlUI* pControl, int type, POINT pt, WPARAM wParam, LPARAM lParam, TCHAR chKey) {
  if (!pControl) return;
  TEventUI event{};
  event.Type = type;
  event.pSender = pControl;
  event.dwTimestamp = GetTickCount();
  event.ptMouse = pt;
  event.chKey = chKey;
  event.wKeyState = KeyState();
  event.wParam = wParam;
  event.lParam = lParam;
  pControl->Event(event);
}

void CPaintManagerUI::HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_MOUSEMOVE: {
      // Windows reports the mouse leaving only once per request, so tracking is asked for again on
      // the first move after each WM_MOUSELEAVE, which resets the flag.
      if (!m_bMouseTracking) {
        bridge::TrackLeave(m_hWndPaint);
        m_bMouseTracking = true;
      }
      SetMousePos(pt);
      CControlUI* hover = FindControl(pt);
      // A control that belongs to another manager gets its events from there.
      if (hover && hover->GetManager() != this) hover = nullptr;
      if (hover != m_pEventHover) {
        // Another control: its own tooltip, if any, after the mouse rests again.
        if (m_pTipFor) HideToolTip();
        bridge::TrackLeave(m_hWndPaint);
        if (m_pEventHover) {
          CControlUI* old = m_pEventHover;
          // The old control is forgotten before it is told, and told before the new one hears of
          // the mouse, so leave and enter come strictly in that order.
          m_pEventHover = nullptr;
          SendEvent(old, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
        }
        m_pEventHover = hover;
        if (hover) SendEvent(hover, UIEVENT_MOUSEENTER, pt, wParam, lParam);
      }
      // While a button is down the pressed control gets the moves, even with the pointer over
      // another control, which is what dragging relies on.
      if (m_pEventClick)
        SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
      else if (m_pEventHover)
        SendEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetMousePos(pt);
      HideToolTip();
      CloseComboDropsOf(this);
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return;
      // Set before SetFocus, whose handlers may hand the control to AddDelayedCleanup. ReapObjects
      // then clears m_pEventClick, and the test before SendEvent drops the press.
      m_pEventClick = c;
      c->SetFocus();
      // With the capture the release arrives here even if the button is let go outside the window.
      SetCapture();
      if (m_pEventClick) SendEvent(m_pEventClick, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, wParam, lParam);
      return;
    }
    case WM_RBUTTONDOWN: {
      SetMousePos(pt);
      HideToolTip();
      CloseComboDropsOf(this);
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return;
      c->SetFocus();
      m_pEventClick = c;
      SetCapture();
      if (m_pEventClick) SendEvent(m_pEventClick, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
      return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      SetMousePos(pt);
      ReleaseCapture();
      if (!m_pEventClick) return;
      CControlUI* c = m_pEventClick;
      // Cleared before the event, so a handler that runs its own message loop, such as one showing
      // a dialog, does not find a press still pending. The release of either button ends the
      // press, whichever button began it.
      m_pEventClick = nullptr;
      SendEvent(c, uMsg == WM_LBUTTONUP ? UIEVENT_BUTTONUP : UIEVENT_RBUTTONUP, pt, wParam, lParam);
      return;
    }
    default:
      return;
  }
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  // A copy, so that a filter may remove itself. The first filter to report the message handled
  // decides the result, and later ones do not see it.
  std::vector<IMessageFilterUI*> filters = m_aPreMessageFilters;
  for (IMessageFilterUI* f : filters) {
    bool handled = false;
    LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  return false;
}

// Returns true when the message is finished and lRes is its answer. False leaves it to the caller,
// even where an event has been sent, as for most mouse and key messages. The message filters come
// before any handling here.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  lRes = 0;
  {
    std::vector<IMessageFilterUI*> filters = m_aMessageFilters;
    for (IMessageFilterUI* f : filters) {
      bool handled = false;
      LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
      if (handled) {
        lRes = r;
        return true;
      }
    }
  }
  switch (uMsg) {
    case WM_DUI_ASYNC_NOTIFY:
      DrainAsyncNotify();
      return true;
    case WM_ERASEBKGND:
      // A nonzero answer tells Windows that the background needs no erasing, which avoids a flash
      // before the paint.
      lRes = 1;
      return true;
    case WM_PAINT:
      if (!m_pRoot) return false;
      bridge::PaintWindow(m_hWndPaint, [this](HDC dc, const RECT& rcPaint) { PaintToDC(dc, rcPaint); });
      return true;
    case WM_SIZE:
      HideToolTip();  // the layout changes under it
      if (m_pFocus) SendEvent(m_pFocus, UIEVENT_WINDOWSIZE, GetMousePos(), wParam, lParam);
      if (m_pRoot) m_pRoot->NeedUpdate();
      return false;
    case WM_TIMER: {
      for (const TimerInfo& t : m_aTimers) {
        if (t.uWinTimer == wParam && !t.bKilled) {
          CControlUI* sender = t.pSender;
          // The event carries the control's own timer id, not the window-wide one. The loop is
          // left straight after it, because the handler may start or stop timers and so invalidate
          // the iteration.
          SendEvent(sender, UIEVENT_TIMER, GetMousePos(), t.nLocalID, lParam);
          return true;
        }
      }
      return false;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      HandleMouse(uMsg, wParam, lParam);
      if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) ClearClosedByPress();
      return false;
    case WM_MOUSELEAVE:
      m_bMouseTracking = false;
      HideToolTip();
      // During a press the hover is kept, as the pressed control still receives the moves through
      // the capture.
      if (m_pEventHover && !m_pEventClick) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        SendEvent(old, UIEVENT_MOUSELEAVE, GetMousePos(), wParam, lParam);
      }
      return false;
    case WM_MOUSEHOVER:
      if (m_pEventHover) {
        CControlUI* hover = m_pEventHover;
        SendEvent(hover, UIEVENT_MOUSEHOVER, GetMousePos(), wParam, lParam);
        // The tooltip is for the control under the pointer now: the window
        // may have moved or changed below a resting pointer (a click on
        // "maximise" hides that very button).
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The comparison comes first: if the hover handler gave the control up for cleanup,
        // m_pEventHover no longer equals it, and it is not touched again.
        if (m_pEventHover == hover && hover->IsVisible() && FindControl(at) == hover) ShowToolTipOf(hover, at);
      }
      return false;
    case WM_MOUSEWHEEL: {
      // Wheel and context menu messages bring screen coordinates, while the button and move
      // messages are already relative to the client area.
      POINT pt = bridge::ScreenToClientPoint(m_hWndPaint, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      SetMousePos(pt);
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Only the direction is passed on: a delta of -120 gives 1 and 120 gives 0, and the size of
      // the step is dropped.
      SendEvent(c, UIEVENT_SCROLLWHEEL, pt, MAKELPARAM(delta < 0 ? 1 : 0, 0), lParam);
      return true;
    }
    case WM_CONTEXTMENU: {
      POINT pt = bridge::ScreenToClientPoint(m_hWndPaint, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      CControlUI* c = FindControl(pt);
      if (!c || c->GetManager() != this) return false;
      // wParam hands the handler the control that was hit.
      SendEvent(c, UIEVENT_CONTEXTMENU, pt, reinterpret_cast<WPARAM>(c), 0);
      return false;
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) return false;
      // During a press the cursor stays as it is; returning true keeps the default handling from
      // setting the arrow.
      if (m_pEventClick) return true;
      // The message carries no position, so the last one stored is used.
      POINT pt = GetMousePos();
      CControlUI* c = FindControl(pt);
      if (!c || !(c->GetControlFlags() & UIFLAG_SETCURSOR)) return false;
      SendEvent(c, UIEVENT_SETCURSOR, pt, wParam, lParam);
      lRes = TRUE;
      return true;
    }
    case WM_KEYDOWN: {
      if (wParam == VK_TAB) {
        if (m_pFocus && m_pFocus->IsVisible() && m_pFocus->IsEnabled()) {
          // A rich edit that wants tabs receives the key as input. Otherwise Tab, or Shift+Tab
          // backwards, moves the focus and is not passed on.
          auto* rich = static_cast<CRichEditUI*>(m_pFocus->GetInterface(DUI_CTR_RICHEDIT));
          if (rich && rich->IsWantTab()) {
            SendEvent(m_pFocus, UIEVENT_KEYDOWN, GetMousePos(), wParam, lParam, static_cast<TCHAR>(wParam));
            return true;
          }
        }
        SetNextTabControl(!bridge::KeyDown(VK_SHIFT));
        return true;
      }
      if (!m_pFocus) return false;
      // Remembers who got the key press, so the release goes to the same control even if the press
      // moved the focus.
      m_pEventKey = m_pFocus;
      SendEvent(m_pFocus, UIEVENT_KEYDOWN, GetMousePos(), wParam, lParam, static_cast<TCHAR>(wParam));
      return false;
    }
    case WM_KEYUP:
      if (!m_pEventKey) return false;
      SendEvent(m_pEventKey, UIEVENT_KEYUP, GetMousePos(), wParam, lParam, static_cast<TCHAR>(wParam));
      m_pEventKey = nullptr;
      return false;
    case WM_CHAR:
      if (!m_pFocus) return false;
      SendEvent(m_pFocus, UIEVENT_CHAR, GetMousePos(), wParam, lParam, static_cast<TCHAR>(wParam));
      return false;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      if (!m_pFocus) return false;
      // The message number becomes the event's wParam, by which the control tells cut, copy, paste
      // and clear apart.
      SendEvent(m_pFocus, UIEVENT_COMMAND, GetMousePos(), uMsg, lParam);
      return false;
    // A WM_COMMAND from a menu or accelerator has no window in lParam and is left to the caller.
    // The others go back to the child window that sent them, shifted by OCM__BASE so that it can
    // tell them from messages of its own.
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // Child windows (edit overlays) answer their own notices and colours.
      if (!lParam) return false;
      lRes = bridge::Send(reinterpret_cast<HWND>(lParam), OCM__BASE + uMsg, wParam, lParam);
      return true;
    case WM_KILLFOCUS:
      // Losing the window focus abandons a press: the control gets no button-up event, and the
      // capture is given back. m_pFocus stays, so the control has the keyboard again when the
      // window does.
      if (m_pEventClick) {
        m_pEventClick = nullptr;
        ReleaseCapture();
      }
      return false;
    case WM_CAPTURECHANGED:
      // The capture is already gone, so only the flag is reset; a release here could take it from
      // its new owner.
      m_bMouseCapture = false;
      return false;
    default:
      return false;
  }
}

}  // namespace DuiLib
