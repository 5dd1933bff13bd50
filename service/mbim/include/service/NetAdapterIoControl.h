// The modem network adapter's reset facility: opens the adapter through its
// net-adapter control interface and sends it a warm or cold reset request
// as an overlapped device I/O control with a bounded wait.
#pragma once

#include "win32/types.h"

constexpr DWORD IOCTL_MFFD_WARM_RESET = 0x221804;
constexpr DWORD IOCTL_MFFD_COLD_RESET = 0x221808;

struct OVERLAPPED;

class CNetAdapterIoControl {
 public:
  static constexpr DWORD kRequestWaitMs = 3000;

  static CNetAdapterIoControl& GetInstance();

  BOOL OpenNetAdapterDevice();
  BOOL OpenNetAdapterInterface();
  BOOL SendSyncDeviceRequest(DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                             BOOL* completed);
  BOOL RetrieveRequest(HANDLE handle, OVERLAPPED* overlapped, BOOL waitWithoutLimit);
  void TearDownDeviceInterface(HANDLE handle);
  void CloseNetAdapterDevice();
  void CloseDevice();
  bool TriggerFLDR();
  bool TriggerPLDR();

  HANDLE device() const { return m_hDevice; }

 private:
  CNetAdapterIoControl() = default;
  bool Trigger(const char* name, DWORD code, const char* codeLine);

  HANDLE m_hDevice = nullptr;
};
