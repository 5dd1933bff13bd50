// moduleInfoTASAR: the reply side: every reply of page 111 by its command
// index, the table rendering, the state queries, and the payload that hands
// the slots and the control changes to the UI thread.
#include <cwchar>

#include "app/AtRequestTagged.h"
#include "app/AtResultLine.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarTextTools.h"
#include "win32/systime.h"

using DuiLib::CControlUI;

namespace {

// RenderTableLine appends this to the value cells of a row, so the tip reaches the list together
// with the value.
constexpr const wchar_t* kValueTip = L"@Please add/reduce by 0.5dBm per unit for the power edit";

// The reply without its final result line, and that line's verdict.
std::string WithoutFinalLine(const std::string& reply, AtFinalResult& final) {
  // Trailing line ends and blanks are skipped, then the last line is cut out and classified. For
  // "+X: 1\r\n\r\nOK\r\n" the line is "OK" and the text before it is returned. A last line that is
  // no verdict stays in the reply.
  final = AtFinalResult::kNone;
  std::size_t end = reply.size();
  while (end > 0 && (reply[end - 1] == '\r' || reply[end - 1] == '\n' || reply[end - 1] == ' ')) --end;
  const std::size_t start = reply.find_last_of("\r\n", end == 0 ? 0 : end - 1);
  const std::size_t lineStart = start == std::string::npos ? 0 : start + 1;
  // Must come before the subtraction below: for a reply of nothing but line ends, lineStart can be
  // 1 while end is 0, and the unsigned length would wrap around.
  if (end == 0) return reply;
  final = ClassifyResultLine(std::string_view(reply).substr(lineStart, end - lineStart));
  return final == AtFinalResult::kNone ? reply : reply.substr(0, lineStart);
}

// The decimal integer at the start of the text (blanks skipped, a sign
// allowed, 0 without digits); false for more digits than a value has.
bool LeadingInt(const CStringW& text, int& value) {
  const wchar_t* p = text.GetString();
  while (*p == L' ' || *p == L'\t') ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  int digits = 0;
  long v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // Six digits keep v at 999999 or below, so neither the sum nor the cast can overflow. On this
    // return the caller's value is left unchanged.
    if (++digits > 6) return false;
    v = v * 10 + (*p - L'0');
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

// The value of a reply: its last line's leading integer; false without lines.
bool ReplyValue(const CStringArray& lines, int& value) {
  if (lines.GetSize() == 0) return false;
  // A number with too many digits still counts as an answer. The value put in its place fits none
  // of the handlers' ranges, so it ends in their failure branch.
  if (!LeadingInt(lines[lines.GetSize() - 1], value)) value = -1000000;  // in no range
  return true;
}

CStringW Unquoted(CStringW text) {
  // The quotes go first, so that blanks just inside them are trimmed as well.
  text.Remove(L'"');
  text.Trim();
  return text;
}

// The digits after an optional 0x are read as a decimal number, so both "0x5" and "5" give 5. More
// than six digits give -1, which RenderCells rejects.
int AntennaMask(CStringW text) {
  text.Remove(L'"');
  text.Replace(L"0x", L"");
  text.Replace(L"0X", L"");
  int v = 0;
  return LeadingInt(text, v) ? v : -1;
}

// Cells 3 to 6 (from `first`) of one band by its antenna mask; false when
// the fields lack a value the mask names.
bool FillValues(const CStringArray& f, int at, int mask, bool ised, CStringW (&cells)[13], int first) {
  // Mask 5 comes with two values, the other accepted mask, 15, with four.
  const int count = mask == 5 ? 2 : 4;
  if (f.GetSize() < at + count) return false;
  int raw[4] = {0, 0, 0, 0};
  // The values are read completely before a cell is written, so a bad field leaves the cells as
  // they were.
  for (int i = 0; i < count; ++i)
    if (!LeadingInt(f[at + i], raw[i])) return false;
  if (mask == 5) {
    cells[first] = TaSarShownValue(raw[0], ised);
    cells[first + 1] = TaSarShownValue(raw[1], ised);
    cells[first + 2] = L"NA";
    cells[first + 3] = L"NA";
  } else {
    // The second and third values change places on their way to the cells. Outside ISED, the raw
    // values 160, 152, 144, 136 are shown as 20.0, 18.0, 19.0, 17.0.
    cells[first] = TaSarShownValue(raw[0], ised);
    cells[first + 2] = TaSarShownValue(raw[1], ised);
    cells[first + 1] = TaSarShownValue(raw[2], ised);
    cells[first + 3] = TaSarShownValue(raw[3], ised);
  }
  return true;
}

// The twelve cells (1 to 12) of a table line's fields; false when the line
// gives no row.
bool RenderCells(const CStringArray& f, bool ised, CStringW (&cells)[13]) {
  // The fields are radio type, band mask, antenna mask and then the values, so a line with three
  // fields or fewer holds no value. This also drops lines such as a closing "OK".
  if (f.GetSize() <= 3) return false;
  const CStringW rat = SarRatCodeToName(f[0]);
  CStringW band1 = Unquoted(f[1]);
  // Upper and lower case hex letters give the same lookup key this way.
  band1.MakeLower();
  const int mask = AntennaMask(f[2]);
  if (rat.IsEmpty() || (mask != 5 && mask != 15)) return false;
  cells[1] = rat;
  cells[2] = TaSarBandMaskToName(band1, rat);
  if (!FillValues(f, 3, mask, ised, cells, 3)) return false;
  // One band takes at most 3 + 4 = 7 fields, so more than that means a second band follows. With
  // two masks of 5 there are nine fields: three and two for the first band, two and two for the
  // second.
  if (f.GetSize() > 7) {
    cells[1] = L"ENDC-LTE";
    cells[2] = TaSarBandMaskToName(band1, L"LTE");
    // Index of the second band's mask: 5 after two values, 7 after four.
    const int k = 3 + (mask == 5 ? 2 : 4);
    if (rat == L"ENDC") {
      if (f.GetSize() < k + 2) return false;
      CStringW band2 = Unquoted(f[k]);
      band2.MakeLower();
      const int mask2 = AntennaMask(f[k + 1]);
      if (mask2 != 5 && mask2 != 15) return false;
      cells[7] = L"ENDC-NR";
      cells[8] = TaSarBandMaskToName(band2, L"NR");
      if (!FillValues(f, k + 2, mask2, ised, cells, 9)) return false;
    }
  }
  // A band missing from the name tables leaves cell 2 empty, so the line gives no row.
  return !cells[1].IsEmpty() && !cells[2].IsEmpty() && !cells[3].IsEmpty();
}

CStringArray SplitFields(const CStringW& text) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray fields;
  tools->SplitTrimmed(tools->WideToAnsi(text), ',', fields);
  return fields;
}

CCst_ComboUI* ComboOf(CControlUI* c) {
  return c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
}

}  // namespace

