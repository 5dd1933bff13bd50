// The function customizer's code tables and its free functions: RAT mode and
// access technology codes, WCDMA band names, the expansion of code lists, the
// band names and codes of the band panel, the RAT set commands, and the
// firmware comparison of the access URL query. The tables are constant: a
// lookup of a missing key gives an empty name and adds nothing.
#pragma once

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

struct RatModeCodeTable {
  // "UMTS", "LTE", ... for the codes 1, 2, 4, 10, 14, 16, 17, 20; empty else.
  static CStringW Name(int code);
  static bool Has(int code) { return !Name(code).IsEmpty(); }
  // The code of a name compared exactly; false when there is none.
  static bool Code(const CStringW& name, int& code);
};

struct AccessTechCodeTable {
  // 2 "WCDMA", 3 "LTE", 6 "NR-RAN".
  static CStringW Name(int code);
  static bool Has(int code) { return !Name(code).IsEmpty(); }
  static bool Code(const CStringW& name, int& code);
};

struct WcdmaBandNameTable {
  // 1 "WCDMA_I_IMT_2000", 2, 4, 5 and 8; empty for any other band.
  static CStringW Name(int band);
};

// "lo-hi" (parentheses and blanks ignored) into every code from lo to hi;
// nothing when lo is above hi or a bound is missing.
void ExpandBandRange(const CStringA& text, CStringArray& out);
// Items of codes and ranges into single codes.
void ExpandBandList(const CStringArray& items, CStringArray& out);

// For each item of `a`, removes the first equal item of `b`.
void RemoveListedItems(const CStringArray& a, CStringArray& b);

// The module's code of a band name: "N<n>" 500 + n below 10 and 5000 + n
// from 10 on, "B<n>" 100 + n, a WCDMA number as it is. False for a text that
// names no band ("NULL", empty, anything else).
bool BandNameToCode(const CStringW& name, CStringW& code);

// The set commands of a RAT mode with none, one or two preferred
// technologies; empty for a combination the module does not take.
CStringW BuildRatCommandWith1Param(const CStringW& mode);
CStringW BuildRatCommandWith2Params(const CStringW& mode, const CStringW& prefer1);
CStringW BuildRatCommandWith3Params(const CStringW& mode, const CStringW& prefer1, const CStringW& prefer2);

// The preferred technologies a mode code implies when the module reports
// none; other codes leave them as they are.
void DefaultPreferredActs(const CStringW& mode, CStringW& act1, CStringW& act2);

// Whether a firmware version text is at least the reference: the
// dot-separated parts compared one by one, as numbers where both are
// digits, as text otherwise; an empty text is never.
bool FirmwareAtLeast(const CStringW& version, const CStringW& reference);

// The band panel's slot updater: entries "(1)(title)(selected)(offered)"
// into the panel's bars; an entry of another shape leaves the panel as it
// was. The context is a QV_SelectPanel.
void UpdateBandPanel(void* panel, const void* entries);
