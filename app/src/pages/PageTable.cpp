/*
 * Static tables of the tabs and pages with their option button names, and lookups that find a page
 * row by id or by option.
 */
#include "orvessa/PageTable.h"

#include <cwchar>

// The middle number is the tab's position and returns as the fourth value of the page rows: 1 ties
// pages 201 to 203 to opt_GNSS.
const TabInfo kTabs[3] = {
    {L"opt_ModuleInfo", 0, L"ModuleInfo_tool"},
    {L"opt_GNSS", 1, L"GNSS_tool"},
    {L"opt_FwSwitch", 2, L"FwSwitch_tool"},
};

// The id follows from the second column, first part times 100 plus the second: 1_10 gives 110. The
// fifth value is the place within the tab, from 0, so 110 has 9. Page 401 belongs to no tab, hence
// -1 twice.
const PageInfo kPages[20] = {
    {101, L"1_1", L"opt_ModuleInfo_Config", 0, 0, L"ModuleInfo_Config"},
    {102, L"1_2", L"opt_ModuleInfo_RAT", 0, 1, L"ModuleInfo_RAT"},
    {103, L"1_3", L"opt_ModuleInfo_DataCall", 0, 2, L"ModuleInfo_DataCall"},
    {104, L"1_4", L"opt_ModuleInfo_Device", 0, 3, L"ModuleInfo_Device"},
    {105, L"1_5", L"opt_ModuleInfo_BodySAR", 0, 4, L"ModuleInfo_BodySAR"},
    {106, L"1_6", L"opt_ModuleInfo_Tunable", 0, 5, L"ModuleInfo_Tunable"},
    {107, L"1_7", L"opt_ModuleInfo_Thermal", 0, 6, L"ModuleInfo_Thermal"},
    {108, L"1_8", L"opt_ModuleInfo_SIM", 0, 7, L"ModuleInfo_SIM"},
    {109, L"1_9", L"opt_ModuleInfo_Auxiliary", 0, 8, L"ModuleInfo_Auxiliary"},
    {110, L"1_10", L"opt_ModuleInfo_OTA", 0, 9, L"ModuleInfo_OTA"},
    {111, L"1_11", L"opt_ModuleInfo_TA_SAR", 0, 10, L"ModuleInfo_TA_SAR"},
    {112, L"1_12", L"opt_ModuleInfo_Customizer", 0, 11, L"ModuleInfo_Customizer"},
    {113, L"1_13", L"opt_ModuleInfo_Thermal_2", 0, 12, L"ModuleInfo_Thermal_2"},
    {114, L"1_14", L"opt_ModuleInfo_LTE_RF", 0, 13, L"ModuleInfo_LTE_RF"},
    {115, L"1_15", L"opt_ModuleInfo_PCIOT_ESIM", 0, 14, L"ModuleInfo_PCIOT_ESIM"},
    {201, L"2_1", L"opt_GNSS_Config", 1, 0, L"GNSS_Config"},
    {202, L"2_2", L"opt_GNSS_Map_Show", 1, 1, L"GNSS_Map_Show"},
    {203, L"2_3", L"opt_GNSS_Factory_Test", 1, 2, L"GNSS_FactoryTest"},
    {301, L"3_1", L"opt_FwSwitch_Main", 2, 0, L"FwSwitch_Main"},
    {401, L"4_1", nullptr, -1, -1, L"Common_Info_Co"},
};

const PageInfo* FindPageInfo(int pageId) {
  for (const PageInfo& p : kPages)
    if (p.pageId == pageId) return &p;
  return nullptr;
}

const PageInfo* FindPageInfoByOption(const wchar_t* option) {
  if (!option) return nullptr;
  // Rows without an option, such as 401, are passed over first because wcscmp can't take null; the
  // match is case-sensitive.
  for (const PageInfo& p : kPages)
    if (p.option && std::wcscmp(p.option, option) == 0) return &p;
  return nullptr;
}
