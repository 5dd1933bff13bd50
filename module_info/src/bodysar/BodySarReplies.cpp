// The body SAR page's reply handler: every reply of page 105 comes here on a
// result pump's thread, is judged by its final result line and handled by
// its command index.
#include <cstdlib>
#include <cwchar>

#include "app/AtResultLine.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/ExtSarFirmware.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/bodysar/ReadRowConversion.h"
#include "module_info/bodysar/ReadTableLine.h"
#include "module_info/moduleInfoBodySAR.h"
#include "module_info/sar/SarTableLines.h"

namespace {

// Holds one reply after Judge has taken it apart. When no final result line was found, final stays
// kNone, and then both Ok() and Error() are false, so callers must treat that third state
// separately.
struct JudgedReply {
  AtFinalResult final = AtFinalResult::kNone;
  std::vector<CStringW> lines;  // without the final result line, prefixes dropped
  CStringArray quoted;
  bool Ok() const { return final == AtFinalResult::kOk || final == AtFinalResult::kOkLower; }
  bool Error() const { return final == AtFinalResult::kError || final == AtFinalResult::kErrorLower; }
};

// Cuts the reply at its final result line (the last line that is one) and
// takes the rest apart.
JudgedReply Judge(const CStringW& reply) {
  // The loop runs one step past the last character so that a last line without a line break is
  // still classified. Each final result line overwrites the previous one, so the last wins, and
  // blank lines between CR and LF are skipped.
  JudgedReply judged;
  const std::string text = WideToAnsiString(reply);
  std::size_t start = 0, finalStart = std::string::npos;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) {
      const AtFinalResult r = ClassifyResultLine(std::string_view(text).substr(start, i - start));
      if (r != AtFinalResult::kNone) {
        judged.final = r;
        finalStart = start;
      }
    }
    start = i + 1;
  }
  // Everything from the last final result line onward is dropped, while an earlier one stays in
  // the body. Without a final line the whole reply is parsed.
  const std::string body = finalStart == std::string::npos ? text : text.substr(0, finalStart);
  CStringArray codes, lines, fields;
  CTextTools::GetInstance()->ParseAtReply(CStringA(body.c_str()), codes, lines, fields, judged.quoted);
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) judged.lines.push_back(lines[i]);
  return judged;
}

// The value of a status line: optional sign and digits after blanks.
int LineValue(const CStringW& line) { return static_cast<int>(std::wcstol(line.GetString(), nullptr, 10)); }

// Reads the number out of a request's tag, so "read:7" with kind "read" gives 7. A tag of another
// kind gives 0, which callers then compare with their current read or write number.
unsigned TagNumber(const CStringA& tag, const char* kind) {
  const std::string& t = tag.str();
  const std::string prefix = std::string(kind) + ":";
  if (t.rfind(prefix, 0) != 0) return 0;
  return static_cast<unsigned>(std::strtoul(t.c_str() + prefix.size(), nullptr, 10));
}

}  // namespace

void moduleInfoBodySAR::OnATResponse(CAtRequestItem item) {
  const JudgedReply reply = Judge(item.m_strResponse);
  // Must run before the switch: it stores the failure text of a refused BODYSARCFG command, and
  // OnWriteCommandReply then builds its own text only if that one is still empty.
  TrackWriteResult(item);
  const int index = item.m_nCmdIndex;
  if (index == 12 && reply.final != AtFinalResult::kNone) Box(reply.Error() ? L"Setting is error" : L"Set Cmd Succeed!");
  switch (index) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7: {
      // A refused query, or one the module never finished, is no value.
      const bool failed = reply.final == AtFinalResult::kNone || reply.Error();
      // An accepted reply without a value line stops here, so the slot and any pending set value
      // stay as they were.
      if (!failed && reply.lines.empty()) return;
      // The last remaining line carries the value; -1 stands for a failed query.
      OnStatusReply(index, failed, failed ? -1 : LineValue(reply.lines.back()));
      break;
    }
    case 8:
      if (reply.quoted.GetSize() > 0) {
        CStringW version = reply.quoted[0];
        version.Trim();
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_slots[16].SetValue(&version, true);
      }
      break;
    case 9:
    case 21: {
      const bool ok = reply.Ok();
      Box(ok ? L"Clear table Success." : L"Clear table Fail.");
      {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only index 21 ends the clear-all run; index 9 shares the message and the button step but
        // leaves the flag alone.
        if (index == 21) m_clearAllRunning = false;
      }
      Later([this] { SetEnabledOf(L"1_5_clear_all_table_button", true); });
      break;
    }
    case 10:
      ParseReadTableReply(item, reply.lines);
      break;
    case 11:
      OnReadStepReply(item, reply.Ok());
      break;
    case 14:
      // A reply without a final line counts as failed too, so a command the module never finished
      // also ends the write.
      OnWriteCommandReply(item, reply.Ok(), reply.Error() || reply.final == AtFinalResult::kNone);
      break;
    case 20:
      ParseDefaultTable(reply.lines);
      break;
    default:
      break;
  }
}