// Raw values count in eighths, and ISED adds 12 of them, which is 1.5, before the division. A raw
// 160 is shown as 20.0, or as 21.5 for ISED.
CStringW TaSarShownValue(int raw, bool ised) {
  CStringW text;
  text.Format(L"%.1f", (ised ? raw + 12 : raw) / 8.0);
  return text;
}

// The type is matched as part of the text, and a miss in one table goes on to the next one the
// text names. The result is empty when no table knows the mask.
CStringW TaSarBandMaskToName(const CStringW& mask, const CStringW& rat) {
  const std::string key = CTextTools::GetInstance()->WideToAnsi(mask).str();
  const std::string* name = nullptr;
  if (rat.Find(L"WCDMA") >= 0) name = SarFind(WCDMA_ValueMap2Band(), key);
  if (!name && rat.Find(L"LTE") >= 0) name = SarFind(LTE_ValueMap2Band(), key);
  if (!name && rat.Find(L"NR") >= 0) name = SarFind(NR_ValueMap2Band(), key);
  return name ? CStringW(CStringA(name->c_str())) : CStringW();
}

// ---- payload ----

void moduleInfoTASAR::SendSlotPayload() {
  auto payload = std::make_unique<TaSarPayload>();
  {
    // Slots and steps are taken in one locked section, so the payload holds the slot values that
    // belong to its steps. Whatever is added afterwards travels with the next payload.
    std::lock_guard<std::mutex> guard(m_slotLock);
    CopySlotsAndClearPending(m_slots, payload->slots);
    payload->steps.swap(m_steps);
  }
  SendPageShow(std::move(payload), true);
}

