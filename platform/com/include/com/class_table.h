// The in-process classes CoCreateInstance can make. Each platform layer that
// serves classes registers them here once, before the first creation (a
// static registrar in the layer's own object file is the usual way).
#pragma once

#include "com/com.h"

// Makes a new object of the class with one reference, or null when it
// cannot.
using ComClassCreator = IUnknown* (*)();

// Adds the class; a class id registered again keeps its first creator and
// gives false.
bool RegisterComClass(REFCLSID clsid, ComClassCreator create);

// The creator of the class, or null when no layer registered it.
ComClassCreator FindComClass(REFCLSID clsid);
