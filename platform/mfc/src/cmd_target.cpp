// Message map lookup.
#include "mfc/cmd_target.h"

const CRuntimeClass* CObject::GetThisClass() {
  static const CRuntimeClass rc{"CObject", nullptr};
  return &rc;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Starts at the map GetMessageMap returns and moves on to the base maps, so a derived class's
// entry hides a base entry for the same message. A null thunk ends each table. Code and id count
// only for WM_COMMAND, where one entry covers nID to nLastID inclusive.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->thunk; ++e) {
      if (e->nMessage != message) continue;
      if (message == WM_COMMAND && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
      return e;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return nullptr;
}

// FALSE means that no map has the command; the thunk's own result is dropped.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(code), id);
  if (!e) return FALSE;
  e->thunk(this, MAKEWPARAM(id, code), 0);
  return TRUE;
}