// Takes over the payload passed as a raw pointer and frees it on return. The slots fire before the
// steps run, because steps such as those of the multi-table export count on the combo and the list
// already showing the new values.
void moduleInfoTASAR::ShowPayload(void* p) {
  std::unique_ptr<TaSarPayload> payload(static_cast<TaSarPayload*>(p));
  if (!payload) return;
  for (PageDataSlot& s : payload->slots.slots) s.Fire();
  GetInstance()->ApplySteps(std::move(payload->steps));
}

void moduleInfoTASAR::ApplySteps(std::vector<std::function<void()>> steps) {
  // A step may show a message box, whose loop can bring the next payload:
  // its steps wait behind the ones still to run here.
  for (auto& s : steps) m_uiQueue.push_back(std::move(s));
  // A nested call has added its steps to the queue by now and leaves them to the loop that is
  // already running, which keeps them in order.
  if (m_bApplyingSteps) return;
  m_bApplyingSteps = true;
  while (!m_uiQueue.empty()) {
    // Moved out and erased before it runs: a step that brings in further steps can make the vector
    // reallocate, which would invalidate a reference into it.
    std::function<void()> step = std::move(m_uiQueue.front());
    m_uiQueue.erase(m_uiQueue.begin());
    step();
  }
  m_bApplyingSteps = false;
}

void moduleInfoTASAR::RunStepsForTest() {
  std::vector<std::function<void()>> steps;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    // Taken out under the lock but run after it is released, since some steps lock m_slotLock
    // themselves.
    steps.swap(m_steps);
  }
  ApplySteps(std::move(steps));
}

// The caller holds m_slotLock, which guards m_steps. The step runs later on the UI thread without
// that lock, so it has to capture what it needs by value.
void moduleInfoTASAR::Step(std::function<void()> step) { m_steps.push_back(std::move(step)); }

void moduleInfoTASAR::StepMessage(const CStringW& text) {
  Step([text] { SarMessageBox(text); });
}

// exchange reads and clears the flag in one operation, so a click gets one message even if several
// replies could report it.
void moduleInfoTASAR::PendingMessage(std::atomic<bool>& flag, const wchar_t* text) {
  if (flag.exchange(false)) StepMessage(text);
}

// The caller holds m_slotLock, as OnClick does when it empties the list through slot 16.
void moduleInfoTASAR::SetSlotText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }

void moduleInfoTASAR::SetSlotNumber(int slot, int value) { m_slots[slot].SetValue(&value, true); }

// The text is kept next to the control so that AlignRuleLocked can decide on it without touching
// the UI. It compares with exactly these strings, the doubled ampersand included.
void moduleInfoTASAR::SetLabelLocked(const wchar_t* text) {
  m_strLabelRegulation = text;
  const CStringW value = text;
  Step([this, value] { SetTextOf(L"1_11_Current_SarMode_LB", value); });
}

ULONGLONG moduleInfoTASAR::WaitBound(int queuedAhead) {
  // A slow module that still answers each request within the engine's time
  // (and its late-answer guard) never trips it.
  const ULONGLONG perRequest = ComThread_Process::kReplyTimeout + ComThread_Process::kLateAnswerBound;
  // One share for each request already queued, one more for the awaited request, and 5000 ms on
  // top. With three requests queued this is four times perRequest plus 5000.
  return perRequest * static_cast<ULONGLONG>(queuedAhead + 1) + 5000;
}

// The caller holds m_slotLock. A deadline of 0 stands for no wait, which is what the handlers
// store when the awaited reply has come.
void moduleInfoTASAR::StartWaitLocked(Wait wait) {
  m_waitDeadline[wait] = GetTickCount64() + WaitBound(ComThread_Process::GetInstance()->MainAtQueue().GetCount());
}

