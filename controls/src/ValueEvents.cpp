/*
 * Finds the nearest parent, starting above the control itself, whose class name matches exactly,
 * and delivers value events by calling the receiver's DoEvent directly.
 */
#include "controls/ValueEvents.h"

#include <cwchar>

using namespace DuiLib;

CControlUI* FindAncestorOfClass(CControlUI* control, LPCTSTR className) {
  for (CControlUI* c = control ? control->GetParent() : nullptr; c; c = c->GetParent())
    if (std::wcscmp(c->GetClass(), className) == 0) return c;
  return nullptr;
}

void SendValueEvent(CControlUI* receiver, int type, CControlUI* sender, WPARAM wParam) {
  if (!receiver) return;
  TEventUI event{};
  event.Type = type;
  event.pSender = sender;
  event.wParam = wParam;
  receiver->DoEvent(event);
}
