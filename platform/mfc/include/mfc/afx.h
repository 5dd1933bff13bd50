// The MFC subset of the program in one header, as its code includes it.
#pragma once

#include "mfc/cdialog.h"
#include "mfc/cmd_target.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "mfc/cwinapp.h"
#include "mfc/cwnd.h"
#include "mfc/shell_manager.h"
#include "win32/common_controls.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/shell_execute.h"
#include "win32/window.h"

#ifndef _T
#define _T(x) L##x
#endif
#ifndef TEXT
#define TEXT(x) L##x
#endif
