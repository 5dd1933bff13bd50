// Records the NMEA text of the information page to two files in the folder
// "NMEA_Data_Record" of the program folder: the GGA file holds the GGA
// sentences of every chunk, the ALL file every sentence followed by a marker
// block and the chunk's average carrier-to-noise ratio. Start and Stop run on
// the UI thread, RecordChunk on the NMEA worker; the flag and the file path
// they share are guarded by the recorder's lock.
#pragma once

#include <mutex>
#include <string>

#include "gnss/NmeaSentenceParser.h"
#include "win32/types.h"

class NmeaRecorder {
 public:
  // The record folder of a program folder, ending in a backslash.
  static std::string RecordFolder(const std::string& programFolder);
  // "NMEA_DATA_GGA_<yyyymmddhhmmssmmm>.txt" for the given local time.
  static std::string GgaFileName(const SYSTEMTIME& now);
  // The ALL file beside a GGA file: "GGA" becomes "ALL" in the file name
  // only, never in the folders above it.
  static std::string AllFilePath(const std::string& ggaPath);
  // "Avg CN/0: %.2f" over the satellites in view, "Avg CN/0: NULL" for none.
  static std::string AverageLine(const NmeaFixRecord& fix);
  // The pieces each file gets for one chunk: only sentences whose checksum
  // is present and right, each with the bytes it was received with.
  static std::string GgaBlock(const std::string& chunk);
  static std::string AllBlock(const std::string& chunk, const std::string& averageLine);

  // Begins a new pair of files (made by the first chunk) and returns the GGA
  // file path. The record folder is created now; when it cannot be, the
  // appends fail quietly later.
  std::string Start(const std::string& programFolder, const SYSTEMTIME& now);
  void Stop();
  bool IsRecording() const;
  std::string GgaFilePath() const;

  // Appends one chunk to both files while recording; nothing otherwise.
  void RecordChunk(const std::string& chunk, const NmeaFixRecord& fix);

 private:
  mutable std::mutex lock_;
  bool recording_ = false;
  std::string ggaPath_;
};
