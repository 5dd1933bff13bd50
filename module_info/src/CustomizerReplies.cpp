// The function customizer's replies: the set result, the supported and the
// current RAT mode and bands, the HPUE items, the SAR 3 dB fallback and the
// access URL.
#include "app/TextTools.h"
#include "module_info/BandNames.h"
#include "module_info/CustomizerTables.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoCustomizer.h"

namespace {

constexpr int kMaxRatCodes = 20;

CTextTools* Tools() { return CTextTools::GetInstance(); }

// The separator depends on the text so far, not on the position, so empty items at the front leave
// no comma.
CStringW Joined(const CStringArray& items) {
  CStringW out;
  for (const CStringW& s : items) {
    if (!out.IsEmpty()) out += L",";
    out += s;
  }
  return out;
}

CStringW Trimmed(CStringW s) {
  s.Trim();
  return s;
}

}  // namespace

void moduleInfoCustomizer::OnATResponse(CAtRequestItem item) {
  CStringArray codes, lines, fields, quoted;
  Tools()->ParseAtReply(Tools()->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);

  // The lock covers the whole dispatch, so the parsers below run with m_slotLock held and must not
  // take it again: std::mutex is not recursive. Splitting the raw reply touches no slot and stays
  // outside.
  std::lock_guard<std::mutex> guard(m_slotLock);
  const int index = item.m_nCmdIndex;
  // A set command's reply is reported on error only; success passes without a message here.
  if (index == 35) {
    if (!codes.IsEmpty()) {
      CStringW first = codes[0];
      if (first.MakeUpper().Find(L"ERROR") >= 0) PostMessageText(L"Set error");
    }
    return;
  }
  switch (index) {
    case 18:
      ParseSupportedActs(lines);
      break;
    case 19:
      Parse3dbStatus(lines);
      break;
    case 20:
      ParseAccessUrl(lines, codes);
      break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: {
      static const wchar_t* const bands[5] = {L"B41", L"N41", L"N77", L"N78", L"N79"};
      // Index 21 picks B41 and 25 picks N79, so the cases and the array must keep the same order.
      ParseHpueState(lines, bands[index - 21]);
      break;
    }
    case 31: {
      ParseCurrentAct(fields);
      // Reached even if ParseCurrentAct gave up early, so a malformed reply still gives the
      // buttons back.
      const int back = 1;  // the set buttons come back on the UI thread
      m_slots[kButtonsSlot].SetValue(&back, true);
      m_ullSetDeadline = 0;
      break;
    }
    default:
      break;
  }
}

void moduleInfoCustomizer::ParseSupportedActs(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  // The list is taken from the last line but one, hence the minimum of two lines.
  const CStringW line = lines[lines.GetSize() - 2];
  if (line.Find(L',') < 0) return;
  CStringArray groups;
  Tools()->ExtractEnclosed(Tools()->WideToAnsi(line), '(', ')', groups);
  // Group 0 holds the RAT codes and groups 3 to 8 the bands, in the order of titles below. Another
  // number of groups is refused because the positions would no longer match.
  if (groups.GetSize() != 9) return;
  CStringArray lists[9];
  for (int g = 0; g < 9; ++g) {
    CStringArray items;
    Tools()->SplitTrimmed(Tools()->WideToAnsi(groups[g]), ',', items);
    ExpandBandList(items, lists[g]);
  }
  CStringArray rats;
  if (lists[0].GetSize() >= 1 && lists[0].GetSize() <= kMaxRatCodes)
    for (const CStringW& c : lists[0]) {
      const int code = TextToInt(c);
      if (code >= 0 && code <= 20) rats.Add(RatModeCodeTable::Name(code));
    }
  m_slots[10].SetValue(&rats, true);

  static const wchar_t* const titles[6] = {L"GSM", L"UMTS", L"LTE", L"CDMA", L"EVDO", L"NR-RAN"};
  CStringArray entries;
  for (int g = 3; g < 9; ++g) {
    if (lists[g].IsEmpty()) continue;
    CStringArray names;
    for (const CStringW& c : lists[g]) names.Add(BandCodeToName(Trimmed(c)));
    // An entry has four groups: the operation, the title, the bands that are on and those that are
    // off. Here the supported bands all start as off, for example (1)(LTE)()(B1,B3).
    entries.Add(CStringW(L"(1)(") + titles[g - 3] + L")()(" + Joined(names) + L")");
  }
  // HPUE takes the two lists as they stand now, so a ParseHpueState reply that comes later does
  // not reach this entry.
  entries.Add(L"(1)(HPUE)(" + Joined(m_hpueEnabled) + L")(" + Joined(m_hpueBands) + L")");
  m_slots[kPanelSlot].SetValue(&entries, false);  // shown once the current bands are merged in
}

