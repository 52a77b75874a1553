// A compiler without decimal types: the decimal module's entry points only
// report an internal error, the decimal modes have no format, and the
// program does not link Intel's decimal library.  Every binary format still
// works: parsing, arithmetic, images, text and integers never reach the
// decimal module for binary values.
#include <cstdio>
#include <initializer_list>

#include "host/machmode.h"
#include "host/system.h"
#include "host/tree.h"
#include "real/plugin/dfp.h"
#include "real/real.h"

// clang-format off
bool decimal_real_arithmetic(real_value *, tree_code, const real_value *,
                             const real_value *) { real_unreachable(); }
// None of the stubs that promise a value has a return statement, so they rely on real_unreachable
// never coming back: running off the end of such a function would be undefined behaviour.
// Parameters stay unnamed because no body reads them.
int decimal_do_compare(const real_value *, const real_value *, int) {
  real_unreachable();
}
void decimal_do_fix_trunc(real_value *, const real_value *) {
  real_unreachable();
}
void decimal_real_convert(real_value *, machine_mode, const real_value *) {
  real_unreachable();
}
void decimal_round_for_format(const real_format *, real_value *) {
  real_unreachable();
}
int64_t decimal_real_to_integer(const real_value *) { real_unreachable(); }
// An overload of the int64_t version above, told apart by its parameters, since a return type
// alone cannot separate two functions. Both need a definition wherever the library refers to both.
wide_int decimal_real_to_integer(const real_value *, bool *, int) {
  real_unreachable();
}
void decimal_real_maxval(real_value *, int, machine_mode) {
  real_unreachable();
}
void decimal_real_convert_fmt(real_value *, const real_format *,
                              const real_value *) { real_unreachable(); }
bool decimal_real_coefficient(const real_value *, char *, int *) {
  real_unreachable();
}
void decimal_real_max_finite(real_value *, int, const real_format *) {
  real_unreachable();
}
void decimal_real_next(real_value *, const real_value *, const real_format *,
                       bool) { real_unreachable(); }
void decimal_real_ulp(real_value *, const real_value *, const real_format *) {
  real_unreachable();
}
void decimal_real_power_of_ten(real_value *, long, const real_format *) {
  real_unreachable();
}
bool decimal_record_is_well_formed(const real_value *) { real_unreachable(); }
void decimal_real_from_string(real_value *, const char *) {
  real_unreachable();
}
void decimal_real_to_decimal(char *, const real_value *, size_t, size_t, int) {
  real_unreachable();
}
real::status decimal_real_fma(real_value *, const real_format *, const real_value *,
                          const real_value *, const real_value *) {
  real_unreachable();
}
real::status decimal_real_sqrt(real_value *, const real_format *,
                           const real_value *) { real_unreachable(); }
real::status decimal_real_remainder(real_value *, const real_format *,
                                const real_value *, const real_value *, bool) {
  real_unreachable();
}
real::status decimal_real_quantize(real_value *, const real_format *,
                               const real_value *, const real_value *) {
  real_unreachable();
}
real::status decimal_real_logb(real_value *, const real_format *,
                           const real_value *) { real_unreachable(); }
real::status decimal_real_scalbn(real_value *, const real_format *,
                             const real_value *, long) { real_unreachable(); }
real::status decimal_real_arithmetic_rounded(real_value *, const real_format *,
                                             tree_code, const real_value *,
                                             const real_value *,
                                             real::rounding) {
  real_unreachable();
}
real::status decimal_real_from_text_rounded(real_value *, const real_format *,
                                            const char *, real::rounding) {
  real_unreachable();
}
real::status decimal_real_convert_rounded(real_value *, const real_format *,
                                          const real_value *, real::rounding) {
  real_unreachable();
}
real::status decimal_real_round_integral_rounded(real_value *,
                                                 const real_value *,
                                                 real::rounding, bool) {
  real_unreachable();
}
real::status decimal_real_fma_rounded(real_value *, const real_format *,
                                      const real_value *, const real_value *,
                                      const real_value *, real::rounding) {
  real_unreachable();
}
real::status decimal_real_sqrt_rounded(real_value *, const real_format *,
                                       const real_value *, real::rounding) {
  real_unreachable();
}
real::status decimal_real_remainder_flags(real_value *, const real_format *,
                                          const real_value *,
                                          const real_value *, bool) {
  real_unreachable();
}
real::status decimal_real_quantize_rounded(real_value *, const real_format *,
                                           const real_value *,
                                           const real_value *,
                                           real::rounding) {
  real_unreachable();
}
real::status decimal_real_logb_flags(real_value *, const real_format *,
                                     const real_value *) {
  real_unreachable();
}
real::status decimal_real_scalbn_rounded(real_value *, const real_format *,
                                         const real_value *, long,
                                         real::rounding) {
  real_unreachable();
}
real::status decimal_real_math_rounded(real_value *, const real_format *,
                                       real::math_function, const real_value *,
                                       const real_value *, long long,
                                       real::rounding) {
  real_unreachable();
}
bool decimal_real_same_quantum(const real_format *, const real_value *,
                               const real_value *) { real_unreachable(); }
