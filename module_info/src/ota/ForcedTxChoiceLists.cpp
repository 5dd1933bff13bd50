// The forced-TX panel's choice lists: each selection rebuilds the combos
// after it. A builder's first-item selection raises the combo's own
// "itemselect" at once, so the next handler runs nested inside it.
#include <initializer_list>

#include "duilib/UIlib.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaBandTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/moduleInfoOTA.h"

namespace {

CStringArray Items(std::initializer_list<const wchar_t*> texts) {
  CStringArray out;
  for (const wchar_t* t : texts) out.Add(t);
  return out;
}

CStringArray BandItems(const wchar_t* prefix, std::initializer_list<int> bands) {
  CStringArray out;
  for (int b : bands) {
    // The prefix brings its own space, so "BAND " and 5 give "BAND 5".
    CStringW text;
    text.Format(L"%ls%d", prefix, b);
    out.Add(text);
  }
  return out;
}

const CStringArray& UmtsBands() {
  // The list is built on the first call and then shared, so callers get a reference that stays
  // valid.
  static const CStringArray bands = BandItems(L"BAND ", {1, 2, 4, 5, 8});
  return bands;
}
// Each band listed here has a row in both g_LteDefaultChannelKey and g_LteBandwidthList. A band
// added here needs both rows, because OnForceTxBandSelected looks it up in each.
const CStringArray& LteBands() {
  static const CStringArray bands = BandItems(
      L"BAND ", {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48, 66, 71});
  return bands;
}
const CStringArray& NrBands() {
  static const CStringArray bands =
      BandItems(L"N ", {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79});
  return bands;
}

bool StartsWith(const CStringW& text, const wchar_t* prefix) { return text.Find(prefix) == 0; }
bool Contains(const CStringW& text, const wchar_t* part) { return text.Find(part) >= 0; }
// Both the number and its exact decimal text must match, so "05" is not taken for band 5 even if
// it parses to 5. An empty text matches nothing.
bool OneOf(const CStringW& band, std::initializer_list<int> bands) {
  const int n = TextToInt(band);
  if (band.IsEmpty()) return false;
  for (int b : bands)
    if (b == n && std::to_wstring(b) == band.str()) return true;
  return false;
}

constexpr const wchar_t* kRatCombo = L"1_10_ForceTxPower_RAT_CB";
constexpr const wchar_t* kBandCombo = L"1_10_ForceTxPower_Band_CB";
constexpr const wchar_t* kChannelCombo = L"1_10_ForceTxPower_Channel_CB";
constexpr const wchar_t* kAntCombo = L"1_10_ForceTxPower_ANT_CB";
constexpr const wchar_t* kScsCombo = L"1_10_SCS_ANT_CB";
constexpr const wchar_t* kBwCombo = L"1_10_RB_BW_CB";
constexpr const wchar_t* kMcsCombo = L"1_10_MCS_RAT_CB";
constexpr const wchar_t* kFirstRbCombo = L"1_10_1stRB_RAT_CB";
constexpr const wchar_t* kRbCombo = L"1_10_RB_RAT_CB";

}  // namespace

void moduleInfoOTA::OnForceTxRatSelected() {
  // The dependent combos are emptied and disabled first, so a RAT that UpdateBandCombo does not
  // know leaves no choices of the previous RAT in them. The antenna combo is not in this list;
  // OnForceTxBandSelected clears it.
  for (const wchar_t* name : {kBandCombo, kChannelCombo, kBwCombo, kFirstRbCombo, kRbCombo, kMcsCombo, kScsCombo}) {
    EmptyCombo(name);
    EnableControl(name, false);
  }
  UpdateBandCombo(ControlText(kRatCombo));
}

void moduleInfoOTA::UpdateBandCombo(const CStringW& rat) {
  if (StartsWith(rat, L"UMTS")) {
    EnableControl(kBandCombo, true);
    if (DuiLib::CControlUI* c = Control(L"1_10_ForceTxPower_Channel_LB")) c->SetText(L"Channel");
    FillCombo(kBandCombo, UmtsBands());
    ShowForceTxDetailRows(false, false);
  } else if (StartsWith(rat, L"LTE")) {
    EnableControl(kBandCombo, true);
    if (DuiLib::CControlUI* c = Control(L"1_10_ForceTxPower_Channel_LB")) c->SetText(L"Frequency (KHz)");
    FillCombo(kBandCombo, LteBands());
    ShowForceTxDetailRows(true, false);
    EnableControl(kScsCombo, false);
  } else if (StartsWith(rat, L"NR-RAN")) {
    EnableControl(kBandCombo, true);
    if (DuiLib::CControlUI* c = Control(L"1_10_ForceTxPower_Channel_LB")) c->SetText(L"Frequency (KHz)");
    FillCombo(kBandCombo, NrBands());
    ShowForceTxDetailRows(true, true);
    EnableControl(kScsCombo, true);
  } else if (DuiLib::CControlUI* c = Control(L"1_10_ForceTxPower_Channel_LB")) {
    c->SetText(L"Frequency (KHz)");
  }
}