// ---- replies ----

void moduleInfoTASAR::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  const std::string reply = tools->WideToAnsi(item.m_strResponse).str();
  AtFinalResult final = AtFinalResult::kNone;
  const std::string body = WithoutFinalLine(reply, final);
  const bool ok = final == AtFinalResult::kOk || final == AtFinalResult::kOkLower;
  const bool error = final == AtFinalResult::kError || final == AtFinalResult::kErrorLower;
  const int index = item.m_nCmdIndex;
  CStringArray codes, lines, fields, quoted;
  // Indexes 10 and 17 are parsed with their final line. ShowControlValues depends on this, as it
  // takes the line before the last.
  tools->ParseAtReply(CStringA(index == 10 || index == 17 ? reply.c_str() : body.c_str()), codes, lines, fields,
                      quoted);

  // Held for the whole dispatch, so the handlers must not lock again, and changes to controls go
  // into slots or steps.
  std::lock_guard<std::mutex> guard(m_slotLock);
  // Comes before the early returns below, so that a table command with index 10 also updates the
  // result label.
  ReportCommandResult(item, ok, error);
  if (index == 10) {
    if (error) StepMessage(L"Set Error!");
    return;
  }
  if (index == 17 && error) {
    StepMessage(L"Read Failed!");
    return;
  }
  switch (index) {
    case 1:
      OnEnableReply(lines);
      break;
    case 2:
      OnOnReply(lines);
      break;
    case 3:
      OnModeReply(lines);
      break;
    case 4:
    case 5:
      // The index is also the slot number: 4 for the profile combo, 5 for the trigger table combo.
      OnProfileReply(lines, index);
      break;
    case 6:
      ShowVersion(quoted);
      break;
    case 7:
    case 24:
      ShowClearResult(item, ok);
      break;
    case 8:
    case 9:
      // The serial number ties a reply to its read. Without this check a late answer to an
      // abandoned read would add its rows to the text of the current one.
      if (item.m_nTrailingValue != m_nReadSerial) break;  // a read given up already
      if (ok) {
        if (index == 8)
          RenderTableReply(item);
        else
          SendNextPendingRead();
      } else {
        // A table reply without its "OK" (an error, or the engine giving the
        // command up) is a failed read, never an empty table.
        m_PendingReadItems.clear();
        m_strCfgReply.Empty();
        m_waitDeadline[kWaitRead] = 0;
        StepMessage(L"Read SAR value from module error.");
        Step([this] { EnableControl(L"1_11_read_ta_sar_button", true); });
        OnReadFinished(false);
      }
      break;
    case 12:
      // The last argument is false when the reply had no recognised final line, which sets a
      // command that was given up apart from one that was refused.
      ContinueTableWrite(item, ok, error, final != AtFinalResult::kNone);
      break;
    case 17:
      ShowControlValues(lines);
      break;
    case 25:
      OnRuleReply(lines);
      break;
    case 26:
      ParseFirmwareVersion(lines);
      break;
    case 29:
      OnFollowUpReply(lines);
      break;
    default:
      break;
  }
}

