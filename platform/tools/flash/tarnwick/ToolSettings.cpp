/*
 * Reads the tool's settings from an ini file, starting from the defaults in the struct and passing
 * each one as the fallback of its own lookup. Numbers go through a digit and range check, texts
 * are taken as they stand up to the buffer size.
 */
#include "ToolSettings.h"

#include "win32/ini.h"

namespace {

// Testing v against max before each further digit keeps it from overflowing. With max 65536,
// "999999" reaches 99999 after five digits and the sixth returns the fallback; signs, spaces and
// hex are refused too.
unsigned Bounded(const char* section, const char* key, unsigned fallback, unsigned min, unsigned max,
                 const std::string& path) {
  char text[32] = {};
  GetPrivateProfileStringA(section, key, "", text, sizeof text, path.c_str());
  if (!*text) return fallback;
  unsigned long long v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || v > max) return fallback;
    v = v * 10 + static_cast<unsigned>(*p - '0');
  }
  return v >= min && v <= max ? static_cast<unsigned>(v) : fallback;
}

std::string Text(const char* section, const char* key, const std::string& fallback, const std::string& path) {
  char text[128] = {};
  GetPrivateProfileStringA(section, key, fallback.c_str(), text, sizeof text, path.c_str());
  return text;
}

}  // namespace

ToolSettings ToolSettings::Read(const std::string& path) {
  ToolSettings s;
  s.flashPortId = Text("Port", "FlashPortHardwareId", s.flashPortId, path);
  s.flashPortName = Text("Port", "FlashPortName", s.flashPortName, path);
  s.atPortId = Text("Port", "AtPortHardwareId", s.atPortId, path);
  s.chunkSize = Bounded("Transfer", "ChunkSize", s.chunkSize, 512, 65536, path);
  // Together the waits stay well below the ten minutes the workbench gives.
  s.downloadWaitMs = Bounded("Bounds", "DownloadModeWaitMs", s.downloadWaitMs, 1000, 120000, path);
  s.answerWaitMs = Bounded("Bounds", "AnswerWaitMs", s.answerWaitMs, 500, 60000, path);
  s.returnWaitMs = Bounded("Bounds", "ReturnWaitMs", s.returnWaitMs, 1000, 180000, path);
  return s;
}
