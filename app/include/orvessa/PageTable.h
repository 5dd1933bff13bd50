// The page table: every page id with its control-name prefix, its menu
// option, its tab and sub-tab index and the container it is drawn in.
#pragma once

namespace page_ids {
constexpr int kConfig = 101;
constexpr int kRat = 102;
constexpr int kDataCall = 103;
constexpr int kDevice = 104;
constexpr int kBodySar = 105;
constexpr int kTunable = 106;
constexpr int kThermal = 107;
constexpr int kSim = 108;
constexpr int kAuxiliary = 109;
constexpr int kOta = 110;
constexpr int kTaSar = 111;
constexpr int kCustomizer = 112;
constexpr int kThermal2 = 113;
constexpr int kMetaRf = 114;
constexpr int kEsim = 115;
constexpr int kGnssConfig = 201;
constexpr int kGnssMap = 202;
constexpr int kGnssInfo = 203;
constexpr int kFwSwitch = 301;
constexpr int kCommonInfo = 401;
// Stand-ins for the tabs in the option maps.
constexpr int kModuleInfoTab = 100;
constexpr int kGnssTab = 200;
}  // namespace page_ids

struct TabInfo {
  const wchar_t* option;        // the tab's option
  int index;                    // its item in "main_page"
  const wchar_t* subTabLayout;  // the tab layout holding its pages
};

struct PageInfo {
  int pageId;
  const wchar_t* prefix;     // control names of the page start with it
  const wchar_t* option;     // the page's menu option (null: none)
  int tab;                   // index in "main_page" (-1: none)
  int subTab;                // index in the tab's sub-tab layout (-1: none)
  const wchar_t* container;  // the control the page is drawn in
};

constexpr const wchar_t* kMainTabLayout = L"main_page";
extern const TabInfo kTabs[3];
// The pages in the order of the table: 101 to 115, 201 to 203, 301, 401.
extern const PageInfo kPages[20];

const PageInfo* FindPageInfo(int pageId);
// The page whose menu option this is (exact name); null for any other.
const PageInfo* FindPageInfoByOption(const wchar_t* option);
