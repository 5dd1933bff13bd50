// The RAT setting and capabilities, the CS and PS registration and the RRC
// state of the network page.
#include <cwchar>

#include "app/TextTools.h"
#include "module_info/BandNames.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

// Expansion stops once a group has more items than the RAT list takes, so a
// range such as 1-2000000000 costs nothing.
constexpr int kMaxRatItems = 20;

// Turns "(1-4)" into 1, 2, 3, 4. A range whose end is below its start adds nothing.
void ExpandNumberRange(const CStringA& item, CStringArray& out) {
  CStringA text = item;
  text.Remove('(');
  text.Remove(')');
  text.Trim();
  CStringArray parts;
  CTextTools::GetInstance()->SplitTrimmed(text, '-', parts);
  if (parts.GetSize() < 2) return;
  const long long first = TextToInt(parts[0]);
  const long long last = TextToInt(parts[1]);
  // The count may reach 21, one past the limit, so that the caller can tell a list that is too
  // long from one of exactly 20. A 64-bit v can step past the largest int without overflow.
  for (long long v = first; v <= last && out.GetSize() <= kMaxRatItems; ++v) {
    CStringW number;
    number.Format(L"%d", static_cast<int>(v));
    out.Add(number);
  }
}

// Flattens a mix of single codes and ranges: "1", "2", "16-17" become 1, 2, 16, 17. Blank items
// are dropped.
void ExpandRangeList(const CStringArray& items, CStringArray& out) {
  for (const CStringW& item : items) {
    if (out.GetSize() > kMaxRatItems) return;
    if (item.Find(L'-') >= 0) {
      ExpandNumberRange(CTextTools::GetInstance()->WideToAnsi(item), out);
    } else {
      CStringW trimmed = item;
      trimmed.Trim();
      if (!trimmed.IsEmpty()) out.Add(trimmed);
    }
  }
}

CStringW Trimmed(const CStringW& s) {
  CStringW t = s;
  t.Trim();
  return t;
}

}  // namespace

// The fields are the mode, two preferences, then any number of bands. Fewer than three fields
// leave the page as it is.
void moduleInfoRAT::ParseRatSetting(const CStringArray& fields) {
  if (fields.GetSize() < 3) return;
  const CStringW mode = Trimmed(fields[0]);
  CStringW preferred1 = Trimmed(fields[1]);
  CStringW preferred2 = Trimmed(fields[2]);
  // One blank preference replaces both: mode 4 with either field blank is shown as LTE, then
  // WCDMA.
  if (preferred1.IsEmpty() || preferred2.IsEmpty()) DefaultPreferredRats(mode, preferred1, preferred2);

  const auto& modes = RatModeNames();
  const auto& preferred = PreferredRatNames();
  const auto m = modes.find(TextToInt(mode));
  const auto p1 = preferred.find(TextToInt(preferred1));
  const auto p2 = preferred.find(TextToInt(preferred2));
  // The three codes are checked before any member changes, so after an error the record file still
  // gets the last good RAT text.
  if (m == modes.end() || p1 == preferred.end() || p2 == preferred.end()) {
    SetText(15, L"Analysis Error!");
    return;
  }
  m_strRatMode = m->second;
  CStringW text = L"RAT ----------->  " + m->second + L"\r\n" + m_strRatMode + L"\r\n" + L"Preferred 1 --->  " +
                  p1->second + L"\r\n" + L"Preferred 2 --->  " + p2->second + L"\r\n" + L"Bands --------->  \r\n";
  for (INT_PTR i = 3; i < fields.GetSize(); ++i) {
    if (i > 3) text += L",";
    text += BandCodeToName(fields[i]);
  }
  SetText(15, text);
  m_strRecordRat = L"RAT:" + m->second;
}

// Fills the RAT list in slot 17 from the last line but one of the reply. Unless that line holds
// exactly nine bracketed groups, the list stays unchanged.
void moduleInfoRAT::ParseRatCapabilities(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  const CStringW& line = lines[lines.GetSize() - 2];
  if (line.Find(L',') < 0) return;
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray groups;
  tools->ExtractEnclosed(tools->WideToAnsi(line), '(', ')', groups);
  if (groups.GetSize() != 9) return;
  // Only the first group, the RAT-mode codes, is used.
  CStringArray parts, codes;
  tools->SplitTrimmed(tools->WideToAnsi(groups[0]), ',', parts);
  ExpandRangeList(parts, codes);

  CStringArray names;
  // No codes, or more than 20, leave names empty, and the list is then set empty.
  if (codes.GetSize() >= 1 && codes.GetSize() <= kMaxRatItems) {
    const auto& modes = RatModeNames();
    for (const CStringW& code : codes) {
      const int value = TextToInt(code);
      if (value < 0 || value > 20) continue;
      const auto it = modes.find(value);
      // A code from 0 to 20 without a name still adds an empty entry: 1, 3 gives "UMTS" and a
      // blank one. Codes outside that range add nothing.
      names.Add(it == modes.end() ? CStringW() : it->second);
    }
  }
  SetList(17, names);
}

// Domain 1 is CS and fills slot 3; domain 2 is PS and fills slot 4. With fewer than two lines,
// just the prefix is shown.
void moduleInfoRAT::ParseRegistrationState(const CStringArray& lines, int domain) {
  CStringW text = domain == 1 ? L"CS " : L"PS ";
  if (lines.GetSize() > 1) {
    const CStringW first = Trimmed(lines[0]);
    if (first.GetLength() < 3) {
      text += L"Unknown";
    } else {
      // The third character is the state in a reply such as "0,1", where a one-digit setting and a
      // comma come first.
      const wchar_t state = first[2];
      // The domains read some states differently: "0,6" is YES for PS but NO for CS. State 4 is in
      // none of the four lists and gives Unknown.
      const wchar_t* yes = domain == 2 ? L"15679" : L"15";
      const wchar_t* no = domain == 2 ? L"023" : L"0236789";
      if (std::wcschr(yes, state))
        text += L"YES";
      else if (std::wcschr(no, state))
        text += L"NO";
      else if (state == L'4')
        text += L"Unknown";
    }
  }
  // An unknown state counts as not attached. If the text carries no verdict, the earlier value
  // stays.
  if (domain == 2) {
    if (text.Find(L"YES") >= 0)
      m_strPsAttached = L"YES";
    else if (text.Find(L"Unknown") >= 0 || text.Find(L"NO") >= 0)
      m_strPsAttached = L"NO";
  }
  SetText(domain == 1 ? 3 : 4, text);
}

void moduleInfoRAT::ParseRrcState(const CStringArray& lines) {
  CStringW text = L"Unknown";
  if (lines.GetSize() > 1) {
    const CStringW first = Trimmed(lines[0]);
    // A first line too short to hold a state keeps the previous text in both the slot and the
    // record, whereas a reply of fewer than two lines sets Unknown.
    if (first.GetLength() < 3) return;
    if (first[2] == L'0')
      text = L"Idle mode";
    else if (first[2] == L'1')
      text = L"Connected mode";
  }
  SetText(5, text);
  // Kept for AppendRecord, which writes it at the end of each block.
  m_strRecordRrc = L"RRC States:" + text + L"\r\n";
}
