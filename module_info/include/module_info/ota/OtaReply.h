// A finished request's reply taken apart once: its verdicts (judged by the
// final result lines), its lines with the reply prefixes removed, its comma
// fields and its quoted values.
#pragma once

#include "app/AtRequestItem.h"
#include "app/TextTools.h"
#include "mfc/cstring_array.h"

struct OtaReply {
  CStringArray codes, lines, fields, quoted;

  explicit OtaReply(const CAtRequestItem& item) {
    const CTextTools& tools = *CTextTools::GetInstance();
    tools.ParseAtReply(tools.WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);
  }
  bool HasCode() const { return codes.GetSize() > 0; }
  // The first verdict, compared without regard to case.
  bool FirstIs(const wchar_t* code) const { return HasCode() && codes[0].CompareNoCase(code) == 0; }
};
