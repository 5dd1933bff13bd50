/*
 * Cuts received NMEA chunks into sentences and appends them to a pair of text files while
 * recording is on. Start sets the path and the flag that RecordChunk reads for every chunk; the
 * ALL path is not stored but derived from the GGA path each time. The blocks are built from the
 * chunk alone, so nothing carries over from one chunk to the next.
 */
#include "gnss/NmeaRecorder.h"

#include <cstdio>
#include <string_view>

#include "app/AppendTextToFile.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/TextTools.h"
#include "gnss/NmeaChecksum.h"

std::string NmeaRecorder::RecordFolder(const std::string& programFolder) {
  // Trailing separators are stripped, so "C:\App" and "C:\App\" give the same folder.
  std::string folder = programFolder;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\NMEA_Data_Record\\";
}

std::string NmeaRecorder::GgaFileName(const SYSTEMTIME& now) {
  char stamp[64];
  // The precision pads with zeros but never cuts, so the year keeps four digits: 5 March 2024,
  // 07:08:09.004 becomes 20240305070809004.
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
    // A satellite in view without a signal value still counts, as 0: ratios of 40, 30 and 0
    // average 23.33.
    if (e.inView != 1) continue;
    ++count;
    sum += static_cast<float>(e.snr);
  }
  if (count == 0) return "Avg CN/0: NULL";
  char text[64];
  std::snprintf(text, sizeof text, "Avg CN/0: %.2f", static_cast<double>(sum / static_cast<float>(count)));
  return text;
}

namespace {

// The sentences of a chunk that hold `tag`, each from its '$' up to and with
// its line end (or a '"'), followed by "\r\n", in chunk order. Only those
// whose checksum is present and right are taken, byte for byte as received;
// a sentence holding "MTK" ends what is taken of the chunk.
std::string CollectSentences(std::string_view chunk, std::string_view tag) {
  std::string out;
  std::size_t searchFrom = 0;
  for (;;) {
    const std::size_t hit = chunk.find(tag, searchFrom);
    if (hit == std::string_view::npos) return out;
    // A '$' before the search position was already taken.
    const std::size_t dollar = chunk.rfind('$', hit);
    // Such a hit has no '$' of its own left, as when the chunk begins in the middle of a sentence;
    // the search moves past it.
    if (dollar == std::string_view::npos || dollar < searchFrom) {
      searchFrom = hit + tag.size();
      continue;
    }
    const std::size_t end = chunk.find_first_of("\n\"", dollar);
    // A sentence whose end has not arrived in this chunk is left out.
    if (end == std::string_view::npos) return out;
    const std::string_view piece = chunk.substr(dollar, end - dollar + 1);
    if (piece.find("MTK") != std::string_view::npos) return out;
    if (NmeaChecksumGood(piece)) {
      out.append(piece);
      // The piece already ends with its own line end, so a blank line follows each sentence in the
      // file.
      out += "\r\n";
    }
    // Resuming at the terminator keeps a second hit inside the same sentence from taking it twice.
    searchFrom = end;
  }
}

}  // namespace

std::string NmeaRecorder::GgaBlock(const std::string& chunk) { return CollectSentences(chunk, "GGA"); }

std::string NmeaRecorder::AllBlock(const std::string& chunk, const std::string& averageLine) {
  return CollectSentences(chunk, "$") + "\r\n\r\nOK\r\n\r\n\r\n\r\n" + averageLine + "\r\n\r\n";
}

std::string NmeaRecorder::Start(const std::string& programFolder, const SYSTEMTIME& now) {
  const std::string folder = RecordFolder(programFolder);
  const std::string path = folder + GgaFileName(now);
  // The folder is made before the flag is raised, so the first recorded chunk can find it, and
  // outside the lock, so disk work does not block the worker.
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
    // With the path copied, the appends run without the lock. A Stop that comes after this point
    // does not hold back the current chunk; both files still get it.
    ggaPath = ggaPath_;
  }
  CTextTools* tools = CTextTools::GetInstance();
  AppendTextToFile(tools->AnsiToWide(CStringA(ggaPath)).str(), GgaBlock(chunk));
  AppendTextToFile(tools->AnsiToWide(CStringA(AllFilePath(ggaPath))).str(), AllBlock(chunk, AverageLine(fix)));
}
