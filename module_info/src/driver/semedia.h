// TSEMedia: the secure-element medium's table of operations, filled by a
// driver's creation function and called through the medium's manager.
#pragma once

#include <cstdint>

#include "core/lpa_api.h"

typedef void (*LpaEventExecutionErrorCallback)(const LpaExecutionErrorEvent* event);

struct TSEMedia {
  void* driver;
  bool (*EstablishContext)(TSEMedia* self);
  bool (*ReleaseContext)(TSEMedia* self);
  bool (*IsValidContext)(TSEMedia* self);
  bool (*IsContextEstablished)(TSEMedia* self);
  bool (*SetCallbackEventExecutionError)(TSEMedia* self, LpaEventExecutionErrorCallback callback);
  bool (*ListReader)(TSEMedia* self, char* buffer, std::uint32_t size, std::int32_t* count);
  bool (*Connect)(TSEMedia* self, const char* readerName);
  bool (*IsConnected)(TSEMedia* self);
  bool (*TransmitApdu)(TSEMedia* self, const std::uint8_t* apdu, std::uint32_t length, std::uint8_t* response, std::uint32_t* size);
  bool (*Disconnect)(TSEMedia* self);
  bool (*DisconnectWithReset)(TSEMedia* self);
  bool (*GetStatus)(TSEMedia* self, std::uint32_t* status);
};

// The card's status as GetStatus reports it: present, or removed.
inline constexpr std::uint32_t kSeMediaStatusPresent = 4;
inline constexpr std::uint32_t kSeMediaStatusRemoved = 0x80001;
