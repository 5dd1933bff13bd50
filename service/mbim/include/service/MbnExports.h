/* The twelve Mobile Broadband functions that the service program exports as
 * C symbols (its shared library libpalvenor_mbim.so offers them to other
 * programs). Results are HRESULTs (0 success, negative failure) except where
 * noted; 50 comes back as a plain positive number when no device-services
 * context or service is there or the session cannot be opened, so a caller
 * treats any non-zero result as failure.
 *
 * The exported records keep their Windows layout: texts are 16-bit
 * (UTF-16) characters, 64 to a field, zero-terminated after at most 63.
 * `EnumInterface` writes at most MBIM_MAX_INTERFACE_IDS rows. */
#ifndef SERVICE_MBN_EXPORTS_H
#define SERVICE_MBN_EXPORTS_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
#include "mbn/mbn_types.h"
extern "C" {
#else
typedef int32_t MBN_ACTIVATION_STATE;
typedef int32_t MBN_RADIO;
typedef int32_t MBN_READY_STATE;
typedef int32_t MBN_REGISTER_STATE;
#endif

typedef uint16_t MBIM_WCHAR;

#define MBIM_MAX_INTERFACE_IDS 32

/* One interface id in registry form ("{XXXXXXXX-...}"), 128 bytes. */
typedef struct _MBIMIDS {
  MBIM_WCHAR id[64];
} _MBIMIDS;

/* 796 bytes, no padding. */
typedef struct MBIM_INTERFACE_CAPS {
  uint32_t cellularClass;
  uint32_t voiceClass;
  uint32_t dataClass;
  MBIM_WCHAR customDataClass[64];
  uint32_t gsmBandClass;
  uint32_t cdmaBandClass;
  MBIM_WCHAR customBandClass[64];
  uint32_t smsCaps;
  uint32_t controlCaps;
  MBIM_WCHAR deviceId[64];
  MBIM_WCHAR manufacturer[64];
  MBIM_WCHAR model[64];
  MBIM_WCHAR firmwareInfo[64];
} MBIM_INTERFACE_CAPS;

int32_t ConnectInterface(const wchar_t* interfaceId);
int32_t DisconnectInterface(void);
int32_t EnumInterface(uint32_t* count, _MBIMIDS* ids);

int32_t OpenCommandSession(const wchar_t* deviceServiceID);
/* 1 success, 0 failure. */
int CloseCommandSession(const wchar_t* deviceServiceID);
int32_t QueryCommand(const wchar_t* interfaceId, const wchar_t* deviceServiceID, uint32_t commandID, uint32_t length,
                     const uint8_t* pCommandData, uint32_t* pulResponseLength, uint8_t* pResponseData,
                     uint32_t timeout);
int32_t SetCommand(const wchar_t* interfaceId, const wchar_t* deviceServiceID, uint32_t commandID, uint32_t length,
                   const uint8_t* pCommandData, uint32_t* pulResponseLength, uint8_t* pResponseData, uint32_t timeout);

int32_t GetConnectionState(const wchar_t* connectionId, MBN_ACTIVATION_STATE* state);
int32_t GetRadioState(const wchar_t* interfaceId, MBN_RADIO* software, MBN_RADIO* hardware);
int32_t GetReadyState(const wchar_t* interfaceId, MBN_READY_STATE* state);
int32_t GetRegisterState(const wchar_t* interfaceId, MBN_REGISTER_STATE* state);
int32_t GetInterfaceCapability(const wchar_t* interfaceId, MBIM_INTERFACE_CAPS* caps);

#ifdef __cplusplus
}
static_assert(sizeof(_MBIMIDS) == 128, "exported id row");
static_assert(sizeof(MBIM_INTERFACE_CAPS) == 796, "exported capability record");
static_assert(offsetof(MBIM_INTERFACE_CAPS, gsmBandClass) == 140 && offsetof(MBIM_INTERFACE_CAPS, smsCaps) == 276 &&
                  offsetof(MBIM_INTERFACE_CAPS, deviceId) == 284 && offsetof(MBIM_INTERFACE_CAPS, firmwareInfo) == 668,
              "exported capability offsets");
#endif

#endif
