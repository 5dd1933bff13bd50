// The splitter of an editable-list cell text into its shown text and its
// tooltip, at the at-sign between them.
#pragma once

#include "mfc/cstring.h"

// Splits the text at every at-sign into trimmed parts (a separator always
// ends a part, even an empty one; the text after the last one counts only
// when it is not empty). `first` becomes the first part and `second` the
// second; an output without a part keeps its value, further parts are
// ignored.
void SplitAtSignPair(const CStringW& text, CStringW& first, CStringW& second);
