// The texts of the eSIM page's own card commands: the "+CSIM:" answer taken
// apart, the channel a MANAGE CHANNEL open gave, the class byte of a logical
// channel, the chosen ICCID in the card's digit order, the ICCIDs of a
// profile list answer and the result of an enable or disable answer. All of
// it reads module text, so every read is checked before it is made.
#pragma once

#include <string>
#include <vector>

#include "mfc/cstring.h"

namespace esim_card {

struct CsimAnswer {
  bool valid = false;   // a "+CSIM: <n>,"<hex>"" line with n the hex length, at least SW1 SW2
  std::string data;     // the hex of the response data, without the status word
  std::string sw;       // SW1 SW2, four hex digits, upper case
};

// The last "+CSIM:" line of a reply.
CsimAnswer ParseCsimReply(const CStringW& reply);

// "9000"; "61xx": more waits; "9000" or "61xx".
bool IsDone(const CsimAnswer& a);
bool HasMore(const CsimAnswer& a);

// The channel of a MANAGE CHANNEL open: one hex byte of 1 to 19 and 9000;
// -1 for anything else.
int OpenedChannel(const CsimAnswer& a);

// The class byte of a command on a logical channel (ISO 7816-4): base 0x00
// or 0x80, channels 1 to 3 in the low two bits, 4 to 19 as 0x40 (0xC0) plus
// the channel less 4. Two hex digits.
std::string ClassByte(int base, int channel);

// The chosen ICCID in the card's order: CR, LF and trailing blanks removed,
// then exactly 20 decimal digits or "F", each pair swapped. Empty otherwise.
std::string CardOrderIccid(const CStringW& chosen);

// The printed ICCIDs of a profile list answer (BF2D, A0, each E3, its 5A of
// ten bytes), walked at byte boundaries with long-form lengths. The walk
// stops at a truncated element.
std::vector<std::string> ListedIccids(const std::string& hex);

// The result byte of an enable (BF31) or disable (BF32) answer, -1 when the
// answer is not one.
int SwitchResult(const std::string& hex, unsigned tag);

}  // namespace esim_card
