// The workbench's one application object; the program's main (in the MFC
// layer) runs it.
#include "orvessa/OrvessaApp.h"

COrvessaApp theApp;
