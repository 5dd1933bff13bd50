// The assistant's state and the card connection that wraps every card
// operation: the secure-element medium's context, the reader, the SELECT of
// the ISD-R (twelve attempts, 3 s apart), and the closing.
#pragma once

#include <cstdint>

#include "core/lpa_api.h"

inline constexpr int kLpaSelectAttempts = 12;
inline constexpr int kLpaSelectPauseMs = 3000;
inline constexpr int kLpaChainedAttempts = 3;

bool _lpaManagerConnectReaderAndSelectISDR(void);
bool _lpaManagerUnselectISDRAndDisconnectReader(void);
void _lpaManagerEventExecutionErrorCallback(const LpaExecutionErrorEvent* event);
bool lpaManagerInitializeHttpMedia(void);
// The application's event sink for the length of one operation.
void lpaManagerSetApplicationCallbacks(const LpaCallbacks* callbacks);
void lpaManagerClearApplicationCallbacks(void);
// The application's callbacks of the running operation, or null.
const LpaCallbacks* lpaManagerApplicationCallbacks(void);
