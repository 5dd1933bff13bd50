// The secure-element medium's manager: the one medium of the assistant, the
// GET RESPONSE chaining of 61xx replies, and the response buffer every
// R-APDU is left in.
#pragma once

#include <cstdint>

#include "driver/semedia.h"

inline constexpr std::uint32_t kSeMediaResponseSize = 8192;
extern std::uint8_t SeMediaResponseBuffer[kSeMediaResponseSize];

bool seMediaManagerInitialize(void);
bool seMediaManagerUninitialize(void);
bool seMediaManagerIsInitialized(void);
bool seMediaManagerSetCallbackEventExecutionError(LpaEventExecutionErrorCallback callback);
bool seMediaManagerEstablishContext(void);
bool seMediaManagerReleaseContext(void);
bool seMediaManagerIsContextEstablished(void);
bool seMediaManagerListReader(char* buffer, std::uint32_t size, std::int32_t* count);
bool seMediaManagerConnect(void);
bool seMediaManagerIsConnected(void);
bool seMediaManagerDisconnect(void);
bool seMediaManagerTransmitApdu(const std::uint8_t* apdu, std::uint32_t length, std::uint32_t* size);
// The reader name parameter (at most 63 characters).
char* seMediaManagerReaderName(void);
