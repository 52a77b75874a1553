// The library's version.  The build reads the numbers from this file, so it
// is the one place they are written; the CMake package, real.pc and the
// shared library's SOVERSION follow it.
#ifndef REAL_VERSION_H
#define REAL_VERSION_H

#include "real/export.h"

REAL_EXPORT_BEGIN

#define REAL_VERSION_MAJOR 0
#define REAL_VERSION_MINOR 1
#define REAL_VERSION_PATCH 0
#define REAL_VERSION_STRING "0.1.0"

REAL_EXPORT_END

#endif
