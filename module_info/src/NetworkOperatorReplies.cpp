// The operator, PDP context, IMS and address replies of the network page; the
// +COPS reply joins their texts into the registration edit.
#include <cwctype>

#include "app/AtRequestItem.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoRAT.h"

namespace {

const wchar_t* const kCopsModes[] = {L"Automatic", L"Manual", L"Deregister from network", L"Manual/Automatic"};
const wchar_t* const kCopsFormats[] = {L"Long alphanumeric", L"Short alphanumeric", L"Numeric"};
// The position is the code sent by the modem, so entries must keep their order; E-UTRAN stands at
// both 7 and 9.
const wchar_t* const kCopsTechnologies[] = {
    L"GSM",         L"GSM Compact",          L"UTRAN",           L"GSM/EGPRS",   L"UTRAN/HSDPA",
    L"UTRAN/HSUPA", L"UTRAN/HSDPA and HSUPA", L"E-UTRAN",        L"EC-GSM-IoT",  L"E-UTRAN",
    L"E-UTRA for 5GCN", L"NR for 5GCN",      L"NG-RAN",          L"E-UTRA-NR"};

// N comes from the array itself, so the range check follows the table when it grows. A code
// outside it gives an empty text; a field without a number reads as 0 and gives the first name.
template <std::size_t N>
CStringW NameOf(const wchar_t* const (&table)[N], const CStringW& field) {
  CStringW t = field;
  t.Trim();
  const int v = TextToInt(t);
  return v >= 0 && static_cast<std::size_t>(v) < N ? CStringW(table[v]) : CStringW();
}

// The address pair of a context that has no address yet; ParsePdpContexts skips such a context.
constexpr const wchar_t* kNoAddress = L"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0";

// One line parsed again on its own.
void ParseLine(const CStringW& line, CStringArray& fields, CStringArray& quoted) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines;
  tools->ParseAtReply(tools->WideToAnsi(line), codes, lines, fields, quoted);
}

}  // namespace

// One line whose second field is 1 is enough for YES; no such line, or no line at all, gives NO.
// ParseDynamicParams reads the result back from slot 9, so this reply has to be handled first.
void moduleInfoRAT::ParseImsRegistration(const CStringArray& lines) {
  CStringW result = L"NO";
  for (const CStringW& line : lines) {
    CStringArray parts;
    CTextTools::GetInstance()->SplitTrimmed(CTextTools::GetInstance()->WideToAnsi(line), ',', parts);
    if (parts.GetSize() >= 2) {
      CStringW second = parts[1];
      if (second.Trim() == L"1") result = L"YES";
    }
  }
  SetText(9, result);
}

void moduleInfoRAT::ParseDynamicParams(const CStringArray& lines) {
  if (lines.GetSize() == 0) return;
  CStringW apn = L"None";
  for (const CStringW& line : lines) {
    CStringArray fields, quoted;
    ParseLine(line, fields, quoted);
    CStringW value = CTextTools::GetInstance()->GetItemOrNull(quoted, 0);
    if (value == CTextTools::kNullItem) continue;
    // Cuts the last three dot-separated labels, the operator part of a full APN:
    // "ims.mnc001.mcc460.gprs" becomes "ims". A name with fewer than three dots ends up empty.
    for (int i = 0; i < 3; ++i) {
      const int dot = value.ReverseFind(L'.');
      value = dot < 0 ? CStringW() : value.Left(dot);
    }
    value.MakeLower();
    apn = value;
  }
  m_strImsApn.Format(L"IMS registered: %s\r\nAPN           : %s\r\n", m_slots[9].m_strText.GetString(),
                     apn.GetString());
}

// Picks the contexts that have an address, queues an address query for each, and keeps the IP type
// of the last one. ParseOperator shows nothing until this has filled m_strIpType.
void moduleInfoRAT::ParsePdpContexts(const CStringArray& lines) {
  if (lines.GetSize() == 0) return;
  CTextTools* tools = CTextTools::GetInstance();
  CStringW ipType = L"None";
  for (const CStringW& line : lines) {
    CStringArray fields, quoted;
    ParseLine(line, fields, quoted);
    const CStringW address = tools->GetItemOrNull(fields, 3);
    if (address == CTextTools::kNullItem || address == kNoAddress) continue;
    ipType = tools->GetItemOrNull(fields, 1);
    // The context id keeps the blank after the colon: "at+cgpaddr= 1".
    CAtRequestItem item;
    item.m_nPageId = PageId();
    item.m_nCmdIndex = 12;
    item.m_strCommand = L"at+cgpaddr=" + tools->GetItemOrNull(fields, 0);
    item.m_strText2 = "OK";
    ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
  }
  m_strIpType.Format(L"IPType        : %s\r\n", ipType.GetString());
}

// Appends rather than assigns, because each context is queried on its own and brings its own
// reply. The text gathers until ParseOperator shows it.
void moduleInfoRAT::ParsePdpAddresses(const CStringArray& lines) {
  CTextTools* tools = CTextTools::GetInstance();
  for (const CStringW& line : lines) {
    CStringArray parts;
    tools->SplitTrimmed(tools->WideToAnsi(line), ',', parts);
    if (parts.GetSize() < 3) continue;
    CStringW ipv4, ipv6;
    // An IPv4 address has at most 15 characters, 17 with quotes, so a longer first address must be
    // IPv6 and the context has no IPv4 one. Otherwise the two fields are taken as IPv4 and IPv6.
    if (parts[1].GetLength() > 20) {
      ipv6 = parts[1];
    } else {
      ipv4 = parts[1];
      ipv6 = parts[2];
    }
    m_strAddresses.AppendFormat(L"IPv4          : %s\r\nIPv6          : %s\r\n", ipv4.GetString(), ipv6.GetString());
  }
}

// Closes a round of replies by joining the texts the other parsers left in members. A reply
// without exactly four fields changes nothing.
void moduleInfoRAT::ParseOperator(const CStringArray& fields) {
  if (fields.GetSize() != 4) return;
  m_strOperator = L"Mode          : " + NameOf(kCopsModes, fields[0]) + L"\r\n" + L"Format        : " +
                  NameOf(kCopsFormats, fields[1]) + L"\r\n" + L"Operator      : " + fields[2] + L"\r\n" +
                  L"ACT           : " + NameOf(kCopsTechnologies, fields[3]);
  // Without the context reply the text would be incomplete; the operator part stays stored, but
  // the slot is not touched.
  if (m_strIpType.IsEmpty()) return;
  SetText(1, m_strOperator + L"\r\n" + m_strIpType + m_strImsApn + m_strAddresses);
  // Emptied once shown, or the next round would append the same addresses again.
  m_strAddresses.Empty();
}
