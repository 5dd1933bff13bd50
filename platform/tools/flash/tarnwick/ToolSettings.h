// The download tool's settings, from "EbrolanConfig.ini" beside it. Every
// value is bounded; a missing or out-of-range one takes its default.
#pragma once

#include <string>

struct ToolSettings {
  std::string flashPortId = "VID_5C9A&PID_0591";
  std::string flashPortName = "KT590 Flash Port";
  std::string atPortId = "VID_5C9A&PID_0590&MI_02";
  unsigned chunkSize = 16384;
  unsigned downloadWaitMs = 30000;  // for the flash port to appear
  unsigned answerWaitMs = 10000;    // for each answer of the module
  unsigned returnWaitMs = 90000;    // for the module to come back

  static ToolSettings Read(const std::string& iniPath);
};
