// The program's product version, the counterpart of a version resource: the
// build stamps it into the program.
#pragma once

#include "mfc/cstring.h"

// The version as "major.minor.build.revision", or an empty text when the
// build stamped none.
CStringW ProductVersionText();

// The main window's title: "Orvessa-KT590-5G  V" and the version.
CStringW MainWindowTitle();
