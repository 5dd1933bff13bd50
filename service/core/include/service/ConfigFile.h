// config.ini of the install folder ("\Config\config.ini"), written through
// the profile functions.
#pragma once

#include "win32/types.h"

void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value);