// Pastes BITS onto the two names, so REAL_NO_DECIMAL_CODEC(32) defines encode_decimal32 and
// decode_decimal32. The expansion is two whole function definitions, which is why the uses below
// carry no semicolon.
#define REAL_NO_DECIMAL_CODEC(BITS)                                         \
  void encode_decimal##BITS(const real_format *, long *, const real_value *) { \
    real_unreachable();                                                     \
  }                                                                         \
  void decode_decimal##BITS(const real_format *, real_value *, const long *) { \
    real_unreachable();                                                     \
  }
REAL_NO_DECIMAL_CODEC(32)
REAL_NO_DECIMAL_CODEC(64)
REAL_NO_DECIMAL_CODEC(128)
void decimal_encode_image(const real_format *, long *, const real_value *,
                          bool, bool) { real_unreachable(); }
void decimal_decode_image(const real_format *, real_value *, const long *,
                          bool, bool) { real_unreachable(); }
// clang-format on

namespace {

// Reads, folds, encodes, decodes and prints in FMT; true when the image of
// the folded value reads back as the same value.
bool exercise(const real_format *fmt) {
  // The operands are parsed without reference to FMT: a is 0.1, which no binary format holds
  // exactly, and b is exactly -375. FMT first matters when a result is encoded.
  real_value a, b, r, back;
  real_from_string(&a, "0.1");
  real_from_string(&b, "-3.75e2");
  long image[REAL_MAX_IMAGE_WORDS];
  bool ok = true;
  // With a = 0.1 and b = -375 the five results are near -374.9, 375.1, -37.5 and -0.000267, and
  // then -375 for the minimum. That gives both signs, magnitudes above and below one, and both
  // exact and inexact folds.
  for (int code : {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR, MIN_EXPR}) {
    real_arithmetic(&r, code, &a, &b);
    // The result of the fold is not tied to FMT, so encoding is the step that has to fit it to the
    // format. Decoding into back then gives a value that FMT can hold, and the later calls work on
    // that one.
    real_to_target_fmt(image, &r, fmt);
    real_from_target_fmt(&back, image, fmt);
    // No buffer is passed and the return value is dropped, so this call only has to run to its
    // end.
    real_to_target_fmt(nullptr, &back, fmt);
    char text[64];
    // The two printers share one buffer and the second overwrites the first. Their text is not
    // compared with anything; the calls are here to show that printing a binary value does not
    // enter a stub.
    real_to_decimal(text, &back, sizeof(text), 0, 1);
    real_to_hexadecimal(text, &back, sizeof(text), 0, 1);
    real_value again;
    real_from_target_fmt(&again, image, fmt);
    // The comparison is between two decodings of one image. The folded r is not compared with
    // them, because it may carry more bits than FMT keeps. It is only compared with itself, which
    // fails for a NaN and for nothing else. Once ok is false it stays false for the remaining
    // operations.
    ok = ok && real_identical(&again, &back) && real_compare(LE_EXPR, &r, &r);
    // The integer is discarded: for a value such as -374.9 only the passage through the binary
    // conversion matters.
    real_to_integer(&back);
  }
  return ok;
}

}  // namespace

int main() {
  // The decimal modes share one table with the binary ones, indexed from MIN_MODE_FLOAT; in a
  // table laid out as in host.cc they are entries 3 to 5. They are cleared before anything else
  // runs, so no later lookup by mode can find a decimal format.
  for (int m = MIN_MODE_DECIMAL_FLOAT; m <= MAX_MODE_DECIMAL_FLOAT; m++)
    real_format_for_mode[m - MIN_MODE_FLOAT] = nullptr;
  int failures = 0, formats = 0;
  for (int i = 0; i < real_format_catalogue_size; i++) {
    const real_format *fmt = real_format_catalogue[i];
    // The catalogue is not limited to radix 2. A decimal format would lead exercise into the
    // stubs, so it is passed over before it is counted, and formats ends up as the number of
    // formats really tried.
    if (fmt->b != 2)
      continue;
    formats++;
    if (!exercise(fmt)) {
      std::printf("FAILED: %s\n", fmt->name);
      failures++;
    }
  }
  real_value x;
  // As a double 0.1 is 0x3fb999999999999a, the last digit rounded up from 9. The check below wants
  // the upper half in image[0], so it holds only under a host word order that puts that half
  // first.
  real_from_string3(&x, "0.1", DFmode);
  long image[2];
  real_to_target(image, &x, DFmode);
  // x is reused here, which is possible because its image has already been taken. SIGNED matters:
  // the same 64 bits read as unsigned would be 2^64 - 7 and not -7.
  real_from_integer(&x, DFmode, wi::shwi(-7, 64), SIGNED);
  if (image[0] != 0x3fb99999 || image[1] != 0x9999999a ||
      real_to_integer(&x) != -7 || !HONOR_NANS(DFmode)) {
    std::printf("FAILED: folding in DFmode\n");
    failures++;
  }
  std::printf("without a decimal module: %d binary formats, %d failed\n",
              formats, failures);
  // A mismatch is counted and turns into exit status 1. Nothing here catches an internal error, so
  // reaching a stub does not show up in this count.
  return failures == 0 ? 0 : 1;
}
