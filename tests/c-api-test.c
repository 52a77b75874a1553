/* The C interface, compiled as C: a context per direction, formats by name,
   values by value, the flags as a mask.  Exits nonzero, naming each failed
   check, when a result or a flag is wrong. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "real/real_c.h"

/* Drives the C interface from one main function that runs top to bottom and compares results with
   known bit patterns, texts and flag masks. Two contexts live through the whole run: "down" rounds
   toward zero, and "up" rounds upward until it is switched to downward near the end. Flags
   accumulate in a context, so a check of an exact mask depends on the clear before it and on what
   was read or computed since. Each failed check adds to this counter, which decides the exit
   status. */
static int failures;

/* Does not stop the run, so one execution can report several failures. */
static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "c-api-test: %s\n", what);
    failures++;
  }
}

/* Parses in CTX, so the text is rounded in that context's direction and may raise its flags. The
   value is zeroed first, so a failed parse does not return indeterminate bytes; the text itself
   names the failure. */
static real_c_value read(real_c_context *ctx, const real_c_format *fmt,
                         const char *text) {
  real_c_value v;
  memset(&v, 0, sizeof v);
  check(real_c_from_text(ctx, fmt, text, &v) == 0, text);
  return v;
}

/* Joins the first two words, most significant first, so it suits 64-bit formats only. The array
   has six words, the size the largest image used in these tests needs. */
static uint64_t image64(real_c_context *ctx, const real_c_format *fmt,
                        real_c_value v) {
  uint32_t w[6];
  real_c_to_image(ctx, fmt, v, w);
  return (uint64_t)w[0] << 32 | w[1];
}

