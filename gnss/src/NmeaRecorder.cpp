#include "gnss/NmeaRecorder.h"

#include <cstdio>

#include "app/AppendTextToFile.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/TextTools.h"

std::string NmeaRecorder::RecordFolder(const std::string& programFolder) {
  std::string folder = programFolder;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\NMEA_Data_Record\\";
}

std::string NmeaRecorder::GgaFileName(const SYSTEMTIME& now) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.2d%.2d%.2d%.2d%.2d%.2d%.3d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond, now.wMilliseconds);
  return std::string("NMEA_DATA_GGA_") + stamp + ".txt";
}

std::string NmeaRecorder::AllFilePath(const std::string& ggaPath) {
  const std::size_t nameStart = ggaPath.find_last_of("\\/");
  const std::size_t from = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::string path = ggaPath;
  for (std::size_t hit = path.find("GGA", from); hit != std::string::npos; hit = path.find("GGA", hit + 3))
    path.replace(hit, 3, "ALL");
  return path;
}

std::string NmeaRecorder::AverageLine(const NmeaFixRecord& fix) {
  int count = 0;
  float sum = 0;
  for (const NmeaSatelliteEntry& e : fix.satellites) {
    if (e.inView != 1) continue;
    ++count;
    sum += static_cast<float>(e.snr);
  }
  if (count == 0) return "Avg CN/0: NULL";
  char text[64];
  std::snprintf(text, sizeof text, "Avg CN/0: %.2f", static_cast<double>(sum / static_cast<float>(count)));
  return text;
}

std::string NmeaRecorder::GgaBlock(const std::string& chunk) {
  CStringA out;
  CTextTools::GetInstance()->CollectTaggedLines("GGA", CStringA(chunk), out);
  return out.str();
}

std::string NmeaRecorder::AllBlock(const std::string& chunk, const std::string& averageLine) {
  CStringA out;
  CTextTools::GetInstance()->CollectTaggedLines("$", CStringA(chunk), out);
  return out.str() + "\r\n\r\nOK\r\n\r\n\r\n\r\n" + averageLine + "\r\n\r\n";
}

std::string NmeaRecorder::Start(const std::string& programFolder, const SYSTEMTIME& now) {
  const std::string folder = RecordFolder(programFolder);
  const std::string path = folder + GgaFileName(now);
  CreateMultiLevelDirectory(folder.c_str());
  std::lock_guard<std::mutex> hold(lock_);
  ggaPath_ = path;
  recording_ = true;
  return path;
}

void NmeaRecorder::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  recording_ = false;
}

bool NmeaRecorder::IsRecording() const {
  std::lock_guard<std::mutex> hold(lock_);
  return recording_;
}

std::string NmeaRecorder::GgaFilePath() const {
  std::lock_guard<std::mutex> hold(lock_);
  return ggaPath_;
}

void NmeaRecorder::RecordChunk(const std::string& chunk, const NmeaFixRecord& fix) {
  std::string ggaPath;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!recording_) return;
    ggaPath = ggaPath_;
  }
  CTextTools* tools = CTextTools::GetInstance();
  AppendTextToFile(tools->AnsiToWide(CStringA(ggaPath)).str(), GgaBlock(chunk));
  AppendTextToFile(tools->AnsiToWide(CStringA(AllFilePath(ggaPath))).str(), AllBlock(chunk, AverageLine(fix)));
}
