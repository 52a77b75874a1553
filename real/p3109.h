// The IEEE P3109 family of formats Binary{K,P,Σ,Δ} as descriptors built from
// their four parameters, and the projection of an exact value into any
// binary format under a projection specification (a rounding mode with
// round-to-odd and stochastic rounding among them, and a saturation mode).
//
// A family descriptor is an ordinary real_format: it converts, rounds,
// prints and is read like the catalogue's formats (real_convert_fmt rounds
// to nearest, ties to even, under SatNone), and real_format_by_name knows
// its name.  Its properties follow from the parameters:
//   bias B = 2^(K-P-1) signed, 2^(K-P) unsigned;
//   the NaN is code 2^(K-1) signed (the image of -0), 2^K - 1 unsigned;
//   +Inf is code 2^(K-1) - 1 signed, 2^K - 2 unsigned, and -Inf code
//   2^K - 1 signed, in extended formats; finite formats have no infinity;
//   no negative zero; subnormals (the code's exponent field 0).
#ifndef REAL_P3109_H
#define REAL_P3109_H

#include <cstdint>

#include "real/real.h"
#include "real/rounding.h"

// The four format-defining parameters.
struct real_p3109_parameters {
  int bitwidth;    // K, 3 <= K <= 16 here
  int precision;   // P: 0 < P < K signed, 0 < P <= K unsigned
  bool is_signed;  // Σ: Signed or Unsigned
  bool extended;   // Δ: Extended (with infinities) or Finite
};

// The smallest and largest bitwidth with descriptors.
constexpr int REAL_P3109_MIN_BITWIDTH = 3;
constexpr int REAL_P3109_MAX_BITWIDTH = 16;

// The descriptor of Binary{K,P,Σ,Δ}, one per parameter set for the life of
// the process (the same pointer on every call, safe from any thread), or
// null when the parameters are out of range.
const real_format *real_format_p3109(const real_p3109_parameters &params);
// The descriptor named as the report spells the shortened names,
// "binary8p3se" (Binary⟨K⟩p⟨P⟩⟨s|u⟩⟨e|f⟩), in any case; null otherwise.
const real_format *real_format_p3109_by_name(const char *name);
// Whether FMT is a family descriptor, and its parameters into *OUT (when
// OUT is not null).
bool real_format_is_p3109(const real_format *fmt,
                          real_p3109_parameters *out = nullptr);
// The exponent bias B of a family descriptor.
int real_format_p3109_bias(const real_format *fmt);

namespace real {

// R = X projected into the binary format FMT under RHO (the report's
// ωProject: rounding to FMT's precision with the exponent unbounded above
// and subnormals below, then saturation), with the IEEE flags it raises
// returned:
// - invalid: a signalling NaN, or a value the saturation makes the NaN
//   (-Inf or a negative value into an unsigned format under SatNone);
// - overflow with inexact: a finite value whose rounded value lies past the
//   largest finite one (or below the smallest in a signed format);
// - underflow with inexact: an inexact result below the normal range;
// - inexact: the result differs from X.
// Family formats follow the report's saturation literally, and so do the
// catalogue's formats under saturation::finite and saturation::propagate
// (an infinity where the format has none is its largest finite value).
// Under saturation::none the catalogue's formats keep their own rounding:
// the five directions round exactly as real_convert_fmt and the context API
// do, and under the other modes a rounded value past the range becomes
// what the format makes of an overflow (an infinity in the IEEE formats, as
// the report's SatNone gives in a signed extended format; the NaN of
// float8_e4m3fn; the largest value of FP6).  The stochastic modes take RHO.random_count bits
// (1 to 32) from RHO.random_bits.  A decimal FMT, or a projection that is
// malformed (random_count out of range), gives a quiet NaN with invalid.
status project(real_value *r, const real_format *fmt, const real_value *x,
               const projection &rho);

}  // namespace real

#endif
