// moduleInfoDevice: the device page (page 104), drawn in "ModuleInfo_Device".
// It shows the firmware version, manufacturer, model, clock and working mode,
// and sets the clock and the working mode from two typed commands.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

class moduleInfoDevice : public CFieldPage<8> {
 public:
  static constexpr int kCmdFirmware = 1;
  static constexpr int kCmdManufacturer = 5;
  static constexpr int kCmdModel = 6;
  static constexpr int kCmdClock = 7;
  static constexpr int kCmdSetClock = 8;
  static constexpr int kCmdWorkingMode = 9;
  static constexpr int kCmdSetWorkingMode = 10;

  static moduleInfoDevice* GetInstance();

  void ImportFromIni();
  void ExportToIni();
  void Refresh();
  void SetCurrentTime();
  void SetWorkingMode();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoDevice();
};
