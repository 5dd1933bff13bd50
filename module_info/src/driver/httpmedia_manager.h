// The HTTP medium's manager: the one HTTP medium of the assistant.
#pragma once

#include <cstdint>

#include "driver/httpmedia.h"

// Declares the calls around one shared HTTP medium: Initialize must succeed before the medium can
// be used, and Delete ends that use until the next Initialize. Apart from Initialize, the bool
// calls return false without a medium, and GetBufferResponse returns null.
bool httpMediaManagerInitialize(void);
bool httpMediaManagerIsInitialized(void);
bool httpMediaManagerDelete(void);
bool httpMediaManagerSetCallbackEventExecutionError(LpaEventExecutionErrorCallback callback);
bool httpMediaManagerSetBooleanOption(std::int32_t option, bool value);
bool httpMediaManagerGetBooleanOption(std::int32_t option, bool* value);
bool httpMediaManagerSetLongOption(std::int32_t option, std::int32_t value);
bool httpMediaManagerGetLongOption(std::int32_t option, std::int32_t* value);
bool httpMediaManagerPost(const char* certPath, const char* url, const char* body, std::int32_t* status);
const char* httpMediaManagerGetBufferResponse(void);
void httpMediaHttpExectueCleanup(void);
