// The SAR pages' small text tools: RAT names and codes (and the at-sign split
// of a list cell, shared with the other pages), the digits check of a scaled value, and the result label's
// updater.
#pragma once

#include "mfc/cstring.h"
#include "module_info/SplitAtSignPair.h"

// The RAT code of a name ("WCDMA" "0", "LTE" "1", "NR" "2", "ENDC",
// "ENDC-LTE", "ENDC-NR" "3"); empty for any other name.
CStringW SarRatNameToCode(const CStringW& name);
// Removes every ":", "WCDMA", "LTE", "NR" and "ENDC", then maps the codes
// "0" to "3" to their RAT names; any other text comes back as stripped.
CStringW SarRatCodeToName(const CStringW& text);


// True when the row value is "NA", the scaled text is empty or all digits;
// otherwise shows "<label> contains non-numeric characters, please check
// it!" and gives false. UI thread.
bool SarCheckX8Value(const CStringW& label, const CStringA& rowValue, const CStringA& scaledText);

// Text-slot updater of a result label: red when the text holds "fail", green
// when it holds "succeed" (any letter case), else white; then the text.
void SetResultLabelText(void* label, const void* text);

// Shows a modal message box owned by the main window. UI thread.
int SarMessageBox(const CStringW& text, const wchar_t* caption = L"Orvessa", unsigned type = 0);
