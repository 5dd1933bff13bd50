/*
 * Splits the text at '@' and hands back the first two trimmed parts; a missing part leaves its
 * output untouched.
 */
#include "app/SplitAtSignPair.h"

#include "app/TextTools.h"

void SplitAtSignPair(const CStringW& text, CStringW& first, CStringW& second) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray parts;
  tools->SplitTrimmed(tools->WideToAnsi(text), '@', parts);
  if (parts.GetSize() >= 1) first = parts[0];
  if (parts.GetSize() >= 2) second = parts[1];
}