void moduleInfoOTA::OnForceTxBandSelected() {
  EmptyCombo(kChannelCombo);
  EnableControl(kChannelCombo, false);
  const CStringW rat = ControlText(kRatCombo);
  // Channel and antenna are cleared before the band is read, so without a valid band both stay
  // empty and disabled.
  EmptyCombo(kAntCombo);
  EnableControl(kAntCombo, false);
  CStringW band;
  if (!BandNumberOfCombo(band)) return;

  CStringArray antennas;
  CStringW channel;
  if (rat == L"UMTS") {
    // The channel is a key text such as "Band_5_4182", whose three parts ReadForcedTxPanel checks
    // for later.
    channel = TableFind(g_UmtsDefaultChannelKey, band);
    antennas = OneOf(band, {5, 8}) ? Items({L"M"}) : Items({L"M", L"M2"});
    // The bandwidth must be filled before the two RB lists, because these read the text of the
    // bandwidth combo to work out their length.
    UpdateBandwidthCombo(rat, band);
    UpdateFirstRbCombo(rat);
    UpdateRbCombo(rat);
  } else if (rat == L"LTE") {
    channel = TableFind(g_LteDefaultChannelKey, band);
    antennas = OneOf(band, {5, 8, 12, 13, 14, 17, 18, 19, 20, 26, 28, 71}) ? Items({L"M"}) : Items({L"M", L"M2"});
    UpdateBandwidthCombo(rat, band);
    UpdateModulationCombo(rat);
    UpdateFirstRbCombo(rat);
    UpdateRbCombo(rat);
  } else if (rat == L"NR-RAN") {
    channel = TableFind(g_NrDefaultChannelKey, band);
    if (OneOf(band, {5, 8, 20, 28, 71})) antennas = Items({L"M"});
    else if (OneOf(band, {41, 77, 78, 79})) antennas = Items({L"M", L"M1", L"M2", L"D/G"});
    else antennas = Items({L"M", L"M2"});
    // The spacing has to be filled and selected before the bandwidth, whose table key contains the
    // spacing text. Selecting it can already run OnScsSelected nested, while the modulation list
    // is still the old one; the explicit UpdateBandwidthCombo at the end runs again with the new
    // modulation in place.
    EnableControl(kScsCombo, true);
    FillCombo(kScsCombo, Items({L"15KHz", L"30KHz", L"60KHz"}));
    SelectFirst(kScsCombo);
    UpdateModulationCombo(rat);
    UpdateBandwidthCombo(rat, band);
  } else {
    return;
  }
  EnableControl(kAntCombo, true);
  FillCombo(kAntCombo, antennas);
  EnableControl(kChannelCombo, true);
  CStringArray channelItem;
  channelItem.Add(channel);
  FillCombo(kChannelCombo, channelItem);
}

void moduleInfoOTA::OnScsSelected() {
  CStringW band;
  // Without a valid band there is no table key to build, so the bandwidth list is left alone.
  if (!BandNumberOfCombo(band)) return;
  UpdateBandwidthCombo(ControlText(kRatCombo), band);
}

void moduleInfoOTA::UpdateBandwidthCombo(const CStringW& rat, const CStringW& band) {
  if (StartsWith(rat, L"UMTS")) {
    EnableControl(kBwCombo, true);
    FillCombo(kBwCombo, Items({L"5MHz"}));
    SelectFirst(kBwCombo);
  } else if (StartsWith(rat, L"LTE")) {
    EnableControl(kBwCombo, true);
    FillCombo(kBwCombo, SplitBandwidthList(TableFind(g_LteBandwidthList, band)));
    SelectFirst(kBwCombo);
    EnableControl(kScsCombo, false);
  } else if (StartsWith(rat, L"NR-RAN")) {
    // Band 78 at 30KHz gives the key "N78-30KHz". The spacing combo offers 60KHz for every NR
    // band, yet some bands have no such row, "N5-60KHz" for example, and those take the early
    // return.
    const CStringW key = CStringW(L"N") + band + L"-" + ControlText(kScsCombo);
    const auto row = g_NrBandwidthList.find(key);
    if (row == g_NrBandwidthList.end()) return;  // no row: the combo keeps its items
    EnableControl(kBwCombo, true);
    FillCombo(kBwCombo, SplitBandwidthList(row->second));
    SelectFirst(kBwCombo);
    EnableControl(kScsCombo, true);
  }
}