// Keeps m_strFailText in step with the latest BODYSARCFG reply: OK empties it, an error names the
// bands of the refused command, and other outcomes leave both text and slot untouched. It takes
// m_lock itself, so it must not be called with that lock held.
void moduleInfoBodySAR::TrackWriteResult(const CAtRequestItem& item) {
  if (item.m_strCommand.Find(L"BODYSARCFG") < 0) return;
  const JudgedReply reply = Judge(item.m_strResponse);
  std::lock_guard<std::mutex> guard(m_lock);
  if (reply.Ok()) {
    m_strFailText.Empty();
  } else if (reply.Error()) {
    QV_EditListExRow row;
    row.Clear();
    CStringW command = item.m_strCommand;
    command.Trim();
    ParseSarCfgCommand(command, row);
    const CStringW& band1 = row.texts[QV_EditListExRow::kBand1];
    const CStringW& band2 = row.texts[QV_EditListExRow::kBand2];
    m_strFailText = L"Command Fail:Band = (" + band1 + L")";
    if (!band2.IsEmpty()) m_strFailText += L"  +  (" + band2 + L")";
  } else {
    return;
  }
  // Where both locks are needed, m_slotLock is taken after m_lock, here and in the read and write
  // handlers. Keep that order, since the reverse could deadlock.
  std::lock_guard<std::mutex> slots(m_slotLock);
  m_slots[15].SetValue(&m_strFailText, true);
}

// Stores a status value in its slot and settles the set command that may be waiting for it. The
// value v counts only when failed is false, and values outside a status's range are stored as -1.
void moduleInfoBodySAR::OnStatusReply(int index, bool failed, int v) {
  auto setSlot = [this](int slot, int value) {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[slot].SetValue(&value, true);
  };
  // The pending set's verdict: succeeded only when the module now holds what
  // was sent; every reply clears it.
  int* pending = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    pending = index == 1 ? &m_enablePending : index == 2 ? &m_onPending : index == 4 ? &m_modePending : nullptr;
    // -2 means that no set is pending. For example, with 1 pending a reply of 1 reports success,
    // while a reply of 0 or a failed query reports failure. The message box is queued as a UI step
    // because this code runs on a pump thread.
    if (pending && *pending != -2) {
      const bool succeeded = !failed && *pending == v;
      *pending = -2;
      m_uiSteps.push_back([succeeded] { AfxMessageBox(succeeded ? L"Set succeeded!" : L"Set failed!"); });
    }
  }
  switch (index) {
    case 1:
      if (!failed && v == 0) {
        setSlot(19, 0);
        setSlot(1, 0);
      } else if (!failed && v == 1) {
        // Once the feature reports enabled, the other statuses are queried, and their replies come
        // back through OnATResponse under the indexes given here.
        std::list<CAtRequestItem> batch{Item(4, L"AT+BODYSARMODE?"), Item(5, L"AT+BODYSARPROFILE?"),
                                        Item(7, L"AT+BODYSARTRIGIDX?"), Item(2, L"AT+BODYSARON?"),
                                        Item(8, L"AT+BODYSARVER?")};
        PushBatch(batch, 0);
        setSlot(19, 1);
        setSlot(1, 1);
      } else {
        setSlot(1, -1);
      }
      break;
    case 2:
      if (!failed && (v == 0 || v == 1)) {
        setSlot(2, v);
        Later([this, v] {
          SetEnabledOf(L"1_5_ON_activate_table_button", v == 0);
          SetEnabledOf(L"1_5_OFF_activate_table_button", v == 1);
        });
      } else {
        setSlot(2, -1);
      }
      break;
    case 4:
      if (!failed && v >= 0 && v <= 2) {
        setSlot(4, v);
        // Mode 0 disables the table combo and its refresh button; modes 1 and 2 do not enable them
        // again here.
        if (v == 0)
          Later([this] {
            SetEnabledOf(L"1_5_activate_table_combo", false);
            SetEnabledOf(L"1_5_activate_table_refresh", false);
          });
      } else {
        setSlot(4, -1);
      }
      break;
    case 5:
    case 7:
      // For these two statuses the slot number equals the command index, and the accepted range is
      // 0 to 143.
      setSlot(index, !failed && v >= 0 && v <= 143 ? v : -1);
      break;
    default:
      break;
  }
}

