// CPageObject: what every page object carries for the main window and the
// result dispatcher: its paint manager, its container control and its page
// id, and the sending of its "pageshow" payloads.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "orvessa/PageDataSlot.h"
#include "win32/types.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
}  // namespace DuiLib

class CPageObject {
 public:
  CPageObject(int pageId, const wchar_t* containerName) : m_nPageId(pageId), m_containerName(containerName) {}
  virtual ~CPageObject() = default;
  CPageObject(const CPageObject&) = delete;
  CPageObject& operator=(const CPageObject&) = delete;

  // Stores the paint manager and finds the page's container in it (null
  // unbinds the page).
  void BindToSkin(DuiLib::CPaintManagerUI* pm);

  int PageId() const { return m_nPageId; }
  DuiLib::CPaintManagerUI* PaintManager() const { return m_pPaintManager.load(); }
  DuiLib::CControlUI* Container() const { return m_pContainer.load(); }
  // A control of the page's skin by name (null when unbound or missing).
  DuiLib::CControlUI* FindControl(const wchar_t* name) const;

 protected:
  // Sends the payload as "pageshow" from the page's container, with the page
  // id as wParam; the receiver frees it. A page that is not bound frees it
  // here.
  template <class Payload>
  void SendPageShow(std::unique_ptr<Payload> payload, bool async) {
    if (!CanSend()) return;  // the payload goes with the unique_ptr
    Send(reinterpret_cast<LPARAM>(payload.release()), async);
  }

  // A copy of the page's slots, taken under its lock (their pending states
  // cleared), sent as the page's "pageshow" payload.
  template <int N>
  void SendSlotsCopy(std::mutex& lock, PageDataSlot (&slots)[N], bool async) {
    auto payload = std::make_unique<PageDataSlotArray<N>>();
    CopySlotsAndClearPending(lock, slots, *payload);
    SendPageShow(std::move(payload), async);
  }

  // Bound on the UI thread, read by the result pumps when they send.
  std::atomic<DuiLib::CPaintManagerUI*> m_pPaintManager{nullptr};
  std::atomic<DuiLib::CControlUI*> m_pContainer{nullptr};
  const int m_nPageId;
  const wchar_t* const m_containerName;

 private:
  bool CanSend() const { return m_pPaintManager.load() && m_pContainer.load(); }
  void Send(LPARAM payload, bool async);
};
