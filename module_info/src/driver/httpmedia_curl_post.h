// The HTTP medium driver's post on the HTTPS transport: a fresh transfer
// handle per exchange, the certificate path mapped from its Windows form,
// the time-outs from the medium's options, the body in the monitored
// allocator, and a failure's detail in lpa.log.
#pragma once

#include <cstdint>

struct THTTPMediaCURL;

// Prepares a fresh handle for the next exchange (the old one is ended).
bool httpMediaCurlExecuteInit(THTTPMediaCURL* media);
bool httpMediaCurlPost(THTTPMediaCURL* media, const char* certPath, const char* url, const char* body,
                       std::int32_t* status);
// Ends the handle (the medium's deletion).
void httpMediaCurlRelease(THTTPMediaCURL* media);

// The manager's preparation of an exchange: a fresh handle of its medium.
bool httpMediaManagerHttpExecuteInit(void);
