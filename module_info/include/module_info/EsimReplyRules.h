// How the eSIM page reads the module's replies: the OK test, the module
// recognition from the model reply, and the extraction rules of the identity
// values. Pure text functions, shared by the page's reply handling and tests.
#pragma once

#include <string>
#include <vector>

#include "mfc/cstring.h"

namespace esim_reply {

// The module types the page knows.
inline constexpr int kModuleUnknown = -1;
inline constexpr int kModuleKt610 = 0;
inline constexpr int kModuleKt380 = 1;
inline constexpr int kModuleKt590 = 2;

// "OK" or "ok" anywhere in the reply.
bool IsOk(const CStringW& reply);

// The reply's lines as the reply parser gives them: echo line first when
// echo is on, the value lines without their "+NAME:" prefix, the result line.
std::vector<CStringW> ReplyLines(const CStringW& reply);

// The line that holds the value: element 1 when there are three or more
// lines (the echo comes first), else element 0; empty when there is none.
CStringW ValueLine(const std::vector<CStringW>& lines);

// The type named by the first of "KT610", "KT380", "KT590" the upper-cased
// text holds; the word matched goes to `word`.
int RecognizeModule(const CStringW& upperText, CStringW* word = nullptr);
// The model text shown for a recognised type, taken from the value line.
CStringW ModelText(int moduleType, const CStringW& upperText);

// The extraction rules (each on an upper-cased copy, after the first line
// end): Q the quoted value, L the line, C what follows the colon; the first
// three fall back to the raw reply cut before its first "OK". D the quoted
// value of the value line, without a fallback.
CStringW RuleQ(const CStringW& reply);
CStringW RuleL(const CStringW& reply);
CStringW RuleC(const CStringW& reply);
CStringW RuleD(const CStringW& reply);

// The reply up to and including its last double quote; empty without one.
CStringW UpToLastQuote(const CStringW& reply);

// True when the text holds the digit zero (the dual-SIM setting is not yet
// the eUICC).
bool HoldsZero(const CStringW& text);

}  // namespace esim_reply
