// The AT translation of the profile assistant's card commands: the write
// entry pciot_lpa_write (the assistant's only way out to the card) answers
// the channel opening itself, turns the SELECT of the ISD-R into "AT+CCHO",
// the channel closing into "AT+CCHC" and every other command into "AT+CGLA",
// queues each as an eSIM page request (index 47) numbered by its own
// sequence, waits for the reply that carries that number, and leaves it in
// "+CSIM:" form in LpaModemReplyBuffer (the assistant's only way in).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/AtRequestItem.h"
#include "core/lpa_api.h"

// The texts of the driver that are recognised whole.
inline constexpr const char* kLpaOpenChannelText = "AT+CSIM=10,\"0070000001\"\r";
inline constexpr const char* kLpaSelectIsdrText = "AT+CSIM=44,\"01A4040010A0000005591010FFFFFFFF890000010000\"\r";
inline constexpr const char* kLpaSelectIsdrNoLeText = "AT+CSIM=42,\"01A4040010A0000005591010FFFFFFFF8900000100\"\r";
inline constexpr const char* kLpaCloseChannelText = "AT+CSIM=10,\"0070800100\"\r";
inline constexpr const char* kLpaOpenSessionCommand = "AT+CCHO=\"A0000005591010FFFFFFFF8900000100\"\r";
// The longest stored reply that is converted; a longer one is answered as an error.
inline constexpr std::size_t kLpaMaxReplyChars = 16384;
inline constexpr std::chrono::milliseconds kLpaReplyBound{10000};

enum LpaAtTranslationState : std::int32_t { kLpaStateExchange = 0, kLpaStateOpening = 1, kLpaStateClosing = 2 };

std::int32_t quvepciot_lpa_write_modem(const char* text, std::int32_t length);
// Converts a reply by the translation state into `out` (16,385 bytes).
void pciot_lpa_convert_reply(char* out, const char* reply);

// The eSIM page's index-47 branch: stores the reply with its request's number.
void LpaAtTranslationStoreReply(const CAtRequestItem& item);

// The modem's session id of the open channel (0: none).
std::int32_t LpaAtTranslationSession();
void LpaAtTranslationSetSession(std::int32_t session);
// The kind of command whose reply the next conversion takes.
void LpaAtTranslationSetState(LpaAtTranslationState state);
// The bound of the reply wait (tests shorten it).
void LpaAtTranslationSetReplyBound(std::chrono::milliseconds bound);
