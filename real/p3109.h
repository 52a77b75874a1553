// The IEEE P3109 family of formats Binary{K,P,Σ,Δ} as descriptors built from
// their four parameters, and the projection of an exact value into any
// binary format under a rounding mode (round-to-odd and stochastic rounding
// among them) and a saturation mode.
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

#include "real/export.h"
#include "real/math.h"
#include "real/rounding.h"
#include "real/value.h"

REAL_EXPORT_BEGIN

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
// float8_e4m3fn; the largest value of FP6).  The stochastic modes take
// RHO.random_count bits (1 to 32) from RHO.random_bits.  A decimal FMT, or a
// projection that is malformed (random_count out of range), gives a quiet NaN
// with invalid.
status project(real_value *r, const real_format *fmt, const real_value *x,
               const projection &rho);

// The operations of the report (§4.9-§4.12) with independent operand and
// result formats.  Operands are exact records: the values of the codes of
// their own formats (p3109::decode, or real_from_target_fmt for any other
// format), so that each operand's format is whichever it was decoded from.
// Every numeric operation computes its ω-function on the closed extended
// reals (one NaN, one zero: a NaN of any payload or sign is the NaN, -0 is
// 0; the special cases as the report's pattern tables give them), the
// finite case exactly or rounded to odd at 160 bits, and projects the
// result once into FR under RHO; the flags of real::project go to *FLAGS
// (ORed in) when FLAGS is not null, with invalid for a NaN the ω-function
// makes of non-NaN operands.  The results differ from IEEE 754 where the
// report says so: x / 0 and Recip(0) are NaN, Divide(x, ±Inf) is 0, no
// result is -0.
namespace p3109 {

// The value of CODE in FMT (any format of at most 32 bits), and the code
// of the datum X of FMT (X as real::project leaves it).
real_value decode(const real_format *fmt, uint32_t code);
uint32_t encode(const real_format *fmt, const real_value &x);

// §4.9 Convert, §4.10.1 Abs and Negate, §4.10.8 Sqrt, Recip and RSqrt.
real_value convert(const real_format *fr, const real_value &x,
                   const projection &rho, status *flags = nullptr);
real_value abs(const real_format *fr, const real_value &x,
               const projection &rho, status *flags = nullptr);
real_value negate(const real_format *fr, const real_value &x,
                  const projection &rho, status *flags = nullptr);
real_value sqrt(const real_format *fr, const real_value &x,
                const projection &rho, status *flags = nullptr);
real_value recip(const real_format *fr, const real_value &x,
                 const projection &rho, status *flags = nullptr);
real_value rsqrt(const real_format *fr, const real_value &x,
                 const projection &rho, status *flags = nullptr);

// §4.10.2 CopySign, §4.10.3 Add and Subtract, §4.10.4 Multiply, §4.10.5
// Divide.
real_value copysign(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho,
                    status *flags = nullptr);
real_value add(const real_format *fr, const real_value &x, const real_value &y,
               const projection &rho, status *flags = nullptr);
real_value subtract(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho,
                    status *flags = nullptr);
real_value multiply(const real_format *fr, const real_value &x,
                    const real_value &y, const projection &rho,
                    status *flags = nullptr);
real_value divide(const real_format *fr, const real_value &x,
                  const real_value &y, const projection &rho,
                  status *flags = nullptr);

// §4.10.6 FMA (X * Y + Z) and §4.10.7 FAA (X + Y + Z), one projection.
real_value fma(const real_format *fr, const real_value &x, const real_value &y,
               const real_value &z, const projection &rho,
               status *flags = nullptr);
real_value faa(const real_format *fr, const real_value &x, const real_value &y,
               const real_value &z, const projection &rho,
               status *flags = nullptr);

// §4.11 the extrema, each the projection of one operand (or the NaN).
enum class extremum : unsigned char {
  minimum,
  maximum,
  minimum_number,
  maximum_number,
  minimum_magnitude,
  maximum_magnitude,
  minimum_magnitude_number,
  maximum_magnitude_number,
  minimum_finite,
  maximum_finite,
};
real_value extremum_of(extremum kind, const real_format *fr,
                       const real_value &x, const real_value &y,
                       const projection &rho, status *flags = nullptr);
// §4.11.4 Clamp of X into [LO, HI].
real_value clamp(const real_format *fr, const real_value &x,
                 const real_value &lo, const real_value &hi,
                 const projection &rho, status *flags = nullptr);

// §4.10.9-§4.10.12, §4.10.14-§4.10.16: the logarithms and exponentials,
// the trigonometric, hyperbolic and π-functions, Hypot, ArcTan2 and
// ArcTan2Pi, correctly rounded and projected once.  F is one of exp, exp2,
// expm1 (ExpMinusOne), log, log2, log1p (LogOnePlus), sin, cos, tan, asin,
// acos, atan, sinh, cosh, tanh, asinh, acosh, atanh, sinpi, cospi, tanpi,
// asinpi, acospi, atanpi (one operand, X) or hypot, atan2, atan2pi (two:
// ArcTan2(Y, X) is function(atan2, fr, y, x, ...)); any other F gives the
// NaN with invalid.  The special operands are the report's: Tan and TanPi
// of a pole are NaN, ArcTan2(Y, -Inf) is π for every finite Y, ArcTan2 of
// two infinities is NaN.
real_value function(math_function f, const real_format *fr, const real_value &x,
                    const projection &rho, status *flags = nullptr);
real_value function(math_function f, const real_format *fr, const real_value &y,
                    const real_value &x, const projection &rho,
                    status *flags = nullptr);

// §4.12 the comparisons (false when either operand is the NaN) and
// TotalOrder (the NaN below every value).
enum class comparison : unsigned char {
  less,
  less_equal,
  equal,
  greater,
  greater_equal,
};
bool compare(comparison op, const real_value &x, const real_value &y);
bool total_order(const real_value &x, const real_value &y);

}  // namespace p3109

}  // namespace real

REAL_EXPORT_END

#endif
