// One cell of an editable list's row text: the shown text and its tooltip,
// joined by an at-sign ("23.0@Please ..."). Shared by the pages that fill
// their power lists from such texts.
#pragma once

#include "mfc/cstring.h"

// Splits at every at-sign, each part trimmed; `first` takes the first part
// and `second` the second, when there are so many parts (an output without a
// part keeps its value). Further parts are ignored.
void SplitAtSignPair(const CStringW& text, CStringW& first, CStringW& second);
