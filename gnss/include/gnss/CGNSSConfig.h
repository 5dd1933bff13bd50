// CGNSSConfig: the GNSS configuration page (page 201), drawn in "GNSS_Config".
// It reads and sets the SUPL server and port, version and security and the
// positioning mode, uploads, lists and deletes the module's nine
// certificates, and turns a recorded NMEA file into a KML track or a CEP
// report. Replies are parsed on the result pump into a pending record under
// the page's lock; the UI thread applies a copy of it (selections, texts,
// certificate labels and the reply's message box) in Show_On_UI.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/AtRequestItem.h"
#include "gnss/GNSSBasic.h"
#include "win32/types.h"

struct GNSSConfigPayload : GNSSPagePayload {
  int serverValid = 0;
  CStringW server;
  CStringW port;
  int versionValid = 0;
  int versionIndex = -1;   // 0 "SUPL 1.0", 1 "SUPL 2.0"
  int modeValid = 0;
  int modeIndex = -1;      // 0 "Standalone", 1 "MSB", 2 "MSA"
  int securityValid = 0;
  int securityIndex = -1;  // 0 "Disable", 1 "Enable"
  int certificatesValid = 0;
  std::vector<int> certificates;  // occupied places, as listed
  CStringW message;               // the result box of an upload or deletion
  int uploadDone = 0;             // an upload's reply came: its controls work again
};

class CGNSSConfig : public GNSSBasic {
 public:
  static constexpr int kCmdSetServer = 3;
  static constexpr int kCmdSetVersion = 4;
  static constexpr int kCmdSetSecurity = 5;
  static constexpr int kCmdUploadCert = 7;
  static constexpr int kCmdDeleteCert = 8;
  static constexpr int kCmdListCerts = 9;
  static constexpr int kCmdSetMode = 10;
  static constexpr int kCmdQuerySecurity = 12;
  static constexpr int kCmdQueryVersion = 13;
  static constexpr int kCmdQueryMode = 14;
  static constexpr int kCmdQueryServer = 15;
  // The page's own bound on an upload's reply: its controls work again then.
  static constexpr UINT kUploadTimer = 20190;
  static constexpr UINT kUploadTimeoutMs = 8000;
  static constexpr int kMaxCertificateBytes = 2000;

  static CGNSSConfig* GetInstance();

  void BindControls() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override;
  void Clear() override;
  void Show_On_UI(void* payload) override;
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;

  // The Base64 body of the first PEM block of a file's bytes (line breaks
  // dropped); empty when the file holds none.
  static std::string CertificateBody(const std::string& bytes);

 private:
  CGNSSConfig() : GNSSBasic(201, L"GNSS_Config") {}

  void QuerySuplSecurity();
  void QuerySuplVersion();
  void QueryGnssMode();
  void QuerySuplServer();
  void QueryCertificates();
  void SetSuplServer();
  void UploadCertificate();
  void DeleteCertificate();
  void BrowseFile(const wchar_t* edit);
  void ExportKml();
  void ComputeCep();
  void SetUploadControlsEnabled(bool enabled);
  void ShowCertificateLabels(const std::vector<int>* places);

  std::mutex m_lock;  // the pending record, between the result pump and the UI thread
  GNSSConfigPayload m_pending;
};
