/*
 * Shows the satellites in view as rows of a page list. UpdateNmeaInfo packs a record into
 * m_entries, PostPageShow moves those entries into a heap payload and sends it, and Show_On_UI
 * takes the payload over and rebuilds the list. An entry's number equals its array index, starting
 * at 1, and both the move and the display skip entries whose number is out of range.
 */
#include "gnss/GNSSMap.h"

#include <cwchar>
#include <memory>

#include "app/ComThread_Process.h"
#include "duilib/UIlib.h"
#include "gnss/SatelliteSystemName.h"

namespace {

constexpr const wchar_t* kList = L"2_2_statellite_Info_list";

CStringW Number(int n) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%d", n);
  return text;
}

}  // namespace

GNSSMap* GNSSMap::GetInstance() {
  // Lives until the process ends: the NMEA worker may still reach it.
  static GNSSMap* const instance = new GNSSMap();
  return instance;
}

void GNSSMap::Init(DuiLib::CPaintManagerUI* pm) {
  GNSSBasic::Init(pm);
  ComThread_Process::GetInstance()->SetSatelliteListReceiver(this);
}

// Packs satellites whose inView is 1 into consecutive slots from 1: with flags 1, 0, 1 the third
// satellite lands in slot 2. Satellites beyond the last slot are dropped.
void GNSSMap::FillEntries(const NmeaFixRecord& fix, GNSSMapSatelliteEntry (&entries)[GNSSMapPayload::kEntries]) {
  int next = 1;
  for (const NmeaSatelliteEntry& e : fix.satellites) {
    if (e.inView != 1 || next >= GNSSMapPayload::kEntries) continue;
    GNSSMapSatelliteEntry& entry = entries[next];
    entry.number = next;
    entry.texts[0] = CStringW(SatelliteSystemName(e.system)) + L" " + Number(e.prn);
    entry.texts[1] = Number(e.elevation);
    entry.texts[2] = Number(e.azimuth);
    entry.texts[3] = Number(e.snr);
    ++next;
  }
}

void GNSSMap::UpdateNmeaInfo(const CStringA&, const NmeaFixRecord& fix) {
  FillEntries(fix, m_entries);
  PostPageShow();
}

void GNSSMap::NmeaStopped() {
  for (GNSSMapSatelliteEntry& e : m_entries) e = GNSSMapSatelliteEntry();
  // Sending a payload even after the reset makes Show_On_UI remove the rows of the last record.
  PostPageShow();
}

void GNSSMap::GetATResponseStruct(void* payload) {
  if (!payload || !PaintManager()) return;
  auto* out = static_cast<GNSSMapPayload*>(payload);
  for (GNSSMapSatelliteEntry& e : m_entries) {
    // The number is copied first because the reset below clears the very entry that e refers to.
    const int n = e.number;
    if (n < 1 || n >= GNSSMapPayload::kEntries) continue;
    out->entries[n] = m_entries[n];
    m_entries[n] = GNSSMapSatelliteEntry();
  }
}

void GNSSMap::PostPageShow() {
  auto payload = std::make_unique<GNSSMapPayload>();
  GetATResponseStruct(payload.get());
  SendPageShow(std::move(payload), true);
}

void GNSSMap::Show_On_UI(void* payload) {
  // Takes ownership before the first return, so the payload is freed even when the list control is
  // missing.
  std::unique_ptr<GNSSMapPayload> p(static_cast<GNSSMapPayload*>(payload));
  if (!p) return;
  DuiLib::CControlUI* c = FindControl(kList);
  auto* list = c ? static_cast<DuiLib::CListUI*>(c->GetInterface(DUI_CTR_LIST)) : nullptr;
  if (!list) return;
  list->RemoveAll();
  int added = 0;
  for (const GNSSMapSatelliteEntry& e : p->entries) {
    if (e.number < 1 || e.number >= GNSSMapPayload::kEntries) continue;
    auto* row = new DuiLib::CListTextElementUI;
    list->Add(row);
    for (int i = 0; i < 4; ++i) row->SetText(i, p->entries[e.number].texts[i].GetString());
    ++added;
  }
  if (added > 0) {
    list->NeedUpdate();
    // NeedUpdate merely marks the list for layout, so scrolling to the last row waits for a timer
    // message, handled in Notify.
    PaintManager()->SetTimer(list, kScrollTimer, 1);
  }
}

void GNSSMap::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_TIMER || static_cast<UINT>(msg.wParam) != kScrollTimer) return;
  DuiLib::CControlUI* c = FindControl(kList);
  auto* list = c ? static_cast<DuiLib::CListUI*>(c->GetInterface(DUI_CTR_LIST)) : nullptr;
  if (!list) return;
  // The timer would otherwise repeat; one tick per rebuild is enough.
  PaintManager()->KillTimer(list, kScrollTimer);
  if (list->GetCount() > 0) list->EnsureVisible(list->GetCount() - 1);
}
