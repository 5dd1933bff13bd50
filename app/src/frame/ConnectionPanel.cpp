// The connection panel: the list of transports, connecting at start-up and on
// the user's choice, and the panel's connected state.
#include <vector>

#include "app/ComThread_Process.h"
#include "controls/CCst_ComboUI.h"
#include "orvessa/DuiFrameWnd.h"
#include "orvessa/ListItems.h"
#include "orvessa/ModuleTransports.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/SerialPortNames.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/window.h"

using namespace DuiLib;

// 1 while a transport is connected, otherwise 0; SetConnectedState keeps it current.
std::atomic<int> g_bModemConnected{0};

namespace {

constexpr const wchar_t* kMbimEntry = L"MBIM";

// The data of every value of HKLM "Hardware\DeviceMap\SerialComm", in the
// registry's order; false when the key cannot be opened.
bool ReadSerialCommPorts(std::vector<CStringW>& ports) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Hardware\\DeviceMap\\SerialComm", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256] = {};
    // Both sizes are set afresh on each pass because the call overwrites them with the lengths it
    // returned.
    DWORD nameSize = 256;
    wchar_t data[256] = {};
    // One character is held back, so the zeroed buffer stays terminated even when the stored
    // string has no terminator of its own.
    DWORD dataSize = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<LPBYTE>(data), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    if (type == REG_SZ) ports.emplace_back(data);
  }
  RegCloseKey(key);
  return true;
}

}  // namespace

// Rebuilds the list and puts the former choice back if its entry is still there; otherwise keep
// stays -1 and nothing is selected.
void CDuiFrameWnd::RefreshPortList() {
  if (!m_pConnectCombo) return;
  // Read before RemoveAll, since it is compared with the new entries below.
  const CStringW remembered = m_pConnectCombo->GetText().GetData();
  if (const HWND host = HostDialog()) ::SetFocus(host);
  m_pConnectCombo->RemoveAll();
  // The first entry is MBIM whenever that transport is part of the build.
  const int firstPort = MbimTransportAvailable() ? 1 : 0;
  if (firstPort) AddListItem(m_pConnectCombo, kMbimEntry);

  int keep = -1;
  std::vector<CStringW> ports;
  if (ReadSerialCommPorts(ports)) {
    CStringArray devices;
    EnumSerialPortNames(devices);
    for (const CStringW& port : ports) {
      // The registry decides which ports appear and in what order, and the enumerated names supply
      // the text. The two are matched by COM number, and a port without a named device is left
      // out.
      const int number = ParseComPortNumber(port);
      for (const CStringW& device : devices) {
        if (ParseComPortNumber(device) != number) continue;
        AddListItem(m_pConnectCombo, device);
        if (device == remembered) keep = m_pConnectCombo->GetCount() - 1;
        break;
      }
    }
  }
  if (firstPort && remembered == kMbimEntry) keep = 0;
  SelectComboItemQuiet(m_pConnectCombo, keep);
}

// Needs the list that RefreshPortList builds: it connects the first entry whose text contains
// "MBIM" when the probe succeeds, or "AT" otherwise. Without a match nothing is connected.
void CDuiFrameWnd::AutoConnect() {
  CStringW wanted = L"AT";
  if (MbimTransportAvailable() && ProbeMbimAtService()) wanted = kMbimEntry;
  if (!m_pConnectCombo) return;
  for (int i = 0; i < m_pConnectCombo->GetCount(); ++i) {
    CControlUI* item = m_pConnectCombo->GetItemAt(i);
    if (!item || CStringW(item->GetText().GetData()).Find(wanted) < 0) continue;
    SelectComboItemQuiet(m_pConnectCombo, i);
    OnConnectButton(1);
    return;
  }
}

// Mode 1 connects and 0 disconnects; other values follow the button's caption. m_nConnectedPort
// records the transport for the later disconnect: above 0 a COM port, 0 MBIM, -1 none.
void CDuiFrameWnd::OnConnectButton(int mode) {
  bool connect = mode == 1;
  if (mode != 0 && mode != 1) connect = m_pConnectButton && m_pConnectButton->GetText() == L"Connect";
  ComThread_Process* engine = ComThread_Process::GetInstance();

  if (connect) {
    if (!m_pConnectCombo || m_pConnectCombo->GetCurSel() < 0) return;
    const CStringW entry = m_pConnectCombo->GetText().GetData();
    if (entry == kMbimEntry) {
      // The COM port is closed before MBIM connects; the COM branch below drops MBIM first in the
      // same way.
      engine->SetTransport(ComThread_Process::kTransportCom, false);
      engine->AtPort().ClosePort();
      m_nConnectedPort = 0;
      SetConnectedState(ConnectMbimTransport() == 1, entry);
      return;
    }
    DisconnectMbimTransport();
    m_nConnectedPort = ParseComPortNumber(entry);
    bool ok = false;
    if (entry.Find(L"META") >= 0)
      ok = SwitchToMeTaMode(m_nConnectedPort);
    else
      ok = engine->ConnectCom(m_nConnectedPort);
    SetConnectedState(ok, entry);
    return;
  }

  if (m_nConnectedPort > 0) {
    const CStringW entry = m_pConnectCombo ? CStringW(m_pConnectCombo->GetText().GetData()) : CStringW();
    // Either sign of META mode, the entry's text or the flag, leads back through
    // SwitchToNormalMode instead of a plain close.
    if (entry.Find(L"META") >= 0 || g_bMetaConnected.load() == 1) {
      SwitchToNormalMode();
    } else {
      engine->SetTransport(ComThread_Process::kTransportCom, false);
      engine->AtPort().ClosePort();
    }
  } else if (m_nConnectedPort == 0) {
    DisconnectMbimTransport();
  }
  m_nConnectedPort = -1;
  SetConnectedState(false, CStringW());
}

// Brings the light, flag, caption and port text in line with the connection. OnConnectButton reads
// the caption back, so "Connect" here must match the comparison there.
void CDuiFrameWnd::SetConnectedState(bool connected, const CStringW& text) {
  if (CControlUI* light = m_pm.FindControl(L"0_1_Po_Light"))
    if (auto* option = static_cast<COptionUI*>(light->GetInterface(DUI_CTR_OPTION))) option->Selected(connected, false);
  // Set before the page events below, so a page handling them finds the new state.
  g_bModemConnected.store(connected ? 1 : 0);
  if (m_pConnectButton) m_pConnectButton->SetText(connected ? L"Disconnect" : L"Connect");
  if (CControlUI* current = m_pm.FindControl(L"0_1_CurConnect_RHED"))
    current->SetText(connected ? text.GetString() : L"");
  if (connected) {
    CAtRequestItem echoOff;
    echoOff.m_nPageId = 0;
    echoOff.m_nCmdIndex = 0;
    // ATE0 turns the modem's command echo off; it is queued before the page gets its enter event.
    echoOff.m_strCommand = L"ATE0";
    ComThread_Process::GetInstance()->MainAtQueue().Push(echoOff, 1);
    SendPageEvent(m_nCurrentPageId.load(), kPageEventEnter, nullptr);
  } else {
    SendPageEvent(m_nCurrentPageId.load(), kPageEventLeave, nullptr);
  }
}
