// The ES9+ client: the server half of a profile download, over the HTTP
// medium with JSON bodies. One POST wrapper classifies the HTTP outcome and
// reports HTTP failures to the application; the server's status header is
// checked and its codes forwarded. Bodies are logged by member name and
// length only: the transaction id and the header are the only values shown.
#pragma once

#include <cstdint>

#include "core/lpa_api.h"
#include "core/lpa_server_data.h"


inline constexpr std::uint32_t kLpaUrlMax = 254;
inline constexpr std::uint32_t kLpaTransactionIdBuffer = 40;
inline constexpr std::uint32_t kLpaBoundProfilePackageMax = 0x20FFF;

// The response text (owned by the HTTP medium until its clean-up), or null.
const char* lpaManagerES9Plus_ExecutePost(const char* addressAndPath, const char* body, std::uint8_t* responded,
                                          std::int32_t* status, const LpaCallbacks* callbacks);
// `response` is a parsed cJSON object.
bool _checkJSONresponseStatusSuccessful(const void* response, const LpaCallbacks* callbacks);

bool lpaManagerES9Plus_InitiateAuthentication(LpaServerData* data, const LpaCallbacks* callbacks,
                                              const char* euiccChallenge, const char* euiccInfo1,
                                              const char* smdpAddress);
bool lpaManagerAuthenticateClient(LpaServerData* data, const LpaCallbacks* callbacks, const char* transactionId,
                                  const char* smdpAddress, const char* authenticateServerResponse);
bool lpaManagerGetBoundProfilePackage(LpaServerData* data, const LpaCallbacks* callbacks, const char* transactionId,
                                      const char* smdpAddress, const char* prepareDownloadResponse);
bool handleNotification(const char* address, std::uint32_t addressLength, const char* pendingNotification,
                        const LpaCallbacks* callbacks);
bool lpaManagerEventRetrieval(const char* transactionId, const LpaCallbacks* callbacks, const char* smdsAddress,
                              const char* authenticateServerResponse, SmdsEventList* events);
bool _lpaManagerES9SendCancelSession(const char* transactionId, const std::uint8_t* cancelSessionResponse,
                                     std::uint32_t cancelSessionResponseLength, const char* smdpAddress,
                                     const LpaCallbacks* callbacks);

// Logs a JSON body as its member names with the length of each value; the
// transaction id and the response header are written as they are.
void lpaEs9LogBody(const char* heading, const char* json);
