// The logic of the `real` command-line tool, apart from its command line:
// reading numbers (reading.h), describing values in a format
// (describing.h), images and their fields (images.h), the names of formats
// and rounding directions (names.h) and the expression folder
// (folding.h).  Every flag the tool shows is a real::status of the context
// API (real/api.h).
#ifndef REAL_TOOLS_REAL_TOOL_H
#define REAL_TOOLS_REAL_TOOL_H

#include "tools/describing.h"
#include "tools/folding.h"
#include "tools/images.h"
#include "tools/names.h"
#include "tools/reading.h"
#include "tools/result.h"

#endif