void moduleInfoOTA::UpdateModulationCombo(const CStringW& rat) {
  if (StartsWith(rat, L"LTE")) {
    EnableControl(kMcsCombo, true);
    FillCombo(kMcsCombo, Items({L"QPSK", L"16QAM", L"64QAM"}));
    SelectFirst(kMcsCombo);
  } else if (StartsWith(rat, L"NR-RAN")) {
    EnableControl(kMcsCombo, true);
    FillCombo(kMcsCombo, Items({L"DFT-BPSK", L"CP-QPSK", L"DFT-QPSK", L"CP-16QAM", L"DFT-16QAM", L"CP-64QAM",
                                L"DFT-64QAM", L"CP-256QAM", L"DFT-256QAM"}));
    SelectFirst(kMcsCombo);
  }
}

namespace {

// "<bandwidth>-<spacing>-<waveform>" of the three combos' texts.
CStringW RbKey(const CStringW& bandwidth, const CStringW& scs, const CStringW& modulation) {
  // The waveform is the part before the dash: "CP-16QAM" gives "CP", so 20MHz at 30KHz becomes
  // "20MHz-30KHz-CP". The LTE modulations have no dash and yield an empty waveform, which matches
  // no row of g_NrMaxRb.
  const int dash = modulation.Find(L'-');
  const CStringW waveform = dash < 0 ? CStringW() : modulation.Left(dash);
  return bandwidth + L"-" + scs + L"-" + waveform;
}

// The LTE RB count of a bandwidth text: 6 for 1.4 MHz, else 5 per MHz.
int LteRbCount(const CStringW& bandwidth) {
  const int mhz = bandwidth.Find(L"MHz");
  const CStringW number = mhz < 0 ? bandwidth : bandwidth.Left(mhz);
  if (number.Find(L"1.4") >= 0) return 6;
  // "20MHz" gives 5 * 20 = 100. The product is computed in long long and capped, so a huge number
  // can neither overflow nor make the callers build an endless list.
  const long long n = 5LL * TextToInt(number);
  return n > 100000 ? 100000 : static_cast<int>(n);
}

}  // namespace

// Offers the start positions counting up from 0. It depends on the current texts of the bandwidth,
// spacing and modulation combos, so those must be set before the call.
void moduleInfoOTA::UpdateFirstRbCombo(const CStringW& rat) {
  EmptyCombo(kFirstRbCombo);
  const CStringW key = RbKey(ControlText(kBwCombo), ControlText(kScsCombo), ControlText(kMcsCombo));
  int last = 0;
  if (Contains(rat, L"NR-")) {
    const auto row = g_NrMaxRb.find(key);
    // Positions count from 0, so a maximum of 51 for "20MHz-30KHz-CP" gives 0 to 50. A key without
    // a row leaves last at 0 and offers just "0", while a stored 0 gives -1 and no items from the
    // loop.
    if (row != g_NrMaxRb.end()) last = row->second - 1;
  }
  if (Contains(rat, L"LTE")) last = LteRbCount(ControlText(kBwCombo));
  CStringArray items;
  for (int i = 0; i <= last; ++i) {
    CStringW text;
    text.Format(L"%d", i);
    items.Add(text);
  }
  // These two keys get one more entry after the regular run: 20MHz has a maximum of 100, so its
  // list is 0 to 99 and then 104, and 10MHz has 0 to 49 and then 50.
  if (key == L"20MHz-15KHz-DFT") items.Add(L"104");
  else if (key == L"10MHz-15KHz-DFT") items.Add(L"50");
  EnableControl(kFirstRbCombo, true);
  FillCombo(kFirstRbCombo, items);
  SelectFirst(kFirstRbCombo);
}

void moduleInfoOTA::UpdateRbCombo(const CStringW& rat) {
  EmptyCombo(kRbCombo);
  const CStringW key = RbKey(ControlText(kBwCombo), ControlText(kScsCombo), ControlText(kMcsCombo));
  int count = 0;
  if (Contains(rat, L"NR-")) {
    const auto row = g_NrMaxRb.find(key);
    if (row != g_NrMaxRb.end()) count = row->second;
  }
  if (Contains(rat, L"LTE")) count = LteRbCount(ControlText(kBwCombo));
  CStringArray items;
  // The list counts down so that SelectFirst picks the largest block count: "20MHz-30KHz-CP"
  // starts at 51 and ends at 0. UMTS matches neither test above, keeps count at 0 and gets the
  // single item "0".
  for (int i = count; i >= 0; --i) {
    CStringW text;
    text.Format(L"%d", i);
    items.Add(text);
  }
  EnableControl(kRbCombo, true);
  FillCombo(kRbCombo, items);
  SelectFirst(kRbCombo);
}