// Stores the module's raw enable value, which OnFollowUpReply turns into the combo index. For 3
// the label is left to that follow-up.
void moduleInfoTASAR::OnEnableReply(const CStringArray& lines) {
  int v = 0;
  if (ReplyValue(lines, v)) {
    m_nEnableState = v;
    if (v == 0) {
      SetLabelLocked(L"");
      PendingMessage(g_bTasEnableSetPending, L"Set succeeded!");
    } else if (v == 1 || v == 2) {
      SetLabelLocked(L"FCC&&CE");
      QueryStatesAfterEnableLocked();
      PendingMessage(g_bTasEnableSetPending, L"Set succeeded!");
    } else if (v == 3) {
      QueryStatesAfterEnableLocked();
      PendingMessage(g_bTasEnableSetPending, L"Set succeeded!");
    } else {
      // The follow-up then selects nothing in the enable combo.
      m_nEnableState = -1;
      PendingMessage(g_bTasEnableSetPending, L"Set failed!");
    }
  }
  std::list<CAtRequestItem> batch;
  // Asks for the on state under index 29 so that the answer goes to OnFollowUpReply and not to
  // OnOnReply. It is put at the front, ahead of the queries queued above.
  AppendAtRequestTagged(batch, kPageId, 29, L"AT+GTTASON?", "OK");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

// Turns the raw enable value into the combo index: 3 becomes 2 with the label ISED, 2 becomes 1,
// and 1 is decided by the on state. The translation replaces the raw value, so an enable reply has
// to come before each follow-up; a second pass would turn 3 into 2 and then into 1.
void moduleInfoTASAR::OnFollowUpReply(const CStringArray& lines) {
  int v = 0;
  if (ReplyValue(lines, v)) {
    const int w = m_nEnableState;
    const wchar_t* label = nullptr;
    if (w == 1) {
      if (v == 0) {
        m_nEnableState = 0;
        SetLabelLocked(L"");
      } else if (v == 1) {
        m_nEnableState = 1;
        label = L"FCC&&CE";
      } else if (v == 2) {
        m_nEnableState = 2;
        label = L"ISED";
      }
    } else if (w == 2) {
      m_nEnableState = 1;
      label = L"FCC&&CE";
    } else if (w == 3) {
      m_nEnableState = 2;
      label = L"ISED";
    }
    if (label) {
      SetLabelLocked(label);
      QueryStatesAfterEnableLocked();
      // Enables the controls that QueryAllStates disabled. Without a label, as when the feature is
      // off, this is skipped and they stay disabled.
      SetSlotNumber(23, m_nEnableState);
    }
  }
  // Copied while the lock is held, because the step runs later without it.
  const int state = m_nEnableState;
  Step([this, state] {
    if (CCst_ComboUI* combo = ComboOf(Control(L"1_11_ta_sar_enable_combo"))) {
      combo->SelectItemQuiet(state);
      if (CStringW(combo->GetText().GetData()) == L"ISED") SetTextOf(L"1_11_export_path_edit", m_strIsedExportFolder);
    }
  });
}

void moduleInfoTASAR::OnOnReply(const CStringArray& lines) {
  int v = 0;
  if (!ReplyValue(lines, v)) return;
  if (v == 0) {
    SetSlotNumber(2, 0);
    // An off state answers the OFF click and the on states below answer the ON click, so a reply
    // does not report success for the opposite request. The button for the state already reached
    // is disabled.
    PendingMessage(g_bTasOffActivatePending, L"Set succeeded!");
    Step([this] {
      EnableControl(L"1_11_ON_activate_table_button", true);
      EnableControl(L"1_11_OFF_activate_table_button", false);
    });
  } else if (v == 1 || v == 2) {
    SetSlotNumber(2, v);
    PendingMessage(g_bTasOnActivatePending, L"Set succeeded!");
    Step([this] {
      EnableControl(L"1_11_ON_activate_table_button", false);
      EnableControl(L"1_11_OFF_activate_table_button", true);
    });
  } else {
    SetSlotNumber(2, -1);
    if (g_bTasOnActivatePending.exchange(false))
      StepMessage(L"Set failed!");
    else
      PendingMessage(g_bTasOffActivatePending, L"Set failed!");
  }
}

void moduleInfoTASAR::OnModeReply(const CStringArray& lines) {
  int v = 0;
  if (!ReplyValue(lines, v)) return;
  if (v == 0) {
    SetSlotNumber(3, 0);
    Step([this] {
      EnableControl(L"1_11_activate_table_combo", false);
      EnableControl(L"1_11_activate_table_refresh", false);
    });
    PendingMessage(g_bTasModeSetPending, L"Set succeeded!");
  } else if (v == 1) {
    SetSlotNumber(3, 1);
    PendingMessage(g_bTasModeSetPending, L"Set succeeded!");
  } else if (v == 2) {
    SetSlotNumber(3, 2);  // no message: the flag stays set for the next mode reply
  } else {
    SetSlotNumber(3, -1);
    PendingMessage(g_bTasModeSetPending, L"Set failed!");
  }
}

void moduleInfoTASAR::OnRuleReply(const CStringArray& lines) {
  int v = 0;
  if (!ReplyValue(lines, v)) return;
  if (v == 0) {
    PendingMessage(g_bTasEnableSetPending, L"Set succeeded!");
  } else if (v == 1) {
    // The controls are enabled here as well, so an ISED rule opens the page without waiting for
    // the follow-up.
    SetSlotNumber(23, 2);
    PendingMessage(g_bTasEnableSetPending, L"Set succeeded!");
  } else {
    PendingMessage(g_bTasEnableSetPending, L"Set failed!");
  }
}

void moduleInfoTASAR::OnProfileReply(const CStringArray& lines, int slot) {
  int v = 0;
  if (!ReplyValue(lines, v)) return;
  const bool table = v >= 0 && v < kTables;
  // A number outside 0 to kTables - 1 clears the selection.
  SetSlotNumber(slot, table ? v : -1);
  // The export moves on once the combo shows the profile, on the UI thread.
  if (slot == 4 && table && m_nMultiExportState.load() == 1)
    Step([this] {
      int expected = 1;
      // The export may have left state 1 before this step runs, so it advances to 2 only if it is
      // still there. The lock can be taken here because ApplySteps runs steps without it.
      if (m_nMultiExportState.compare_exchange_strong(expected, 2)) {
        std::lock_guard<std::mutex> guard(m_slotLock);
        StartWaitLocked(kWaitExport);
      }
    });
}

void moduleInfoTASAR::ShowVersion(const CStringArray& quoted) {
  if (quoted.GetSize() == 0) return;
  CStringW version = quoted[0];
  version.Trim();
  SetSlotText(14, version);
}

void moduleInfoTASAR::ShowClearResult(const CAtRequestItem& item, bool ok) {
  StepMessage(ok ? L"Clear table Success." : L"Clear table Fail.");
  // Index 24 belongs to clearing all tables, which has a deadline of its own. Both indexes enable
  // the button again, after a failure too.
  if (item.m_nCmdIndex == 24) m_waitDeadline[kWaitClearAll] = 0;
  Step([this] { EnableControl(L"1_11_clear_all_table_button", true); });
}

void moduleInfoTASAR::ShowControlValues(const CStringArray& lines) {
  if (lines.GetSize() < 2) return;
  // The last line is the final result, so the values stand just before it. A line "16,48,20,100"
  // fills the off offset, the on offset, the check period and the roll period in that order. Any
  // other number of parts leaves the edits as they are.
  const CStringArray parts = SplitFields(lines[lines.GetSize() - 2]);
  if (parts.GetSize() != 4) return;
  for (int i = 0; i < 4; ++i) SetSlotText(19 + i, parts[i]);
}

CStringW moduleInfoTASAR::RenderTableLine(const CStringW& line) {
  CStringW cells[13];
  // A line that is no table row gives an empty string, so the caller can append the result
  // unchecked.
  if (!RenderCells(SplitFields(line), m_strRegulation == L"ISED", cells)) return {};
  // Cells go in pairs, 1 with 2 up to 11 with 12, and an empty first cell puts "#" in the second.
  // A row with a single band therefore has "#" in cells 8, 10 and 12.
  for (int pair = 1; pair <= 11; pair += 2)
    if (cells[pair].IsEmpty()) cells[pair + 1] = L"#";
  CStringW row;
  for (int c = 1; c <= 12; ++c) {
    // Cells 3 to 6 and 9 to 12 hold values, the others names. Commas separate the cells and a
    // semicolon ends the row.
    const bool value = (c >= 3 && c <= 6) || c >= 9;
    row += cells[c];
    if (value) row += kValueTip;
    row += c == 12 ? L";" : L",";
  }
  return row;
}

void moduleInfoTASAR::RenderTableReply(const CAtRequestItem& item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);
  // Rows pile up over the replies of one read and reach the list only when no item is waiting any
  // more.
  for (const CStringW& line : lines) m_strCfgReply += RenderTableLine(line);
  if (m_PendingReadItems.empty()) {
    m_waitDeadline[kWaitRead] = 0;
    Step([this] { EnableControl(L"1_11_read_ta_sar_button", true); });
    SetSlotText(16, m_strCfgReply);
    m_strCfgReply.Empty();
    // The export takes the rows once the list shows them, on the UI thread.
    Step([this] {
      // State 3 turns into 4 only if the export is still waiting for this read. A plain read finds
      // another state and changes nothing.
      int expected = 3;
      if (m_nMultiExportState.compare_exchange_strong(expected, 4)) {
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_waitDeadline[kWaitExport] = 0;
      }
    });
    OnReadFinished(true);
  }
  SendNextPendingRead();
}

