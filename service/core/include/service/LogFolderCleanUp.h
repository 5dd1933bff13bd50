// The removal of old log store folders that a control program asks for with
// [Modembroadbandlog] CleanFolder = 1. Only entries named as the service
// names its store folders ("dddd-dd-dd_dd_dd_dd") go; the one in use stays
// while host logging runs or stops. Nothing is removed through a symbolic
// link: a link goes as a link.
#pragma once

#include <string>

void CleanLogFolder();
// `folder` ends with a backslash.
void TraverseDirDelNotUse(const std::wstring& folder);
// Whether `name` has the store folder's form.
bool IsStoreFolderName(const std::wstring& name);
