/* The HTTPS transport behind the assistant's HTTP medium: one POST of a JSON
 * body over TLS 1.2 or newer, with the peer and its host name always
 * verified, redirects never followed, and the response body gathered into a
 * NUL-terminated block of the caller's allocator up to a bound. Plain C
 * interface; the medium's driver owns the handle and the body. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The largest response body accepted; a larger one fails the exchange. */
#define HTTPS_TRANSPORT_MAX_BODY (1024u * 1024u)
/* The room for libcurl's error text. */
#define HTTPS_TRANSPORT_ERROR_SIZE 256u

typedef void* (*HttpsTransportAlloc)(size_t size);
typedef void (*HttpsTransportFree)(void* block);

typedef struct HttpsTransportRequest {
  const char* caFile;       /* native path of the trusted CA certificates; NULL or "": the system's store */
  const char* url;          /* "https://..." */
  const char* body;         /* NUL-terminated JSON */
  int32_t connectTimeoutS;  /* 0 or less: libcurl's default */
  int32_t requestTimeoutS;  /* 0 or less: none */
  HttpsTransportAlloc alloc;
  HttpsTransportFree release;
} HttpsTransportRequest;

typedef struct HttpsTransportResult {
  char* body;      /* from request.alloc, NUL-terminated; NULL when the server sent none */
  uint32_t size;   /* bytes before the NUL */
  int32_t status;  /* the HTTP status; 0 when none was received */
  char error[HTTPS_TRANSPORT_ERROR_SIZE]; /* why the exchange failed, else empty */
} HttpsTransportResult;

/* A fresh handle for one or more posts (NULL when libcurl cannot make one),
 * and its end. */
void* httpsTransportNewHandle(void);
void httpsTransportDeleteHandle(void* handle);

/* Performs the POST. True when an HTTP answer was received in full: the
 * status is the server's, whatever it is. False for a failure of the
 * connection, TLS, a time-out, an over-long body or memory; the error text
 * says which, and no body is left in the result. */
int httpsTransportPost(void* handle, const HttpsTransportRequest* request, HttpsTransportResult* result);

#ifdef __cplusplus
}
#endif
