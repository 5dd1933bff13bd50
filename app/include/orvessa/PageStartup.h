// Creating the page objects and binding them to the skin, in the order the
// main window starts them.
#pragma once

namespace DuiLib {
class CPaintManagerUI;
}

// Registers the pages that take replies with the result dispatcher, then
// creates and initialises every page with the paint manager, in the order
// 401, 101 to 112, 301, 113, 114, 115, 201, 203, 202.
void CreatePages(DuiLib::CPaintManagerUI* pm);
// Takes the pages out of the result dispatcher and unbinds them from the
// skin (the window is going away).
void ReleasePages();
