/*
 * Translates RAT names and codes, checks scaled values for digits, colours a result label and
 * shows message boxes. The functions hold no state of their own and can be called in any order.
 * The translations go through the shared RAT maps.
 */
#include "module_info/sar/SarTextTools.h"

#include <cwctype>

#include "app/AtResultDispatcher.h"
#include "app/TextTools.h"
#include "duilib/UIlib.h"
#include "module_info/sar/SarBandTables.h"
#include "win32/message_box.h"

CStringW SarRatNameToCode(const CStringW& name) {
  const std::string* code =
      SarFind(RAT_Name2ValueMap(), CTextTools::GetInstance()->WideToAnsi(name).str());
  return code ? CStringW(CStringA(code->c_str())) : CStringW();
}

CStringW SarRatCodeToName(const CStringW& text) {
  CStringW stripped = text;
  // A text such as "3:ENDC" shrinks to "3" for the lookup; an unknown code returns the stripped
  // text.
  for (const wchar_t* part : {L":", L"WCDMA", L"LTE", L"NR", L"ENDC"}) stripped.Replace(part, L"");
  const std::string* name =
      SarFind(RAT_Value2NameMap(), CTextTools::GetInstance()->WideToAnsi(stripped).str());
  return name ? CStringW(CStringA(name->c_str())) : stripped;
}

bool SarCheckX8Value(const CStringW& label, const CStringA& rowValue, const CStringA& scaledText) {
  if (rowValue == "NA" || scaledText.IsEmpty()) return true;
  // Only the digits 0 to 9 pass, so "-8" and "1.5" are both refused, with one message at the first
  // bad character.
  for (int i = 0; i < scaledText.GetLength(); ++i)
    if (scaledText[i] < '0' || scaledText[i] > '9') {
      SarMessageBox(label + L" contains non-numeric characters, please check it!");
      return false;
    }
  return true;
}

void SetResultLabelText(void* label, const void* text) {
  if (!label || !text) return;
  // The casts cannot check anything: label must come from a CControlUI pointer and text from a
  // CStringW pointer.
  auto* control = static_cast<DuiLib::CControlUI*>(label);
  const CStringW& value = *static_cast<const CStringW*>(text);
  CStringW lower = value;
  lower.MakeLower();
  DWORD colour = 0xFFFFFFFF;
  // Failure is looked for first, so a text with both words turns red.
  if (lower.Find(L"fail") >= 0)
    colour = 0xFFFF2222;
  else if (lower.Find(L"succeed") >= 0)
    colour = 0xFF22FF22;
  if (auto* l = static_cast<DuiLib::CLabelUI*>(control->GetInterface(DUI_CTR_LABEL))) l->SetTextColor(colour);
  control->SetText(value.GetString());
}

int SarMessageBox(const CStringW& text, const wchar_t* caption, unsigned type) {
  return MessageBoxW(CAtResultDispatcher::GetInstance()->GetOwnerWindow(), text.GetString(), caption, type);
}