// Sends one item at a time, and the next goes out after the previous one has been answered with
// "OK". The caller holds m_slotLock.
void moduleInfoTASAR::SendNextPendingRead() {
  if (m_PendingReadItems.empty()) return;
  CAtRequestItem next = m_PendingReadItems.front();
  m_PendingReadItems.pop_front();
  ComThread_Process::GetInstance()->MainAtQueue().Push(next, 0);
}

void moduleInfoTASAR::ParseConfigCommand(const CStringW& command, QV_EditListExRow& row) {
  const int eq = command.Find(L'=');
  CStringW args = eq >= 0 ? command.Mid(eq + 1) : command;
  args.Trim();
  CStringW cells[13];
  const CStringArray f = SplitFields(args);
  // With too few fields the row stays untouched, and the failure text shows an empty band.
  if (f.GetSize() <= 3) return;
  // The result is not needed: cells filled before a failure are still useful for naming the band.
  RenderCells(f, m_strRegulation == L"ISED", cells);
  for (int c = 1; c <= 6; ++c) row.texts[c - 1] = cells[c];
  // Cells 7 to 12 land in texts 12 to 17, while cells 1 to 6 land in texts 0 to 5.
  for (int c = 7; c <= 12; ++c) row.texts[c + 5] = cells[c];
}

