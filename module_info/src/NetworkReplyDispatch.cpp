// moduleInfoRAT::OnATResponse: one reply of the page, parsed once and handed
// to the parser of its command index.
#include "app/TextTools.h"
#include "module_info/moduleInfoRAT.h"

void moduleInfoRAT::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);

  std::lock_guard<std::mutex> guard(m_slotLock);
  switch (item.m_nCmdIndex) {
    case 0:
      ParseSignal(fields);
      break;
    case 1:
      ParseOperator(fields);
      break;
    case 2:
      ParsePdpContexts(lines);
      break;
    case 3:
      ParseRegistrationState(lines, 1);
      break;
    case 4:
      ParseRegistrationState(lines, 2);
      break;
    case 5:
      ParseRrcState(lines);
      m_nRegistrationPending = 0;
      break;
    case 8:
      ParseDynamicParams(lines);
      break;
    case 9:
      ParseImsRegistration(lines);
      break;
    case 12:
      ParsePdpAddresses(lines);
      break;
    case 13:
      ParseCellInfo(lines);
      break;
    case 14:
      ParseCaInfo(lines);
      m_nAutoRefreshPending = 0;
      break;
    case 15:
      ParseRatSetting(fields);
      // The buttons come back on the UI thread, with the next flush.
      SetNumber(kButtonsSlot, 1);
      break;
    case 16:
      ParseRatCapabilities(lines);
      break;
    case 21:
      ParseAntennaMipiConfig(lines);
      if (m_nMipiPending > 0 && --m_nMipiPending == 0) m_ullMipiDeadline = 0;
      break;
    case 23:
      ParseFirmwareRevision(lines);
      break;
    case 36:
      ParsePccBands(lines);
      break;
    default:
      break;  // 28 and indices the page does not send: not used
  }
}