// The caller must hold m_lock. One command goes out per call and the deadline restarts with it, so
// the time limit covers a single step and not the whole read. With nothing left to send, the
// deadline stays as it is.
void moduleInfoBodySAR::SendNextPendingReadLocked() {
  if (m_pendingReads.empty()) return;
  CAtRequestItem next = m_pendingReads.front();
  m_pendingReads.pop_front();
  m_readDeadline = BoundFromNow();
  ComThread_Process::GetInstance()->MainAtQueue().Push(next, 0);
}

void moduleInfoBodySAR::EndReadLocked(bool failed) {
  // Raising the read number makes replies still on their way stale: their tag carries the old
  // number, and both read handlers drop them.
  ++m_readNumber;
  m_pendingReads.clear();
  m_strReadText.Empty();
  m_nReadStep = -1;
  m_readDeadline = {};
  // The follow-up action is taken out and reset under the lock, and the UI step works on its copy,
  // so a new read can set its own action before that step runs.
  const AfterRead after = m_afterRead;
  m_afterRead = AfterRead::kNothing;
  if (!failed) return;
  m_uiSteps.push_back([this, after] {
    AfxMessageBox(L"Read SAR value from module error.");
    SetEnabledOf(L"1_5_read_bodysar_button", true);
    if (after == AfterRead::kExportXml || after == AfterRead::kExportExcel) AfxMessageBox(L"Export Failed!");
    // In a multiple export the failed table is added to the list, for example "Table 3", and the
    // export state goes back to 0.
    if (after == AfterRead::kMultipleExport) {
      CStringW failed;
      failed.Format(L"Table %d", m_exportTable);
      m_exportFailures += failed + L"\r\n";
      m_exportState.store(0);
    }
  });
}

void moduleInfoBodySAR::OnReadStepReply(const CAtRequestItem& item, bool ok) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (TagNumber(item.m_strText2, "read") != m_readNumber) return;  // a read given up
  if (ok)
    SendNextPendingReadLocked();
  else
    EndReadLocked(true);
}

void moduleInfoBodySAR::ParseReadTableReply(const CAtRequestItem& item, const std::vector<CStringW>& lines) {
  // The text is built before the lock is taken, so m_lock is held only for the tag check and the
  // change of state.
  const CStringW text = ReadTableText(lines, g_bExtSarFirmware.load() != 0);
  std::lock_guard<std::mutex> guard(m_lock);
  if (TagNumber(item.m_strText2, "read") != m_readNumber) return;
  m_strReadText += text;
  // The step counts the replies of this read: the sixth ends it.
  if (++m_nReadStep >= 6) {
    {
      // The collected text must reach the slot before it is emptied below. Unlike EndReadLocked,
      // this path leaves m_afterRead set.
      std::lock_guard<std::mutex> slots(m_slotLock);
      m_slots[18].SetValue(&m_strReadText, true);
    }
    ++m_readNumber;
    m_strReadText.Empty();
    m_nReadStep = -1;
    m_readDeadline = {};
    m_uiSteps.push_back([this] { SetEnabledOf(L"1_5_read_bodysar_button", true); });
    return;
  }
  SendNextPendingReadLocked();
}