void moduleInfoTASAR::ReportCommandResult(const CAtRequestItem& item, bool ok, bool error) {
  // Recognised by the command text, so table commands are reported whatever index they were sent
  // with. A reply that is neither "OK" nor an error leaves the label unchanged.
  if (item.m_strCommand.Find(L"GTTASCFG") < 0) return;
  if (ok) {
    SetSlotText(13, L"");
  } else if (error) {
    QV_EditListExRow row;
    ParseConfigCommand(item.m_strCommand, row);
    CStringW text = L"Command Fail: Band = (" + row.texts[QV_EditListExRow::kBand1] + L")";
    if (!row.texts[QV_EditListExRow::kBand2].IsEmpty())
      text += L"  +  (" + row.texts[QV_EditListExRow::kBand2] + L")";
    SetSlotText(13, text);
  }
}

// ---- queries ----

void moduleInfoTASAR::AlignRuleWithLabel() {
  std::list<CAtRequestItem> batch;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    AlignRuleLocked(batch);
  }
  if (!batch.empty()) ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

// Sets m_strRegulation and the module's rule together, because the former decides whether rendered
// values get the ISED offset. With an empty label both stay as they are.
void moduleInfoTASAR::AlignRuleLocked(std::list<CAtRequestItem>& batch) {
  if (m_strLabelRegulation == L"ISED") {
    m_strRegulation = L"ISED";
    AppendAtRequestTagged(batch, kPageId, -1, L"AT+GTTASRULE=1", "OK");
  } else if (m_strLabelRegulation == L"FCC&&CE") {
    m_strRegulation = L"FCC";
    AppendAtRequestTagged(batch, kPageId, -1, L"AT+GTTASRULE=0", "OK");
  }
}

