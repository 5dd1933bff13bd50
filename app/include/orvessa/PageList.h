// The workbench's pages in one list: each page's id, its singleton, how it is
// started, where its finished requests go and how the switchboard hands it
// its events. Start-up, the result dispatcher's routes and the switchboard
// all read this list; a new page is added here and nowhere else.
#pragma once

#include <span>

#include "app/AtRequestItem.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class CPageObject;
class Interface_UI;
class Interface_TH;

struct PageEntry {
  int id;
  CPageObject* (*object)();
  // Binds the page to the skin at start-up: its own Init, or BindToSkin for
  // a page without one.
  void (*start)(DuiLib::CPaintManagerUI* pm);

  // A page with the page interfaces takes its events and replies through
  // them; the handlers below are then unused.
  Interface_UI* (*ui)();
  Interface_TH* (*th)();

  // A page without Interface_TH: the handler of its finished requests and the
  // sender of its payload (either may be null; no reply handler, no route).
  void (*reply)(const CAtRequestItem& item);
  void (*post)();

  // A page without Interface_UI: its switchboard handlers (any may be null).
  void (*notify)(DuiLib::TNotifyUI* msg);
  void (*enter)();
  void (*leave)();
  void (*show)(void* payload);

  // The "pageshow_nmea" payload's handler, for the page that takes one.
  void (*showNmea)(void* payload);
};

// Every page, in the order the main window starts them: 401, 101 to 112,
// 301, 113, 114, 115, 201, 203, 202.
std::span<const PageEntry> Pages();
// The page of this id, or null.
const PageEntry* FindPage(int pageId);
