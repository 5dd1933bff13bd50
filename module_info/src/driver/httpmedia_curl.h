// The HTTP medium's driver: its options (process-wide), its response body and
// the post operation, on the HTTPS transport (httpmedia_curl_post).
#pragma once

#include <cstdint>

#include "driver/httpmedia.h"

struct THTTPMediaCURL {
  THTTPMedia* base;
  void* transport[2];  // the transport's own words
  char* response;      // NUL-terminated, from the monitored allocator
  std::uint32_t responseSize;
};

THTTPMedia* New_HTTPMediaCurl(void);
void Delete_HTTPMediaCurl(THTTPMedia* media);
