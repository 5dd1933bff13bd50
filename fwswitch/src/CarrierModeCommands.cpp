// The carrier-mode and version requests of page 301 and the parsing of their
// replies.
#include <cstdio>

#include "app/ComThread_Process.h"
#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/CarrierModeInfo.h"
#include "fwswitch/FlashPaths.h"

namespace {

// Page number the AT queue items are tagged with; the page object registers itself under the same
// 301, and the two must stay equal.
constexpr int kPageId = 301;
constexpr int kVersionIndex = 107;

// Tags the command with its index. The reply comes back in an item with that index, and
// CFwSwitchMain::OnATResponse picks the parser by it alone, so an index must not be reused for
// another kind of command.
void Queue(int index, const CStringW& text) {
  CAtRequestItem item;
  item.m_nPageId = kPageId;
  item.m_nCmdIndex = index;
  item.m_strCommand = text;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

CStringW Format(const wchar_t* format, int value) {
  CStringW s;
  s.Format(format, value);
  return s;
}

}  // namespace

const wchar_t* CarrierModeName(int queryIndex) {
  switch (queryIndex) {
    case 101:
      return L"Locked";
    case 102:
      return L"Manual";
    case 103:
      return L"Auto";
    case 104:
      return L"Factory";
    default:
      return L"Unknown";
  }
}

// Indexes 1 to 4 change a mode and 101 to 104 query it; the query forms ignore set and carrierId.
// For example (1, 1, 310) gives "AT+GTLOCKCAR=1,310", while (1, 0, 310) gives
// "AT+GTLOCKCAR=0,65535" whatever the id.
CStringW CFwSwitchServiceFunction::CarrierModeCommandText(int index, int set, int carrierId) {
  switch (index) {
    case 1:
      return set == 1 ? Format(L"AT+GTLOCKCAR=1,%d", carrierId) : CStringW(L"AT+GTLOCKCAR=0,65535");
    case 2:
      return set == 1 ? Format(L"AT+GTMSELCAR=%d", carrierId) : CStringW(L"AT+GTMSELCAR=65535");
    case 3:
      return set == 1 ? L"AT+GTASELCAR=1" : L"AT+GTASELCAR=0";
    case 4:
      return Format(L"AT+GTFDCAR=%d", carrierId);  // no cancel form
    case 101:
      return L"AT+GTLOCKCAR?";
    case 102:
      return L"AT+GTMSELCAR?";
    case 103:
      return L"AT+GTASELCAR?";
    case 104:
      return L"AT+GTFDCAR?";
    default:
      return CStringW();
  }
}

// An index without a command text is dropped silently: nothing is queued, so no reply will follow
// either.
void CFwSwitchServiceFunction::SendCarrierModeCommand(int index, int set, int carrierId) {
  const CStringW text = CarrierModeCommandText(index, set, carrierId);
  if (!text.IsEmpty()) Queue(index, text);
}

void CFwSwitchServiceFunction::QueryFirmwareVersion() { Queue(kVersionIndex, L"AT+CGMR"); }

// Returns -1 when the prefix is absent, and 0 when the suffix is absent or the text between does
// not begin with a digit. The suffix is searched from the start of the prefix, hence the test that
// it does not end before the prefix does.
int CFwSwitchServiceFunction::GetNumberBetween(const CStringW& text, const CStringW& prefix, const CStringW& suffix) {
  const int start = text.Find(prefix.GetString());
  if (start < 0) return -1;
  const int end = text.Find(suffix.GetString(), start);
  const int from = start + prefix.GetLength();
  CStringW between = end >= from ? text.Mid(from, end - from) : CStringW();
  between.Trim();
  // Leading digits only: a sign is not part of a carrier number.
  return between.IsEmpty() || between[0] < L'0' || between[0] > L'9' ? 0 : fwswitch::LeadingNumber(between);
}

// Fails only when the reply holds no "OK". A bare "OK", as a set command may get, succeeds and
// leaves all three outputs as they were, so callers must initialise them.
bool CFwSwitchServiceFunction::ParseCarrierMode(const CStringW& reply, int& mode, int& status, int& carrierId) {
  CStringW text = reply;
  text.Replace(L"\r\n", L"");
  const int ok = text.Find(L"OK");
  if (ok < 0) return false;
  if (const int p = text.Find(L"+GTLOCKCAR:"); p >= 0) {
    mode = 1;
    const int comma = text.Find(L',', p);
    if (comma >= 0) {
      // Traced on "+GTLOCKCAR: 1,310OK": the number between prefix and comma gives status 1, and
      // the rest from the comma, ",310OK", gives carrier id 310.
      status = GetNumberBetween(text, L"+GTLOCKCAR:", L",");
      carrierId = GetNumberBetween(text.Mid(comma), L",", L"OK");
    } else {
      status = 0;
      carrierId = fwswitch::LeadingNumber(text.Left(ok));
      if (carrierId < 0) carrierId = 0;
    }
  } else if (text.Find(L"+GTMSELCAR:") >= 0) {
    mode = 2;
    carrierId = GetNumberBetween(text, L"+GTMSELCAR:", L"OK");
    // 65535 is the id the cancel command writes, so reading it back means that no carrier is
    // selected.
    status = carrierId != 65535 ? 1 : 0;
  } else if (text.Find(L"+GTASELCAR:") >= 0) {
    mode = 3;
    // Auto has no carrier id; carrierId keeps the caller's value, and the page shows "--" instead.
    status = GetNumberBetween(text, L"+GTASELCAR:", L"OK") != 0 ? 1 : 0;
  } else if (text.Find(L"+GTFDCAR:") >= 0) {
    mode = 4;
    status = 1;
    carrierId = GetNumberBetween(text, L"+GTFDCAR:", L"OK");
  }
  return true;
}
