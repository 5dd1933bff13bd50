// CTextTools: code-page conversions and the taking apart of AT replies. Holds
// no state; every operation may run on any thread. Narrow text is in the ANSI
// code page; the arrays filled are appended to, never cleared.
#pragma once

#include <string>

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

class CTextTools {
 public:
  // The text a missing reply item reads as.
  static constexpr const wchar_t* kNullItem = L"!!!NULL!!!";

  static CTextTools* GetInstance();

  std::string WideToStdString(const wchar_t* text) const;
  CStringA WideToAnsi(const CStringW& text) const;
  CStringW AnsiToWide(const CStringA& text) const;

  // Takes a reply apart: the verdicts of its final result lines ("OK" or
  // "ok", then "ERROR" or "error"), its lines (reply prefixes "+NAME:"
  // removed), its comma-separated values and its quoted values.
  void ParseAtReply(CStringA reply, CStringArray& resultCodes, CStringArray& lines, CStringArray& commaFields,
                    CStringArray& quotedValues) const;

  // The element at index, or "!!!NULL!!!" outside the array.
  CStringW GetItemOrNull(const CStringArray& items, INT_PTR index) const;

  // The n-th (from 1) part of text split at every separator, trimmed; empty
  // when there are fewer parts. n below 1, or a separator that does not occur,
  // is logged and answered with the whole text.
  CStringW GetField(const CStringW& text, const CStringW& separator, int n) const;

  // Appends every item from `open` to the next `close` (items do not nest; an
  // unclosed last item is dropped).
  void ExtractEnclosed(const CStringA& text, char open, char close, CStringArray& items) const;

  // Appends the parts between separators, trimmed; empty parts are kept, the
  // part after the last separator only when it is not empty.
  void SplitTrimmed(const CStringA& text, char separator, CStringArray& parts) const;

  // Appends each "$..." sentence holding the tag, up to and including its LF
  // (or a double quote), followed by "\r\n". Stops at a sentence holding "MTK".
  void CollectTaggedLines(const CStringA& tag, const CStringA& text, CStringA& out) const;
};