// Meant for the UI thread, as it changes controls directly, and for callers without m_slotLock.
// Old values are dropped first, and the controls stay disabled until a reply sets slot 23.
void moduleInfoTASAR::QueryAllStates() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (PageDataSlot& s : m_slots) s.Reset();
  }
  SetControlsEnabled(false);
  AlignRuleWithLabel();
  std::list<CAtRequestItem> batch;
  const struct {
    int index;
    const wchar_t* command;
  } queries[] = {{1, L"AT+GTTASEN?"},  {3, L"AT+GTTASMODE?"}, {4, L"AT+GTTASPROFILE?"}, {5, L"AT+GTTASTRIGIDX?"},
                 {2, L"AT+GTTASON?"},  {6, L"AT+GTTASVER?"},  {17, L"AT+GTTASCTRL?"},    {26, L"AT+CGMR?"}};
  for (const auto& q : queries) AppendAtRequestTagged(batch, kPageId, q.index, q.command, "OK");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

// Called by reply handlers that hold m_slotLock. The rule command is queued ahead of the queries,
// and index 25 reads it back.
void moduleInfoTASAR::QueryStatesAfterEnableLocked() {
  std::list<CAtRequestItem> rule;
  AlignRuleLocked(rule);
  CAtRequestQueue& queue = ComThread_Process::GetInstance()->MainAtQueue();
  if (!rule.empty()) queue.PushList(rule, 0);
  std::list<CAtRequestItem> batch;
  const struct {
    int index;
    const wchar_t* command;
  } queries[] = {{3, L"AT+GTTASMODE?"}, {4, L"AT+GTTASPROFILE?"}, {5, L"AT+GTTASTRIGIDX?"}, {2, L"AT+GTTASON?"},
                 {6, L"AT+GTTASVER?"},  {17, L"AT+GTTASCTRL?"},   {25, L"AT+GTTASRULE?"}};
  for (const auto& q : queries) AppendAtRequestTagged(batch, kPageId, q.index, q.command, "OK");
  queue.PushList(batch, 0);
}

void moduleInfoTASAR::SetVersion(const CStringW& editText) {
  CStringW text = editText;
  text.Trim();
  // The text goes between the command's quotes: a quote or a control
  // character would change the command line.
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == L'"' || text[i] < 0x20 || text[i] == 0x7F) {
      SarMessageBox(L"The version text may not hold double quotes or control characters.");
      return;
    }
  // Both requests go to the back in this order, so the query reads the version after it was set.
  // The cleared edit then shows what the module reports.
  PushAtRequestTagged(kPageId, -1, L"AT+GTTASVER=\"" + text + L"\"", "OK", 0);
  SetTextOf(L"1_11_ta_sar_Version_edit", L"");
  PushAtRequestTagged(kPageId, 6, L"AT+GTTASVER?", "OK", 0);
}

void moduleInfoTASAR::QueryControlValues() {
  {
    // The lock ends with this block because AlignRuleWithLabel takes it again.
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (int i = 19; i <= 22; ++i) m_slots[i].Reset();
  }
  AlignRuleWithLabel();
  PushAtRequestTagged(kPageId, 17, L"AT+GTTASCTRL?", "OK", 0);
}

// ---- views for tests ----

PageDataSlot moduleInfoTASAR::SlotCopy(int index) {
  // These accessors return copies made under the lock, so a test can inspect them while the result
  // thread goes on working.
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_slots[index];
}
CStringW moduleInfoTASAR::Regulation() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strRegulation;
}
void moduleInfoTASAR::SetRegulationForTest(const CStringW& regulation) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_strRegulation = regulation;
}
void moduleInfoTASAR::SetLabelRegulationForTest(const CStringW& label) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_strLabelRegulation = label;
}
int moduleInfoTASAR::EnableState() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_nEnableState;
}
moduleInfoTASAR::FirmwareVersion moduleInfoTASAR::Firmware() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_FwVersion;
}
std::vector<CStringA> moduleInfoTASAR::PendingCfgCommands() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_PendingCfgCommands;
}
std::list<int> moduleInfoTASAR::ChosenTables() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  // The choice in the table box is guarded by the page's lock too, not by one of its own.
  return m_MultiTableBox.chosen;
}
void moduleInfoTASAR::SetChosenTablesForTest(std::list<int> tables) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_MultiTableBox.chosen = std::move(tables);
}
ULONGLONG moduleInfoTASAR::WaitDeadline(Wait wait) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_waitDeadline[wait];
}
