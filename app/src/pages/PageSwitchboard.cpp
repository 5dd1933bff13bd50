/*
 * Brings page events to the page they name. DispatchPageEvent looks the id up in the page list,
 * then calls the page's interface if it has one, else the handlers of its entry; unknown ids and
 * kinds are dropped.
 */
#include "orvessa/PageSwitchboard.h"

#include "duilib/UIlib.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageList.h"

using DuiLib::TNotifyUI;

namespace {

void DispatchToInterfacePage(Interface_UI& page, int kind, void* object) {
  switch (kind) {
    case kPageEventNotify:
      if (object) page.Notify(*static_cast<TNotifyUI*>(object));
      break;
    case kPageEventEnter:
      page.Refresh();
      break;
    case kPageEventLeave:
      page.Clear();
      break;
    case kPageEventPageShow:
      page.Show_On_UI(object);
      break;
    default:
      break;
  }
}

// A null handler means the page ignores that event: page 114 has only notify, so entering it does
// nothing.
void DispatchToHandlers(const PageEntry& page, int kind, void* object) {
  switch (kind) {
    case kPageEventNotify:
      if (page.notify) page.notify(static_cast<TNotifyUI*>(object));
      break;
    case kPageEventEnter:
      if (page.enter) page.enter();
      break;
    case kPageEventLeave:
      if (page.leave) page.leave();
      break;
    case kPageEventPageShow:
      if (page.show) page.show(object);
      break;
    default:
      break;
  }
}

}  // namespace

CPageSwitchboard* CPageSwitchboard::GetInstance() {
  static CPageSwitchboard instance;
  return &instance;
}

void CPageSwitchboard::DispatchPageEvent(int pageId, int kind, void* object) {
  const PageEntry* page = FindPage(pageId);
  if (!page) return;
  // Handled before the split, since a page with an interface, such as 203, takes these payloads
  // through its entry's showNmea.
  if (kind == kPageEventPageShowNmea) {
    if (page->showNmea) page->showNmea(object);
    return;
  }
  if (page->ui) DispatchToInterfacePage(*page->ui(), kind, object);
  else DispatchToHandlers(*page, kind, object);
}
