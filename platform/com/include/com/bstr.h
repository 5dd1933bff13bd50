// BSTR: a counted wide string allocated by the layer. A null BSTR is the
// empty string.
#pragma once

#include "com/com.h"

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