int main(void) {
  const real_c_format *dbl = real_c_format_by_name("ieee_double");
  const real_c_format *dec = real_c_format_by_name("decimal_double");
  real_c_context *down = real_c_context_new();
  real_c_context *up = real_c_context_new();
  char text[64];
  real_c_value one, tiny, big, r, zero;
  uint32_t words[6] = {0, 0, 0, 0, 0, 0};

  check(dbl != NULL && dec != NULL, "formats by name");
  check(real_c_format_by_name("no_such_format") == NULL, "unknown name");
  check(strcmp(real_c_format_name(dbl), "ieee_double") == 0, "name");
  check(real_c_format_image_bits(dbl) == 64, "image bits");
  check(real_c_set_rounding(down, REAL_C_TOWARD_ZERO) == 0, "set rounding");
  /* A refused value must leave the earlier direction in place, which the next check confirms. */
  check(real_c_set_rounding(down, 9) == -1, "bad rounding refused");
  check(real_c_get_rounding(down) == REAL_C_TOWARD_ZERO, "rounding kept");
  check(real_c_set_rounding(up, REAL_C_UPWARD) == 0, "set upward");

  /* 1 - 1e-60 toward zero is the largest double below 1. */
  one = read(down, dbl, "1");
  tiny = read(down, dbl, "1e-60");
  /* Reading 1e-60 is itself inexact, so the flags are cleared to let the check see the subtraction
     alone. */
  real_c_clear_flags(down, ~0u);
  r = real_c_subtract(down, dbl, one, tiny);
  /* The exact difference lies between 1 - 2^-53 and 1; cutting it off leaves 1 - 2^-53, whose
     fraction bits are all ones. */
  check(image64(down, dbl, r) == 0x3fefffffffffffffull, "1 - 1e-60 down");
  check(real_c_get_flags(down) == REAL_C_INEXACT, "inexact only");

  /* Overflow: the largest finite toward zero, infinity upward. */
  big = read(down, dbl, "0x1.fffffffffffffp+1023");
  real_c_clear_flags(down, ~0u);
  r = real_c_add(down, dbl, big, big);
  check(image64(down, dbl, r) == 0x7fefffffffffffffull, "overflow down");
  check(real_c_get_flags(down) == (REAL_C_OVERFLOW | REAL_C_INEXACT),
        "overflow flags");
  /* Nothing has raised a flag in this context yet, so the mask checked below also shows that the
     two contexts keep separate flags. */
  r = real_c_add(up, dbl, big, big);
  check(real_c_is_inf(r) && !real_c_is_negative(r), "overflow up");
  check(real_c_get_flags(up) == (REAL_C_OVERFLOW | REAL_C_INEXACT),
        "flags of the other context");

  /* Division by zero, invalid, text that is no number. */
  zero = read(up, dbl, "0");
  real_c_clear_flags(up, ~0u);
  /* The operand "one" was read in the other context; only the context passed here supplies the
     direction and takes the flags. The infinite quotient is exact, so inexact must stay clear. */
  r = real_c_divide(up, dbl, one, zero);
  check(real_c_is_inf(r), "1 / 0");
  check(real_c_get_flags(up) == REAL_C_DIVISION_BY_ZERO, "division flag");
  real_c_clear_flags(up, ~0u);
  r = real_c_divide(up, dbl, zero, zero);
  check(real_c_is_nan(r) && real_c_get_flags(up) == REAL_C_INVALID, "0 / 0");
  check(real_c_from_text(up, dbl, "1.5x", &r) == -1, "bad text refused");
  real_c_clear_flags(up, ~0u);
  /* INT64_MIN is the answer here even though the value is too large and positive, so only the
     invalid flag tells it from a true INT64_MIN. */
  check(real_c_to_int64(up, big) == INT64_MIN, "out-of-range integer");
  check(real_c_get_flags(up) == REAL_C_INVALID, "integer invalid");

  /* Comparisons: an ordered one with a NaN is invalid, a quiet one not. */
  real_c_clear_flags(up, ~0u);
  r = read(up, dbl, "nan");
  /* The comparisons return -1, 0 or 1 by order, and 2 when a NaN leaves the operands unordered. */
  check(real_c_compare_quiet(up, r, one) == 2, "quiet unordered");
  check(real_c_get_flags(up) == 0, "quiet comparison raises nothing");
  check(real_c_compare_signalling(up, r, one) == 2, "signalling unordered");
  check(real_c_get_flags(up) == REAL_C_INVALID, "ordered comparison invalid");
  check(real_c_compare_quiet(up, one, big) == -1, "1 < max");
  check(
      real_c_compare_quiet(up, zero, real_c_subtract(up, dbl, zero, one)) == 1,
      "0 > -1");

  /* Integers and integral rounding. */
  real_c_clear_flags(up, ~0u);
  r = read(up, dbl, "2.25");
  check(real_c_to_int64(up, r) == 3, "2.25 up to 3");
  check(real_c_get_flags(up) == REAL_C_INEXACT, "integer inexact");
  real_c_clear_flags(up, ~0u);
  r = real_c_round_to_integral(up, dbl, r);
  check(image64(up, dbl, r) == 0x4008000000000000ull, "integral 3");
  check(real_c_get_flags(up) == 0, "roundToIntegral is never inexact");
  r = real_c_from_uint64(down, dbl, UINT64_MAX);
  /* UINT64_MAX is 2^64 - 1 and needs 64 bits; cut to 53 it becomes 2^64 - 2^11, where rounding to
     nearest would give 2^64. */
  check(image64(down, dbl, r) == 0x43efffffffffffffull, "uint64 down");

  /* Decimal: 1 / 3 toward zero in decimal64, printed and as an image. */
  r = real_c_divide(down, dec, read(down, dec, "1"), read(down, dec, "3"));
  real_c_to_text(dec, r, text, sizeof text);
  /* Decimal64 holds 16 digits, so the quotient is sixteen threes with the rest cut off. */
  check(strcmp(text, "3.333333333333333e-1") == 0, text);
  real_c_to_image(down, dbl, one, words);
  check(words[0] == 0x3ff00000u && words[1] == 0, "image words");
  r = real_c_from_image(dbl, words);
  check(image64(down, dbl, r) == 0x3ff0000000000000ull, "image read back");

  /* Decimal images in the context's encoding: 1.5 in decimal64. */
  check(real_c_get_decimal_encoding(up) == REAL_C_DECIMAL_BID, "BID default");
  check(real_c_set_decimal_encoding(up, 2) == -1, "encoding out of range");
  r = read(up, dec, "1.5");
  /* 1.5 is coefficient 15 with exponent -1. BID stores the coefficient in binary, so the image
     ends in 0xf; DPD, checked below, stores the digits 1 and 5, so it ends in 0x15. */
  check(image64(up, dec, r) == 0x31a000000000000full, "1.5 in BID");
  check(real_c_set_decimal_encoding(up, REAL_C_DECIMAL_DPD) == 0, "DPD");
  check(real_c_get_decimal_encoding(up) == REAL_C_DECIMAL_DPD, "DPD set");
  check(image64(up, dec, r) == 0x2234000000000015ull, "1.5 in DPD");
  words[0] = 0x22340000u;
  words[1] = 0x15u;
  /* The same words would mean another number in BID, so this reads them through the context, which
     is set to DPD at this point. */
  r = real_c_from_image_in(up, dec, words);
  real_c_to_text(dec, r, text, sizeof text);
  check(strcmp(text, "1.5e+0") == 0, text);
  check(real_c_set_decimal_encoding(up, REAL_C_DECIMAL_BID) == 0, "BID");

  /* The other operations: each reaches the API with its operands in order
     and the context's direction. */
  real_c_clear_flags(up, ~0u);
  r = real_c_sqrt(up, dbl, read(up, dbl, "2"));
  check(image64(up, dbl, r) == 0x3ff6a09e667f3bcdull, "sqrt(2) up");
  r = real_c_sqrt(down, dbl, read(down, dbl, "2"));
  check(image64(down, dbl, r) == 0x3ff6a09e667f3bccull, "sqrt(2) down");
  check(real_c_get_flags(up) == REAL_C_INEXACT, "sqrt inexact");
  real_c_clear_flags(up, ~0u);
  r = real_c_sqrt(up, dbl, read(up, dbl, "-1"));
  check(real_c_is_nan(r) && real_c_get_flags(up) == REAL_C_INVALID, "sqrt(-1)");
  real_c_clear_flags(up, ~0u);
  r = real_c_fma(up, dbl, read(up, dbl, "2"), read(up, dbl, "3"),
                 read(up, dbl, "1e-30"));
  check(image64(up, dbl, r) == 0x4018000000000001ull, "2 * 3 + 1e-30 up");
  check(real_c_get_flags(up) == REAL_C_INEXACT, "fma inexact");
  real_c_clear_flags(up, ~0u);
  /* Zero times infinity is invalid even though the addend is a quiet NaN; the result alone would
     not show it, since the addend makes it a NaN anyway. */
  r = real_c_fma(up, dbl, read(up, dbl, "0"), read(up, dbl, "inf"),
                 read(up, dbl, "nan"));
  check(real_c_is_nan(r) && real_c_get_flags(up) == REAL_C_INVALID,
        "fma(0, inf, nan) invalid");
  real_c_clear_flags(up, ~0u);
  /* 5 / 3 is nearest to 2, so remainder gives 5 - 6 = -1; fmod below truncates the quotient to 1
     and gives 5 - 3 = 2. */
  r = real_c_remainder(up, dbl, read(up, dbl, "5"), read(up, dbl, "3"));
  check(image64(up, dbl, r) == 0xbff0000000000000ull, "remainder(5, 3)");
  r = real_c_fmod(up, dbl, read(up, dbl, "5"), read(up, dbl, "3"));
  check(image64(up, dbl, r) == 0x4000000000000000ull, "fmod(5, 3)");
  /* 2^5000 overflows, and toward zero that gives the largest finite value. It runs in "down", so
     its flags do not disturb the check of "up" below. */
  r = real_c_scalbn(down, dbl, one, 5000);
  check(image64(down, dbl, r) == 0x7fefffffffffffffull, "scalbn down");
  /* The result is -1074, the true exponent of the smallest subnormal, not the -1022 of the
     smallest normal. */
  r = real_c_logb(up, dbl, read(up, dbl, "0x1p-1074"));
  check(image64(up, dbl, r) == 0xc090c80000000000ull, "logb");
  r = real_c_nextup(up, dbl, one);
  check(image64(up, dbl, r) == 0x3ff0000000000001ull, "nextup");
  r = real_c_nextdown(up, dbl, one);
  check(image64(up, dbl, r) == 0x3fefffffffffffffull, "nextdown");
  check(real_c_get_flags(up) == 0, "exact operations raise nothing");
  /* One step below the smallest normal is the largest subnormal, and here the step raises
     underflow and inexact. */
  r = real_c_nextafter(up, dbl, read(up, dbl, "0x1p-1022"), zero);
  check(image64(up, dbl, r) == 0x000fffffffffffffull &&
            real_c_get_flags(up) == (REAL_C_UNDERFLOW | REAL_C_INEXACT),
        "nextafter into the subnormals");
  real_c_clear_flags(up, ~0u);
  /* The two zeros compare equal, yet minimum must order -0 below +0; only the sign bit shows it. */
  r = real_c_minimum(up, dbl, read(up, dbl, "-0"), zero);
  check(image64(up, dbl, r) == 0x8000000000000000ull, "minimum(-0, 0)");
  r = real_c_maximum(up, dbl, one, read(up, dbl, "nan"));
  check(real_c_is_nan(r), "maximum with a NaN");
  /* Here a quiet NaN gives way to the number, while maximum above passes it on. */
  r = real_c_minimum_number(up, dbl, read(up, dbl, "nan"), one);
  check(image64(up, dbl, r) == 0x3ff0000000000000ull, "minimum_number");
  r = real_c_maximum_number(up, dbl, one, read(up, dbl, "2"));
  check(image64(up, dbl, r) == 0x4000000000000000ull, "maximum_number");
  r = real_c_fmax(up, dbl, read(up, dbl, "nan"), one);
  check(image64(up, dbl, r) == 0x3ff0000000000000ull, "fmax");
  check(real_c_get_flags(up) == 0, "quiet NaNs raise nothing");
  r = real_c_fmin(up, dbl, read(up, dbl, "snan"), one);
  check(real_c_is_nan(r) && real_c_get_flags(up) == REAL_C_INVALID,
        "fmin with a signalling NaN");
  /* The second operand supplies only the exponent, -1. 1.21 falls between 1.2 and 1.3, and the
     upward direction picks 1.3. */
  r = real_c_quantize(up, dec, read(up, dec, "1.21"), read(up, dec, "0.1"));
  real_c_to_text(dec, r, text, sizeof text);
  check(strcmp(text, "1.3e+0") == 0, text);
  check(real_c_same_quantum(dec, r, read(up, dec, "9.9")) == 1, "same quantum");
  /* 9.90 equals 9.9 in value but has exponent -2, and the quantum depends on the exponent. */
  check(real_c_same_quantum(dec, r, read(up, dec, "9.90")) == 0,
        "other quantum");

  /* The math functions by name: exp(1) brackets e in the two directions,
     atan2 takes C's order, pown its integer, an unknown name gives -1. */
  real_c_clear_flags(up, ~0u);
  check(real_c_math(up, dbl, "exp", one, zero, 0, &r) == 0 &&
            image64(up, dbl, r) == 0x4005bf0a8b14576aull,
        "exp(1) up");
  check(real_c_math(down, dbl, "exp", one, zero, 0, &r) == 0 &&
            image64(down, dbl, r) == 0x4005bf0a8b145769ull,
        "exp(1) down");
  check(real_c_get_flags(up) == REAL_C_INEXACT, "exp inexact");
  real_c_clear_flags(up, ~0u);
  /* The point x = -1, y = 1 lies at 3/4 of pi, so the result is 0.75; swapped operands would give
     -0.25. */
  check(real_c_math(up, dbl, "atan2pi", one, read(up, dbl, "-1"), 0, &r) == 0 &&
            image64(up, dbl, r) == 0x3fe8000000000000ull,
        "atan2pi(1, -1)");
  /* Only the integer argument carries the power: (-2)^3 = -8. The zero fills the unused second
     operand. */
  check(real_c_math(up, dbl, "pown", read(up, dbl, "-2"), zero, 3, &r) == 0 &&
            image64(up, dbl, r) == 0xc020000000000000ull,
        "pown(-2, 3)");
  check(real_c_get_flags(up) == 0, "exact math results raise nothing");
  check(real_c_math(up, dbl, "log", zero, zero, 0, &r) == 0 &&
            real_c_is_inf(r) && real_c_get_flags(up) == REAL_C_DIVISION_BY_ZERO,
        "log(0)");
  check(real_c_math(up, dbl, "exp3", one, one, 0, &r) == -1,
        "unknown function");

  /* Bulk conversion: binary32 into bfloat16, the flags and where each was
     first raised. */
  {
    const real_c_format *f32 = real_c_format_by_name("ieee_single");
    const real_c_format *bf16 = real_c_format_by_name("bfloat16");
    const float in[4] = {1.0f, 0.1f, 3.4e38f, -2.5f};
    uint16_t out[4];
    size_t first[5];
    real_c_context *ctx = real_c_context_new();
    const unsigned flags =
        real_c_convert_images(ctx, f32, in, bf16, out, 4, first);
    check(real_c_image_element_bytes(bf16) == 2, "bfloat16 elements");
    /* 0.1f is 0x3dcccccd; its low half 0xcccd is above the midpoint 0x8000, so 0x3dcc goes up to
       0x3dcd. 3.4e38f lies beyond the largest finite bfloat16, about 3.39e38, and becomes
       infinity. */
    check(out[0] == 0x3f80 && out[1] == 0x3dcd && out[2] == 0x7f80 &&
              out[3] == 0xc020,
          "bulk images");
    check(flags == (REAL_C_INEXACT | REAL_C_OVERFLOW) &&
              real_c_get_flags(ctx) == flags,
          "bulk flags");
    /* Element 2 raises both overflow and inexact, but inexact came first at element 1. A flag that
       was not raised reports SIZE_MAX. */
    check(first[4] == 1 && first[2] == 2 && first[0] == SIZE_MAX,
          "bulk first indices");
    real_c_context_free(ctx);
  }

  /* Downward: 1 - 1e-60 is the double below 1, -1 + 1e-60 gives -1. */
  check(real_c_set_rounding(up, REAL_C_DOWNWARD) == 0 &&
            real_c_get_rounding(up) == REAL_C_DOWNWARD,
        "set downward");
  r = real_c_subtract(up, dbl, one, tiny);
  check(image64(up, dbl, r) == 0x3fefffffffffffffull, "1 - 1e-60 downward");
  /* This sum tells downward from toward zero, which would give the double just above -1; the
     subtraction before it gives the same result in both. */
  r = real_c_add(up, dbl, read(up, dbl, "-1"), tiny);
  check(image64(up, dbl, r) == 0xbff0000000000000ull, "-1 + 1e-60 downward");

  /* Image widths: the 80-bit extended value in its 128-bit layout. */
  {
    const real_c_format *x128 =
        real_c_format_by_name("ieee_extended_intel_128");
    /* Filled with nines so that a word the call leaves unwritten would show up in the check. */
    uint32_t w[6] = {9, 9, 9, 9, 9, 9};
    check(real_c_format_image_bits(x128) == 80 &&
              real_c_format_image_words(x128) == 4 &&
              real_c_format_image_words(dbl) == 2,
          "image words");
    real_c_to_image(up, x128, one, w);
    /* The top word is padding, the next holds the sign and exponent, and 0x80000000 is the integer
       bit, which this format stores explicitly. */
    check(w[0] == 0 && w[1] == 0x3fff && w[2] == 0x80000000u && w[3] == 0,
          "extended 1 in four words");
  }

  /* Six words that are no record of the library: a quiet NaN, invalid in
     the context, and later operations do not abort. */
  {
    const real_c_format *internal = real_c_format_by_name("real_internal");
    const uint32_t bad[6] = {0x6e5e6b1du, 0x1f6db08bu, 0x347a292au,
                             0x624dd7f8u, 0x19adb257u, 0x915e9cf3u};
    real_c_clear_flags(up, ~0u);
    r = real_c_from_image_in(up, internal, bad);
    check(real_c_is_nan(r) && real_c_get_flags(up) == REAL_C_INVALID,
          "ill-formed internal image in a context");
    /* This call takes no context, so the NaN is the only sign of a bad image. */
    r = real_c_from_image(internal, bad);
    check(real_c_is_nan(r), "ill-formed internal image");
    r = real_c_scalbn(up, internal, r, 1);
    check(real_c_is_nan(r), "its scalbn is a NaN");
    real_c_to_image(up, internal, real_c_from_image(internal, bad), words);
    r = real_c_from_image(internal, words);
    check(real_c_is_nan(r), "the NaN reads back");
  }

  real_c_context_free(down);
  real_c_context_free(up);
  /* Freeing a null context must be accepted. */
  real_c_context_free(NULL);
  if (failures == 0)
    printf("c-api-test: all checks passed\n");
  /* Gives 0 or 1 rather than the count, since an exit status keeps only its low bits on many
     systems and 256 failures would read as success. */
  return failures != 0;
}
