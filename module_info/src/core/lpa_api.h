/* The local profile assistant's exported functions and records. Plain C, so
 * that programs in any language can link the library. Every export returns
 * a boolean (or a pointer or code) and leaves the last error code, which
 * lpaGetErrorCode returns and clears. The library reaches the card only
 * through pciot_lpa_write and LpaModemReplyBuffer, which the program that
 * hosts it provides. */
#ifndef LPA_API_H
#define LPA_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LPA_PARAMETER_TYPE_BOOL = 0,
  LPA_PARAMETER_TYPE_LONG = 1,
  LPA_PARAMETER_TYPE_STRING = 2,
  LPA_PARAMETER_TYPE_MISSING = 1664
};

typedef struct LpaExecutionErrorEvent {
  int32_t kind;        /* 1 server status, 2 HTTP failure, 4 secure-element medium */
  int32_t presentMask; /* 1 subject code, 2 reason code, 4 message */
  const char* subjectCode;
  const char* reasonCode;
  const char* message;
} LpaExecutionErrorEvent;

typedef struct LpaCallbacks {
  int32_t context;
  int32_t reserved;
  void (*onProgress)(int32_t context, int32_t kind, const char* text);
  void (*appEventExecutionErrorCallback)(int32_t context, const LpaExecutionErrorEvent* event);
  bool (*onConfirmationCode)(int32_t context, char* buffer);
  bool (*onUserConsent)(int32_t context, const void* consent);
} LpaCallbacks;

typedef struct LpaOperationCounters {
  uint32_t first;
  uint32_t second;
} LpaOperationCounters;

typedef struct LpaEid {
  uint8_t eid[64];
  uint32_t length;
} LpaEid;

typedef struct LpaServerAddress {
  char address[128];
  uint32_t length;
} LpaServerAddress;

typedef struct LpaProfileInfo {
  uint8_t rawData[1300];
  uint32_t rawDataLength;
  uint8_t iccid[10];
  uint32_t iccidLength;
  uint8_t state[2];
  uint32_t stateLength;
  uint8_t serviceProviderName[32];
  uint32_t serviceProviderNameLength;
  uint8_t profileName[64];
  uint32_t profileNameLength;
  uint8_t profileClass[2];
  uint32_t profileClassLength;
  uint8_t nickname[64];
  uint32_t nicknameLength;
  uint8_t icon[1024];
  uint32_t iconLength;
  uint8_t iconType[2];
  uint32_t iconTypeLength;
} LpaProfileInfo;

typedef struct LpaProfileRuleInfo {
  uint8_t iccid[10];
  uint32_t iccidLength;
  uint8_t state[2];
  uint32_t stateLength;
  uint8_t profileClass[2];
  uint32_t profileClassLength;
  uint8_t policyRules[2];
  uint32_t policyRulesLength;
} LpaProfileRuleInfo;

typedef struct LpaProfileInfoList {
  uint32_t filled;
  uint32_t reported;
  uint32_t capacity;
  void* entries; /* LpaProfileInfo (full list) or LpaProfileRuleInfo (compact list) */
} LpaProfileInfoList;

typedef struct LpaErrorRow {
  int32_t code;
  const char* name;
} LpaErrorRow;

bool lpaDeleteProfileByIccid(const uint8_t* iccid, uint32_t iccidLength);
bool lpaDisableProfileByIccid(const uint8_t* iccid, uint32_t iccidLength);
bool lpaDownloadProfile(const char* activationCode, const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaDownloadProfileWithConfirmationCode(const char* activationCode, const char* confirmationCode,
                                            const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaDownloadProfileWithDefaultSMDPAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaDownloadProfileWithSMDSAddress(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaEnableProfileByIccid(const uint8_t* iccid, uint32_t iccidLength);
bool lpaExCardReset(void);
bool lpaExCheckMemoryAllocated(void);
bool lpaExClearProfileNotification(void);
bool lpaExGetExtraVersion(void);
bool lpaExGetFullParametersList(void);
const LpaErrorRow* lpaExGetListErrorCodeDescription(void);
bool lpaExGetMemoryStatus(void);
bool lpaExGetProfileNotificationList(void);
bool lpaExWriteMemoryStatusDumpToLog(void);
const int32_t* lpaGetApiVersion(void);
bool lpaGetConfigParameter(const char* name, int32_t type, void* buffer, uint32_t size);
bool lpaGetEID(LpaEid* eid);
int32_t lpaGetErrorCode(void);
const char* lpaGetErrorCodeDescription(int32_t code);
bool lpaGetProfilesInfo(LpaProfileInfoList* list);
bool lpaGetProfilesInfo_ex(LpaProfileInfoList* list);
bool lpaGetProfilesNumber(uint32_t* count);
bool lpaGetReaderList(char* names, uint32_t size, int32_t* count);
bool lpaGetSMDPAddress(LpaServerAddress* address);
bool lpaGetSMDSAddress(LpaServerAddress* address);
bool lpaGetVersion(int32_t version[4]);
bool lpaInitialize(const char* folder);
bool lpaInitializeWithInputOutputFolder(const char* inputFolder, const char* outputFolder);
bool lpaIsConfigParameterExist(const char* name, int32_t* type, bool* exists);
bool lpaIsInitialized(void);
bool lpaMemoryReset(const uint8_t* options, uint32_t length);
bool lpaSendPendingNotification(const LpaCallbacks* callbacks, LpaOperationCounters* counters);
bool lpaSetConfigParameter(const char* name, int32_t type, const void* value);
bool lpaSetDefaultSMDPAddress(const char* address);
bool lpaSetNicknameByIccid(const uint8_t* iccid, uint32_t iccidLength, const uint8_t* nickname, uint32_t nicknameLength);
bool lpaUninitialize(void);

/* Provided by the program that hosts the library: the card-text write and
 * the buffer the converted reply of each write is left in. */
#define LPA_MODEM_REPLY_BUFFER_SIZE 16385
int32_t pciot_lpa_write(const char* text, int32_t length);
extern char LpaModemReplyBuffer[LPA_MODEM_REPLY_BUFFER_SIZE];

#ifdef __cplusplus
}
#endif

#endif
