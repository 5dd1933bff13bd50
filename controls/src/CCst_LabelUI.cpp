/*
 * Gives the kit's label its own class name and answers to the Cst_Label interface.
 */
#include "controls/CCst_LabelUI.h"

using namespace DuiLib;

LPCTSTR CCst_LabelUI::GetClass() const { return L"CCst_LabelUI"; }

LPVOID CCst_LabelUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_Label") == 0) return static_cast<CCst_LabelUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}
