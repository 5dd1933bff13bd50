// The spreadsheet application's automation server: an in-process class that
// opens .xlsx workbooks from a template, writes cells as texts and saves new
// packages. The class joins the COM class table when this layer is linked;
// a host has the application installed once its registry names the class
// under HKEY_CLASSES_ROOT\Excel.Application\CLSID.
#pragma once

#include "com/com.h"

// {6E0C7A52-3B1D-4F6A-9C2E-5D8B4A17E903}
inline constexpr CLSID CLSID_OfficeExcelApplication{
    0x6E0C7A52, 0x3B1D, 0x4F6A, {0x9C, 0x2E, 0x5D, 0x8B, 0x4A, 0x17, 0xE9, 0x03}};
inline constexpr const wchar_t* kOfficeExcelClsidText = L"{6E0C7A52-3B1D-4F6A-9C2E-5D8B4A17E903}";