void moduleInfoCustomizer::ParseCurrentAct(const CStringArray& fields) {
  if (fields.GetSize() < 3) return;
  const CStringW m = Trimmed(fields[0]);
  CStringW a1 = Trimmed(fields[1]), a2 = Trimmed(fields[2]);
  // If either preference is missing, both come from the defaults: mode 17 gives 6 and 3.
  if (a1.IsEmpty() || a2.IsEmpty()) DefaultPreferredActs(m, a1, a2);
  const int mode = TextToInt(m), act1 = TextToInt(a1), act2 = TextToInt(a2);
  // Checked before anything is stored, so an unknown code leaves the texts and the panel
  // untouched.
  if (!RatModeCodeTable::Has(mode) || !AccessTechCodeTable::Has(act1) || !AccessTechCodeTable::Has(act2)) return;

  CStringArray umts, lte, nr;
  for (INT_PTR i = 3; i < fields.GetSize(); ++i) {
    const CStringW code = Trimmed(fields[i]);
    const int v = TextToInt(code);
    // The range of the code tells the technology: 3 is UMTS, 103 is LTE and 5078 is NR. A code
    // outside the three ranges is dropped.
    CStringArray* list = v >= 1 && v <= 99 ? &umts : v >= 101 && v <= 200 ? &lte : v >= 501 && v <= 51000 ? &nr : nullptr;
    if (list) list->Add(BandCodeToName(code));
  }
  StoreText(32, RatModeCodeTable::Name(mode));
  StoreText(33, AccessTechCodeTable::Name(act1));
  StoreText(34, AccessTechCodeTable::Name(act2));

  CStringArray rebuilt;
  // The current bands replace the on group while the off group keeps the supported ones;
  // UpdateBandPanel later removes the doubles. This works on the entries ParseSupportedActs
  // stored, so that reply has to come first. Titles other than these four are not carried over.
  for (const CStringW& entry : m_slots[kPanelSlot].m_arrTexts) {
    CStringArray parts;
    Tools()->ExtractEnclosed(Tools()->WideToAnsi(entry), '(', ')', parts);
    if (parts.GetSize() != 4) return;
    const CStringW& title = parts[1];
    if (title == L"UMTS") rebuilt.Add(L"(1)(UMTS)(" + Joined(umts) + L")(" + parts[3] + L")");
    else if (title == L"LTE") rebuilt.Add(L"(1)(LTE)(" + Joined(lte) + L")(" + parts[3] + L")");
    else if (title == L"NR-RAN") rebuilt.Add(L"(1)(NR-RAN)(" + Joined(nr) + L")(" + parts[3] + L")");
    else if (title == L"HPUE") rebuilt.Add(L"(1)(HPUE)(" + parts[2] + L")(" + parts[3] + L")");
  }
  m_slots[kPanelSlot].SetValue(&rebuilt, true);
}

void moduleInfoCustomizer::ParseHpueState(const CStringArray& lines, const wchar_t* band) {
  const CStringW name(band);
  // The first query of every batch starts both lists afresh, whatever it got.
  if (name == L"B41") {
    m_hpueBands.RemoveAll();
    m_hpueEnabled.RemoveAll();
  }
  if (lines.GetSize() < 2) return;
  // The value is not trimmed, so the comparisons below include its leading space.
  const CStringW& v = lines[lines.GetSize() - 2];
  const bool lte = name == L"B41";
  // B41's item switches HPUE on; the NR items switch it off.
  const bool on = lte ? v == L" 1" : v == L" 0";
  if (v != L" 0" && v != L" 1") return;
  // A band is listed once, also when its query is answered twice.
  for (const CStringW& b : m_hpueBands)
    if (b == name) return;
  m_hpueBands.Add(name);
  if (on) m_hpueEnabled.Add(name);
}

void moduleInfoCustomizer::Parse3dbStatus(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  switch (TextToInt(lines[lines.GetSize() - 2])) {
    case 0:
      StoreText(k3dbLabelSlot, L"Disable");
      PostMessageText(L"Query succeeded!");
      break;
    case 1:
      StoreText(k3dbLabelSlot, L"Enable");
      PostMessageText(L"Query succeeded!");
      break;
    default:
      // Blanks the label so that an earlier state does not look current.
      StoreText(k3dbLabelSlot, L"");
      PostMessageText(L"Query failed!");
      break;
  }
}

void moduleInfoCustomizer::ParseAccessUrl(const CStringArray& lines, const CStringArray& codes) {
  if (lines.IsEmpty()) {
    StoreText(kUrlLabelSlot, L"");
    PostMessageText(L"AT not response! Query failed!");
    return;
  }
  bool found = false;
  for (const CStringW& line : lines) {
    CStringW lower = line;
    if (lower.MakeLower().Find(L"data.host") < 0) continue;
    found = true;
    // Eleven characters are cut from the start of the line, wherever the match was: "Data.host:
    // abc" leaves "abc".
    const CStringW host = line.Mid(11);
    if (!host.IsEmpty()) {
      StoreText(kUrlLabelSlot, host);
      PostMessageText(L"Query succeeded!");
      return;
    }
  }
  if (found) return;
  bool error = false;
  for (const CStringW& code : codes)
    if (code.Find(L"ERROR") >= 0 || code.Find(L"error") >= 0) {
      PostMessageText(L"AT response error! Query failed!");
      error = true;
    }
  if (!error) PostMessageText(L"Cannot find Data.host! Query failed!");
}
