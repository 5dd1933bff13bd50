// moduleInfoDataCall: the data-call page (page 103), drawn in
// "ModuleInfo_DataCall". It shows the packet-data settings and state (attach
// state, address, DNS, authentication, APN, context id, packet statistics,
// QoS) and exports them; it sets nothing.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

class moduleInfoDataCall : public CFieldPage<8> {
 public:
  // Command indexes of the page's queries.
  static constexpr int kCmdAttach = 1;
  static constexpr int kCmdDns = 2;
  static constexpr int kCmdAuth = 3;
  static constexpr int kCmdContexts = 4;
  static constexpr int kCmdPacketStatistics = 5;
  static constexpr int kCmdQos = 6;

  static moduleInfoDataCall* GetInstance();

  void Refresh();
  void ExportToIni();
  void OnATResponse(CAtRequestItem item);

  // The attach state in a reply to "AT+CGATT?": 1 when the value of its
  // "+CGATT:" line is 1, else 0 (detached, an error or anything else).
  static int AttachStateOf(const CStringW& reply);

 private:
  moduleInfoDataCall();
};
