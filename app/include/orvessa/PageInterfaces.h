// The page interfaces, the event kinds a page receives and the page id of the
// AT console.
#pragma once

#include "app/AtRequestItem.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

// Event kinds of DispatchPageEvent.
enum PageEventKind {
  kPageEventNotify = 2,       // a UI notification (or timer) while the page is current
  kPageEventEnter = 3,        // entered, or the module connected while current
  kPageEventLeave = 4,        // left, or the module disconnected while current
  kPageEventPageShow = 5,     // a "pageshow" payload
  kPageEventPageShowNmea = 6  // a "pageshow_nmea" payload (page 203)
};

constexpr int AT_CONSOLE_PAGE_ID = 10000;

class Interface_UI {
 public:
  virtual ~Interface_UI() = default;
  // Binds the page to the skin.
  virtual void Init(DuiLib::CPaintManagerUI* pm) = 0;
  virtual void Notify(DuiLib::TNotifyUI& msg) = 0;
  // Runs when the page is entered or the module connected.
  virtual void Refresh() = 0;
  // Runs when the page is left or the module disconnected.
  virtual void Clear() = 0;
  // Applies a "pageshow" payload to the controls and frees it.
  virtual void Show_On_UI(void* payload) = 0;
};

class Interface_TH {
 public:
  virtual ~Interface_TH() = default;
  // Parses one finished request; runs on a result pump's thread.
  virtual void OnATResponse(CAtRequestItem item) = 0;
  // Builds the page's payload and sends "pageshow" asynchronously.
  virtual void PostPageShow() = 0;
};

class Interface_Share {
 public:
  virtual ~Interface_Share() = default;
  // Copies the page's result slots into the payload and clears their pending
  // states.
  virtual void GetATResponseStruct(void* payload) = 0;
};
