// real: a software floating-point module for compilers.
//
// Every value is one target-independent record, real_value, with a 160-bit
// significand and a 26-bit exponent.  All arithmetic is done on integers, so
// constants can be folded and written for target formats that the host does
// not have.  Internal errors end in fancy_abort (host/system.h), which does
// not return.
//
// Threads.  Every function of this header may be called from any number of
// threads at once, as long as no thread changes the process-wide settings
// meanwhile.  The state is:
// - Process-wide settings, read by nearly every call and never written by
//   the module: the format bindings of the modes (real_format_for_mode,
//   host/machmode.h) and the option record (global_options, host/options.h;
//   the word order, the decimal encoding, the math flags).  The host sets
//   them before folding starts; changing one while another thread calls the
//   module is a data race.
// - Caches filled once and read ever after: the digits 0 to 9, the powers
//   10^(2^n) and 10^(-2^n), and the constants of dconst_e_ptr,
//   dconst_third_ptr and dconst_sqrt2_ptr.  Each is built whole by the
//   first call that needs it, while concurrent first callers wait, and is
//   published to every thread by the initialisation of a function-local
//   static (so the library is never built with -fno-threadsafe-statics); a
//   warm call pays one load of its guard.
// - MPFR's exponent range and flags, which a thread-safe build of MPFR (the
//   one the module relies on; mpfr_buildopt_tls_p () is true) keeps per
//   thread.  Decimal text and the constants e and sqrt(2) are computed in
//   MPFR's default range [1 - 2^30, 2^30 - 1], and real_from_mpfr rounds in
//   MPFR's widest range, each set around the call and put back after it, so
//   a thread may narrow its range for its own work; MPFR's flags of the
//   calling thread are left as those calls raise them.
// - Nothing else: values and images live in the caller's records, and the
//   decimal module passes the rounding mode and status flags of Intel's
//   library as arguments (no global rounding mode or flags).
#ifndef REAL_REAL_H
#define REAL_REAL_H

// The value record, the descriptors and the functions by descriptor.
#include "real/value.h"
// The entry points by machine mode and expression code.
#include "real/host-binding.h"

#endif
