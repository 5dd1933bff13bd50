// CAppLog: the workbench's program log "Orvessa.log" next to the program. Every
// thread appends whole, time-stamped lines to it; each line is flushed at once.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

class CAppLog {
 public:
  // Levels in use: 1 errors and failed steps, 2 a few warnings, 3 progress and data.
  static constexpr int kDefaultThreshold = 4;

  // The process's log, created on first use and kept until the process ends.
  static CAppLog* GetInstance();

  // A log at the program folder's "Orvessa.log" (the folder is read now).
  CAppLog();
  ~CAppLog();
  CAppLog(const CAppLog&) = delete;
  CAppLog& operator=(const CAppLog&) = delete;

  // Unless the banner was written: creates the folders on the path and, when
  // the file is enabled, opens it for appending and writes the banner.
  void Open();

  // The main window's start: the file may be written from now on. Opens the
  // file at once, also when lines were written before (those had no file).
  void EnableFile();

  // Appends the time stamp, the text and a line end when level is at most the
  // threshold. Returns at once while no file is open.
  void WriteA(int level, const char* text);
  void WriteW(int level, const wchar_t* text);

  // The file's path as the program sees it ("C:\...\Orvessa.log").
  const std::string& Path() const { return path_; }

 private:
  void OpenLocked();

  std::string path_;
  std::mutex lock_;  // one line at a time; also guards the opening
  std::FILE* file_ = nullptr;
  int threshold_ = kDefaultThreshold;
  std::atomic<bool> opened_{false};
  bool bannerWritten_ = false;
  bool fileEnabled_ = false;
};
