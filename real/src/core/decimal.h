// The one door from the module to the decimal module (real/plugin/dfp.h).
//
// A decimal record is never computed on here: it is handed to the decimal
// module at fixed points.  In the kernels and the rounding these are the
// hand-offs inside do_compare, do_fix_trunc and round_for_format; in the
// values and conversions real_2expN, real_maxval, real_to_integer and
// real_to_decimal_for_mode; everywhere else a public entry point (an
// operation of the context API, a printer, the reader, the image functions,
// the neighbours) tests for a decimal record or format once, on entry, and
// hands the whole call over.  Every file of real/src that reaches the decimal
// module includes this header and no other file includes the plug-in
// interface (scripts/check-layers.py checks it).
#ifndef REAL_SRC_CORE_DECIMAL_H
#define REAL_SRC_CORE_DECIMAL_H

#include "real/plugin/dfp.h"

#endif
