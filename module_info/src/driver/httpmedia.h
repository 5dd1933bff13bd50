// THTTPMedia: the HTTP medium's table of operations, filled by its driver and
// called through the HTTP medium's manager.
#pragma once

#include <cstdint>

#include "driver/semedia.h"

// The values matter: the curl driver takes 0 to 2 as boolean options and 3 to 4 as long ones, and
// uses them as array indexes.
enum HttpMediaOptionType : std::int32_t {
  HTTP_MEDIA_OPTION_SSL_VERIFYPEER = 0,
  HTTP_MEDIA_OPTION_SSL_VERIFYHOST = 1,
  HTTP_MEDIA_OPTION_DEBUG = 2,
  HTTP_MEDIA_OPTION_CONNECT_TIMEOUT = 3,
  HTTP_MEDIA_OPTION_TIMEOUT = 4,
};

// The driver fills this table by position, so the order of members must match its initializer. The
// text from GetBufferResponse stays the medium's property and ends with a cleanup, a later Post or
// deletion.
struct THTTPMedia {
  void* driver;
  bool (*Post)(THTTPMedia* self, const char* certPath, const char* url, const char* body, std::int32_t* status);
  void (*HttpExecuteCleanup)(THTTPMedia* self);
  const char* (*GetBufferResponse)(THTTPMedia* self);
  bool (*SetBooleanOption)(THTTPMedia* self, std::int32_t option, bool value);
  bool (*GetBooleanOption)(THTTPMedia* self, std::int32_t option, bool* value);
  bool (*SetLongOption)(THTTPMedia* self, std::int32_t option, std::int32_t value);
  bool (*GetLongOption)(THTTPMedia* self, std::int32_t option, std::int32_t* value);
  bool (*SetCallbackEventExecutionError)(THTTPMedia* self, LpaEventExecutionErrorCallback callback);
};
