// The program's entry point: runs the application object's InitInstance
// (and, when it returns TRUE, its message pump) and returns ExitInstance's
// code.
#include "mfc/cwinapp.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
