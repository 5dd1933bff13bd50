// The control names of the eSIM page's skin.
#pragma once

#include <vector>

#include "mfc/cstring.h"

namespace esim_controls {

// Rows count from 1, so a loop over them runs from 1 to kProfileRows inclusive; with 8 rows of
// five names each, RowNames yields 40 names in total.
inline constexpr int kProfileRows = 8;

// These texts are lookup keys into the skin and must match its control names character for
// character. The compiler cannot notice a mismatch, so a rename has to be made in both places.
// Each constant points to a string literal, which lives as long as the program, so the pointers
// can be stored and must not be freed.
inline constexpr const wchar_t* kSupportUrlCombo = L"1_15_Support_Access_URL_CB";
inline constexpr const wchar_t* kConfigUrlEdit = L"1_15_Config_Access_URL_ED";
inline constexpr const wchar_t* kCurrentUrlEdit = L"1_15_Current_Access_URL_ED";
inline constexpr const wchar_t* kLogPane = L"1_15_Real_Show_Log";
inline constexpr const wchar_t* kConfigUrlButton = L"1_15_Config_URL_BT";
inline constexpr const wchar_t* kQueryUrlButton = L"1_15_Query_URL_BT";
inline constexpr const wchar_t* kAutoConfigButton = L"1_15_Auto_Config_BT";

inline constexpr const wchar_t* kModuleInfoEdit = L"1_15_Config_Module_Info_ED";
inline constexpr const wchar_t* kSavePathEdit = L"1_15_Config_Save_Path_ED";
inline constexpr const wchar_t* kInstallerEdit = L"1_15_Installer_Version_ED";
inline constexpr const wchar_t* kDriverEdit = L"1_15_Driver_Info_ED";
inline constexpr const wchar_t* kFirmwareEdit = L"1_15_Module_FW_Info_ED";
inline constexpr const wchar_t* kHardwareEdit = L"1_15_Module_HW_Info_ED";
inline constexpr const wchar_t* kImeiEdit = L"1_15_IMEI_Info_ED";
inline constexpr const wchar_t* kEidEdit = L"1_15_EID_Info_ED";
inline constexpr const wchar_t* kIccidEdit = L"1_15_IOT_ESIM_ICCID_ED";
inline constexpr const wchar_t* kAllInfoText = L"1_15_All_Info_Show";

inline constexpr const wchar_t* kModuleInfoButton = L"1_15_Config_Module_Info_BT";
inline constexpr const wchar_t* kInstallerButton = L"1_15_Installer_Version_BT";
inline constexpr const wchar_t* kDriverButton = L"1_15_Driver_Info_BT";
inline constexpr const wchar_t* kFirmwareButton = L"1_15_Module_FW_Info_BT";
inline constexpr const wchar_t* kHardwareButton = L"1_15_Module_HW_Info_BT";
inline constexpr const wchar_t* kImeiButton = L"1_15_IMEI_Info_BT";
inline constexpr const wchar_t* kEidButton = L"1_15_EID_Info_BT";
inline constexpr const wchar_t* kIccidButton = L"1_15_IOT_ESIM_ICCID_BT";
inline constexpr const wchar_t* kSavePathButton = L"1_15_Config_Save_Path_BT";
inline constexpr const wchar_t* kSaveButton = L"1_15_Save_Query_Info_BT";
inline constexpr const wchar_t* kOneKeyButton = L"1_15_OneKey_Query_Info_BT";
inline constexpr const wchar_t* kOneKeyActivateButton = L"1_15_ONEKEY_ACTIVATE_BT";
inline constexpr const wchar_t* kOneKeyDeactivateButton = L"1_15_ONEKEY_DEACTIVATE_BT";
inline constexpr const wchar_t* kProfileActivateButton = L"1_15_PROFILE_ACTIVATE_BT";
inline constexpr const wchar_t* kProfileDeactivateButton = L"1_15_PROFILE_DEACTIVATE_BT";
inline constexpr const wchar_t* kCommercialButton = L"1_15_COMMERCIAL_PROFILE_BT";
inline constexpr const wchar_t* kTestButton = L"1_15_TEST_PROFILE_BT";
inline constexpr const wchar_t* kClearLogButton = L"1_15_Clear_Log_BT";
inline constexpr const wchar_t* kActivateCombo = L"1_15_ONEKEY_ACTIVATE_COMBO";
// This name and the two after it lack the "1_15_" prefix of the constants above, so code that
// picks the page's controls by that prefix would miss them.
inline constexpr const wchar_t* kSwitchToEsim = L"SwitchToESIM";
inline constexpr const wchar_t* kGetProfileInfo = L"GetProfileInfo";
inline constexpr const wchar_t* kReadback = L"Readback";

// "iccidN", "nameN", "stateN", "classN", "setN" of row N (1 to 8).
inline std::vector<CStringW> RowNames(int row) {
  std::vector<CStringW> names;
  // The order of the bases fixes the positions in the result: 0 iccid, 1 name, 2 state, 3 class, 4
  // set. Row 3 gives "iccid3", "name3", "state3", "class3", "set3". The row is not checked, so 0
  // or 9 still gives five names, but outside the documented rows.
  for (const wchar_t* base : {L"iccid", L"name", L"state", L"class", L"set"}) {
    CStringW n;
    n.Format(L"%s%d", base, row);
    names.push_back(n);
  }
  return names;
}

// Holds the edits, the log pane and the all-info text; the two combos, the buttons and the per-row
// names are left out. The vector carries only pointers to the constants, so copying it is cheap
// and no text is duplicated.
inline std::vector<const wchar_t*> ClearedAtInit() {
  return {kConfigUrlEdit, kCurrentUrlEdit, kLogPane,  kModuleInfoEdit, kSavePathEdit, kInstallerEdit,
          kDriverEdit,    kFirmwareEdit,   kHardwareEdit, kImeiEdit,   kEidEdit,      kIccidEdit,
          kAllInfoText};
}

// Lists every constant name above once, but none of the names RowNames builds, so a caller that
// needs the whole page must add those for rows 1 to 8. The list is kept by hand: a new constant
// does not appear here until it is added.
inline std::vector<const wchar_t*> AllNames() {
  return {kSupportUrlCombo, kConfigUrlEdit, kCurrentUrlEdit, kLogPane, kConfigUrlButton, kQueryUrlButton,
          kAutoConfigButton, kModuleInfoEdit, kSavePathEdit, kInstallerEdit, kDriverEdit, kFirmwareEdit,
          kHardwareEdit, kImeiEdit, kEidEdit, kIccidEdit, kAllInfoText, kModuleInfoButton, kInstallerButton,
          kDriverButton, kFirmwareButton, kHardwareButton, kImeiButton, kEidButton, kIccidButton,
          kSavePathButton, kSaveButton, kOneKeyButton, kOneKeyActivateButton, kOneKeyDeactivateButton,
          kProfileActivateButton, kProfileDeactivateButton, kCommercialButton, kTestButton, kClearLogButton,
          kActivateCombo, kSwitchToEsim, kGetProfileInfo, kReadback};
}

}  // namespace esim_controls
