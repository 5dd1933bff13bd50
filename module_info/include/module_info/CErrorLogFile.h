// CErrorLogFile: a narrow-text recording file with a dated name in a folder
// of the program folder, a write budget after which it goes on in a new file
// of the same folder, and the start-up clean-up of old "*.csv" files in the
// program folder. The program has one, ThermalRecordFile, which the thermal
// monitor opens on entry, writes its CSV rows into and closes when left.
// Used from the UI thread only.
//
// Nothing recorded is destroyed: a day's file is appended to, a new file
// never replaces one, and a file that cannot be opened only stops the
// recording (with a log line) until the next open.
#pragma once

#include <ctime>
#include <streambuf>
#include <string>
#include <ostream>

#include "mfc/cstring.h"
#include "win32/types.h"

class CErrorLogFile {
 public:
  CErrorLogFile();
  ~CErrorLogFile();
  CErrorLogFile(const CErrorLogFile&) = delete;
  CErrorLogFile& operator=(const CErrorLogFile&) = delete;

  // Opens (or appends to) the file for the current date in the folder of
  // the program folder: "<date>_<file name>". True when the file is open;
  // otherwise a log line says why and rows are dropped until the next open.
  bool Open(const CStringW& folder);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // Whether the file held nothing when it was opened (its header is due).
  bool IsNew() const { return m_bNew; }

  // Writes a text, first going on in a new file when the budget is used up.
  std::ostream& WriteA(const std::string& text);
  std::ostream& WriteW(const CStringW& text);
  std::ostream& Stream() { return m_stream; }
  void Flush();

  // The local time: mode 0 "2024-01-02 09:05:03:007", mode 1 "2024_01_02",
  // any other mode an empty text.
  static std::string FormatTimestamp(int mode);
  static std::string FormatTimestamp(int mode, const SYSTEMTIME& t);

  // Deletes the "*.csv" files directly in the program folder whose last
  // write is at least the retention days ago, by calendar date; the file
  // being written is kept.
  void CleanOldFiles();
  void CleanOldFiles(std::time_t now);

  // Settings.
  void SetFileName(const CStringW& name) { m_strFileName = name; }
  void SetHeader(const std::string& header) { m_strHeader = header; }
  void SetWriteBudget(int bytes) { m_nWriteBudget = bytes; }
  void RefillBudget() { m_nRemainingBudget = m_nWriteBudget; }
  CStringW CurrentPath() const { return m_strCurrentPath; }
  int RetentionDays() const { return m_nRetentionDays; }

 private:
  // The stream's buffer: writes through to the file, noting a failed or
  // short write.
  class FileBuffer : public std::streambuf {
   public:
    explicit FileBuffer(CErrorLogFile& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    bool Drain();
    CErrorLogFile& owner_;
    std::string pending_;
  };

  bool OpenPath(const CStringW& windowsPath, bool exclusive);
  void RollOver();
  void WriteRaw(const char* data, std::size_t size);
  CStringW DatedPath(const CStringW& folder, int suffix) const;

  int m_fd = -1;
  FileBuffer m_buffer{*this};
  std::ostream m_stream{&m_buffer};
  int m_nWriteBudget = 5242880;
  int m_nRemainingBudget = 0;
  CStringW m_strCurrentPath;
  int m_nRetentionDays = 7;
  CStringW m_strFileName = L"ErrorFileName";
  CStringW m_strFolder;
  std::string m_strHeader;
  bool m_bNew = false;
  bool m_bWriteFailureLogged = false;
};

// The program's one recording file.
extern CErrorLogFile ThermalRecordFile;

// "<folder>\*.csv".
CStringW CsvSearchPattern(const CStringW& folder);

// Run once at start-up, before the main window exists.
void CleanOldRecordingFiles();
