// The generic-modem driver of the secure-element medium: a logical channel
// opened with MANAGE CHANNEL, every command APDU written as an "AT+CSIM"
// text through pciot_lpa_write, every reply polled from LpaModemReplyBuffer.
#pragma once

#include <cstdint>

#include "driver/semedia.h"

inline constexpr std::uint32_t kSeMediaAtResponseSize = 16385;
inline constexpr int kSeMediaPollRounds = 200;
inline constexpr int kSeMediaPollMs = 50;

struct TSEMediaGenericModem {
  TSEMedia* base;
  std::int32_t handle;  // 1 first connection, -1 one already counted, 0 none
  std::uint8_t channel;
  char channelText[3];
  std::int32_t contextEstablished;
};

TSEMedia* New_SEMediaGenericModem(void);
void Delete_SEMediaGenericModem(TSEMedia* media);
// The AT reply text the last polling gathered.
const char* seMediaGenericModemGatheredText(void);
