/*
 * Shows the state of a data connection in eight text fields. Refresh queues one batch of AT
 * queries under this page's id, and OnATResponse uses the command index of each reply to choose
 * the fields it fills. The export works on a copy of the fields and sends no query, so it writes
 * what the last replies left, or the constructor's texts where none came.
 */
#include "module_info/moduleInfoDataCall.h"

#include "app/TextTools.h"
#include "app/ToolConfigFile.h"
#include "module_info/FieldRequests.h"

moduleInfoDataCall* moduleInfoDataCall::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoDataCall* const instance = new moduleInfoDataCall();
  return instance;
}

moduleInfoDataCall::moduleInfoDataCall() : CFieldPage<8>(103, L"ModuleInfo_DataCall") {
  m_fields.fields[0].text = L"0";  // detached until the module says otherwise
  // Only the dual-SIM batch in Refresh asks for packet statistics, so with other variants this
  // text stays.
  m_fields.fields[6].text = L"no support";
}

void moduleInfoDataCall::Refresh() {
  // With the dual-SIM variant the packet statistics take the place of the
  // authentication query.
  if (CToolConfigFile::GetInstance()->m_nSimVariant == 2) {
    QueueFieldBatch(m_nPageId, {{kCmdContexts, L"AT+CGDCONT?"},
                                {kCmdAttach, L"AT+CGATT?"},
                                {kCmdDns, L"AT+XDNS?"},
                                {kCmdQos, L"AT+CGEQOS?"},
                                {kCmdPacketStatistics, L"AT+XGCNTRD?"}});
    return;
  }
  QueueFieldBatch(m_nPageId, {{kCmdContexts, L"AT+CGDCONT?"},
                              {kCmdAttach, L"AT+CGATT?"},
                              {kCmdDns, L"AT+XDNS?"},
                              {kCmdQos, L"AT+CGEQOS?"},
                              {kCmdAuth, L"AT+MGAUTH?"}});
}

int moduleInfoDataCall::AttachStateOf(const CStringW& reply) {
  static constexpr const wchar_t* kPrefix = L"+CGATT:";
  const int at = reply.Find(kPrefix);
  // A reply without the prefix, such as an empty one, counts as detached.
  if (at < 0) return 0;
  // 7 is the length of kPrefix, so change both together. "+CGATT: 1\r\nOK" leaves " 1\r\nOK",
  // which is cut at the line break and trimmed to "1".
  CStringW value = reply.Mid(at + 7);
  const int end = value.FindOneOf(L"\r\n");
  if (end >= 0) value = value.Left(end);
  value.Trim();
  return value == L"1" ? 1 : 0;
}

void moduleInfoDataCall::OnATResponse(CAtRequestItem item) {
  const CStringW& reply = item.m_strResponse;
  CTextTools& text = *CTextTools::GetInstance();
  switch (item.m_nCmdIndex) {
    case kCmdAttach:
      SetField(0, AttachStateOf(reply) ? L"1" : L"0");
      break;
    case kCmdDns:
      SetField(2, text.GetField(reply, L",", 2));
      break;
    case kCmdAuth:
      SetField(3, reply);
      break;
    case kCmdContexts:
      // One reply feeds three fields: its comma parts 1, 3 and 4 are exported as CID, APN and
      // IPAddress.
      SetField(5, text.GetField(reply, L",", 1));
      SetField(4, text.GetField(reply, L",", 3));
      SetField(1, text.GetField(reply, L",", 4));
      break;
    case kCmdPacketStatistics:
      SetField(6, reply);
      break;
    case kCmdQos:
      SetField(7, reply);
      break;
    default:
      break;
  }
}

void moduleInfoDataCall::ExportToIni() {
  const DataCallPageFields fields = CopyFields();
  static constexpr const wchar_t* kSection = L"DataCall";
  CStringW state;
  state.Format(L"%d", fields.fields[0].text == L"1" ? 1 : 0);
  WritePageSetting(kSection, L"connectStatus", state);
  static constexpr const wchar_t* kKeys[7] = {L"IPAddress", L"DNS",         L"AuthMode", L"APN",
                                              L"CID",       L"PacketStatitics", L"QoS_MSC"};
  // Field 0 went out above as connectStatus, so kKeys[i] names field i + 1: kKeys[3], APN, takes
  // field 4.
  for (int i = 0; i < 7; ++i) WritePageSetting(kSection, kKeys[i], fields.fields[i + 1].text);
}