// Ends a write after success and failure alike; the caller must hold m_lock. The new write number
// makes late replies stale, the controls come back through a UI step, and the enable query
// refreshes the page's status. Slot 15 gets m_strFailText as it stands, so callers set that text
// first.
void moduleInfoBodySAR::EndWriteLocked() {
  m_writeCommands.clear();
  m_tableBox.chosen.clear();
  m_nNextCommand = -1;
  m_writeDeadline = {};
  ++m_writeNumber;
  m_uiSteps.push_back([this] {
    if (Container()) Container()->SetEnabled(true);
    EnableControls(true);
    ClearCombo(L"1_5_bodysar_enable_combo");
  });
  CAtRequestItem query = Item(1, L"AT+BODYSAREN?");
  ComThread_Process::GetInstance()->MainAtQueue().Push(query, 0);
  std::lock_guard<std::mutex> slots(m_slotLock);
  m_slots[15].SetValue(&m_strFailText, true);
}

// Drives the write one command at a time, each reply sending the next. With three commands and
// tables 2 and 5 still in chosen, the third reply selects table 2 and starts again at command 0;
// the same happens for table 5, and then the write ends.
void moduleInfoBodySAR::OnWriteCommandReply(const CAtRequestItem& item, bool, bool failed) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (TagNumber(item.m_strText2, "write") != m_writeNumber || m_writeCommands.empty()) return;
  if (failed) {
    if (m_strFailText.IsEmpty()) {
      // No final line at all: the module never finished the command.
      QV_EditListExRow row;
      row.Clear();
      ParseSarCfgCommand(m_strLastCommand, row);
      m_strFailText = L"Command Fail:Band = (" + row.texts[QV_EditListExRow::kBand1] + L")";
      if (!row.texts[QV_EditListExRow::kBand2].IsEmpty())
        m_strFailText += L"  +  (" + row.texts[QV_EditListExRow::kBand2] + L")";
    }
    EndWriteLocked();
    return;
  }
  CStringA tag;
  tag.Format("write:%u", m_writeNumber);
  auto pushCommand = [&](int n) {
    // Remembered so that a command without any final line can still be named in the failure text.
    m_strLastCommand = CStringW(m_writeCommands[static_cast<std::size_t>(n)].c_str());
    CAtRequestItem next = Item(14, m_strLastCommand.GetString(), tag.GetString());
    m_writeDeadline = BoundFromNow();
    ComThread_Process::GetInstance()->MainAtQueue().Push(next, 0);
  };
  // m_nNextCommand is the index of the command just answered, so it is raised before the
  // comparison.
  if (++m_nNextCommand < static_cast<int>(m_writeCommands.size())) {
    pushCommand(m_nNextCommand);
    return;
  }
  if (!m_tableBox.chosen.empty()) {
    m_strFailText.Empty();
    CStringW profile;
    profile.Format(L"AT+BODYSARPROFILE=%d", m_tableBox.chosen.front());
    m_tableBox.chosen.pop_front();
    // The select goes into the queue ahead of the table's first command. Its index -1 matches no
    // case in OnATResponse, so its reply does not advance the write.
    CAtRequestItem select = Item(-1, profile.GetString());
    ComThread_Process::GetInstance()->MainAtQueue().Push(select, 0);
    m_nNextCommand = 0;
    pushCommand(0);
    return;
  }
  EndWriteLocked();
}

void moduleInfoBodySAR::ParseDefaultTable(const std::vector<CStringW>& lines) {
  std::map<CStringW, CStringW> values;
  const bool ext = g_bExtSarFirmware.load() != 0;
  for (const CStringW& line : lines) {
    CStringArray parts;
    CTextTools::GetInstance()->SplitTrimmed(CStringA(WideToAnsiString(line).c_str()), ',', parts);
    std::vector<std::string> fields;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) fields.push_back(WideToAnsiString(parts[i]));
    SarTableRow row;
    // A line that does not parse as a table row is skipped, and the rest of the table is still
    // loaded.
    if (!SarReplyFieldsToRow(fields, row)) continue;
    AddDefaultRow(values, row.band2Name != "NA", row, ext);
  }
  LoadSarDefaultValueMap(values);
  std::lock_guard<std::mutex> guard(m_lock);
  // The map is filled locally and swapped in whole, so code holding m_lock sees either the old
  // table or the complete new one. LoadSarDefaultValueMap has to come first, because after the
  // swap the local map holds the old values.
  m_defaultValues.swap(values);
}
