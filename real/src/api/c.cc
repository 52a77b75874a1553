// The C interface (real/real_c.h) over the context API.
#include <cstring>
#include <new>

#include "real/api.h"
#include "real/bulk.h"
#include "real/math.h"
#include "real/real_c.h"

// Offers the context API to C callers: arguments become C++ values, formats and enumerators, the
// work is done by the API or the module, and the result is turned back. Values cross as copied
// bytes and formats as cast pointers, neither of them checked. Direction, tininess, encoding and
// accumulated flags live in the context, so a caller creates one, sets it up, runs operations with
// it and then reads the flags. Functions that take no context raise no flags.
static_assert(sizeof(real_c_value) == sizeof(real_value),
              "real_c_value holds the record");

// The C constants are the context API's values, so flags and directions
// pass between the two interfaces unconverted.
static_assert(REAL_C_INVALID == real::status_invalid &&
                  REAL_C_DIVISION_BY_ZERO == real::status_division_by_zero &&
                  REAL_C_OVERFLOW == real::status_overflow &&
                  REAL_C_UNDERFLOW == real::status_underflow &&
                  REAL_C_INEXACT == real::status_inexact,
              "REAL_C_ flags are the real::status bits");
// real_c_set_rounding and real_c_get_rounding cast between the integer and the enumerator, which
// is right only while these numbers agree.
static_assert(
    REAL_C_TIES_TO_EVEN == static_cast<int>(real::rounding::ties_to_even) &&
        REAL_C_TIES_TO_AWAY == static_cast<int>(real::rounding::ties_to_away) &&
        REAL_C_TOWARD_ZERO == static_cast<int>(real::rounding::toward_zero) &&
        REAL_C_UPWARD == static_cast<int>(real::rounding::upward) &&
        REAL_C_DOWNWARD == static_cast<int>(real::rounding::downward),
    "real_c_rounding follows real::rounding");
static_assert(REAL_C_TININESS_AFTER_ROUNDING ==
                      static_cast<int>(real::tininess::after_rounding) &&
                  REAL_C_TININESS_BEFORE_ROUNDING ==
                      static_cast<int>(real::tininess::before_rounding),
              "real_c_tininess follows real::tininess");

// The context is held by value, so one new and one delete cover both objects.
struct real_c_context {
  real::context ctx;
};

namespace {

// The bytes are copied rather than the pointer cast, which keeps within the aliasing rules; the
// size check above makes the copy cover the whole record. Nothing is validated, so V must already
// hold a well-formed record.
real::value value_of(real_c_value v) {
  real_value r;
  std::memcpy(&r, &v, sizeof r);
  return real::value(r);
}

// The inverse of value_of: the whole record is copied, with no rounding to any format.
real_c_value c_value_of(const real::value &v) {
  real_c_value c;
  std::memcpy(&c, &v.record(), sizeof c);
  return c;
}

// A handle is the address of a real_format under another type, and real_c_format_by_name makes the
// opposite cast. Null stays null here.
const real_format *format_of(const real_c_format *fmt) {
  return reinterpret_cast<const real_format *>(fmt);
}

// Both image functions that take a context use this, so that packing and unpacking agree on the
// word order.
bool msw_first(const real::context &ctx) {
  return ctx.word_order() == real::word_order::most_significant_first;
}

}  // namespace

extern "C" {

// Running out of memory gives null, where a plain new would throw an exception into C code. The
// new context starts from the global image layout and mode formats of this moment.
real_c_context *real_c_context_new(void) {
  return new (std::nothrow) real_c_context();
}

// Deleting null does nothing; any other pointer must come from real_c_context_new.
void real_c_context_free(real_c_context *ctx) { delete ctx; }

int real_c_set_rounding(real_c_context *ctx, int rounding) {
  // The cast below would accept any integer. This test also keeps out the modes beyond the five:
  // to_odd is 5, above downward at 4, so it gives -1 and the direction stays as it was.
  if (rounding < REAL_C_TIES_TO_EVEN || rounding > REAL_C_DOWNWARD)
    return -1;
  ctx->ctx.set_rounding(static_cast<real::rounding>(rounding));
  return 0;
}

int real_c_get_rounding(const real_c_context *ctx) {
  return static_cast<int>(ctx->ctx.rounding());
}

int real_c_set_tininess(real_c_context *ctx, int tininess) {
  if (tininess != REAL_C_TININESS_AFTER_ROUNDING &&
      tininess != REAL_C_TININESS_BEFORE_ROUNDING)
    return -1;
  ctx->ctx.set_tininess(static_cast<real::tininess>(tininess));
  return 0;
}

int real_c_set_decimal_encoding(real_c_context *ctx, int encoding) {
  if (encoding != REAL_C_DECIMAL_BID && encoding != REAL_C_DECIMAL_DPD)
    return -1;
  // No assertion above ties these constants to real::decimal_encoding, so they are translated by
  // comparison here and in the getter; a cast would depend on equal numbering.
  ctx->ctx.set_decimal_encoding(encoding == REAL_C_DECIMAL_DPD
                                    ? real::decimal_encoding::dpd
                                    : real::decimal_encoding::bid);
  return 0;
}

int real_c_get_decimal_encoding(const real_c_context *ctx) {
  return ctx->ctx.decimal_encoding() == real::decimal_encoding::dpd
             ? REAL_C_DECIMAL_DPD
             : REAL_C_DECIMAL_BID;
}

// Operations OR their flags in, so this reports everything since the last clearing: a division by
// zero (2) and an inexact result (16) read as 18.
unsigned real_c_get_flags(const real_c_context *ctx) {
  return ctx->ctx.flags();
}

void real_c_clear_flags(real_c_context *ctx, unsigned mask) {
  ctx->ctx.clear(mask);
}

const real_c_format *real_c_format_by_name(const char *name) {
  return reinterpret_cast<const real_c_format *>(real::format_by_name(name));
}

const char *real_c_format_name(const real_c_format *fmt) {
  // FMT is dereferenced, so it must not be null. The string belongs to the format and is not the
  // caller's to free.
  return format_of(fmt)->name;
}

int real_c_format_image_bits(const real_c_format *fmt) {
  return real_format_image_bits(format_of(fmt));
}

int real_c_format_image_words(const real_c_format *fmt) {
  return real_format_image_words(format_of(fmt));
}

// For a binary format the operands are not rounded to FMT first; only the result is, once, in the
// context's direction.
real_c_value real_c_add(real_c_context *ctx, const real_c_format *fmt,
                        real_c_value a, real_c_value b) {
  return c_value_of(
      real::add(ctx->ctx, format_of(fmt), value_of(a), value_of(b)));
}

real_c_value real_c_subtract(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value a, real_c_value b) {
  return c_value_of(
      real::subtract(ctx->ctx, format_of(fmt), value_of(a), value_of(b)));
}

real_c_value real_c_multiply(real_c_context *ctx, const real_c_format *fmt,
                             real_c_value a, real_c_value b) {
  return c_value_of(
      real::multiply(ctx->ctx, format_of(fmt), value_of(a), value_of(b)));
}

// For a binary format, a nonzero finite value over zero gives an infinity and raises division by
// zero, while 0/0 and inf/inf give a quiet NaN and raise invalid.
real_c_value real_c_divide(real_c_context *ctx, const real_c_format *fmt,
                           real_c_value a, real_c_value b) {
  return c_value_of(
      real::divide(ctx->ctx, format_of(fmt), value_of(a), value_of(b)));
}

real_c_value real_c_convert(real_c_context *ctx, const real_c_format *fmt,
                            real_c_value x) {
  return c_value_of(real::convert(ctx->ctx, format_of(fmt), value_of(x)));
}

int real_c_from_text(real_c_context *ctx, const real_c_format *fmt,
                     const char *text, real_c_value *out) {
  real::value v;
  // The whole string must parse: "1e" and "1.5x" are both refused. OUT is written only on success.
  if (!real::from_text(ctx->ctx, format_of(fmt), text, &v))
    return -1;
  *out = c_value_of(v);
  return 0;
}

size_t real_c_to_text(const real_c_format *fmt, real_c_value x, char *buf,
                      size_t size) {
  const real::value v = value_of(x);
  return real_to_shortest_decimal(buf, size, &v.record(), format_of(fmt),
                                  real_text_scientific);
}

// An integer wider than FMT's precision is rounded: 2^53 + 1 in IEEE double becomes 2^53 under
// ties to even.
real_c_value real_c_from_int64(real_c_context *ctx, const real_c_format *fmt,
                               int64_t n) {
  return c_value_of(real::from_int64(ctx->ctx, format_of(fmt), n));
}

real_c_value real_c_from_uint64(real_c_context *ctx, const real_c_format *fmt,
                                uint64_t n) {
  return c_value_of(real::from_uint64(ctx->ctx, format_of(fmt), n));
}

// X is rounded in the context's direction first, so 2.5 gives 2 under ties to even. A NaN, an
// infinity or a value out of range returns INT64_MIN and raises invalid; as INT64_MIN is also a
// proper result, only the flag tells them apart.
int64_t real_c_to_int64(real_c_context *ctx, real_c_value x) {
  return real::to_int64(ctx->ctx, value_of(x));
}

// The failure value here is UINT64_MAX. The range is tested after rounding, so -0.4 under ties to
// even is a zero and passes, while -1 is invalid.
uint64_t real_c_to_uint64(real_c_context *ctx, real_c_value x) {
  return real::to_uint64(ctx->ctx, value_of(x));
}

// Dropping the fraction raises no inexact here, unlike in real_c_round_to_integral_exact; bringing
// the integer into FMT may still raise it in both.
real_c_value real_c_round_to_integral(real_c_context *ctx,
                                      const real_c_format *fmt,
                                      real_c_value x) {
  return c_value_of(
      real::round_to_integral(ctx->ctx, format_of(fmt), value_of(x)));
}

real_c_value real_c_round_to_integral_exact(real_c_context *ctx,
                                            const real_c_format *fmt,
                                            real_c_value x) {
  return c_value_of(
      real::round_to_integral_exact(ctx->ctx, format_of(fmt), value_of(x)));
}

void real_c_to_image(real_c_context *ctx, const real_c_format *fmt,
                     real_c_value x, uint32_t words[6]) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real::to_image(ctx->ctx, format_of(fmt), value_of(x), buf);
  // The words were laid out in the context's order, so the same order must be given here, or a
  // multiword image would come out permuted.
  real_image_to_number_in_order(format_of(fmt), buf, words,
                                msw_first(ctx->ctx));
}

real_c_value real_c_from_image_in(real_c_context *ctx, const real_c_format *fmt,
                                  const uint32_t words[6]) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_image_from_number_in_order(format_of(fmt), words, buf,
                                  msw_first(ctx->ctx));
  return c_value_of(real::from_image(ctx->ctx, format_of(fmt), buf));
}

// Without a context, no caller's word order or encoding applies, and an ill-formed real_internal
// image becomes a quiet NaN with no flag to show it.
real_c_value real_c_from_image(const real_c_format *fmt,
                               const uint32_t words[6]) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_image_from_number(format_of(fmt), words, buf);
  return c_value_of(real::from_image(format_of(fmt), buf));
}

namespace {

// Unordered is 2, so a caller testing for a result above 0 would take a NaN for greater; compare
// with 1 instead.
int c_relation(real::relation r) {
  switch (r) {
    case real::relation::less:
      return -1;
    case real::relation::equal:
      return 0;
    case real::relation::greater:
      return 1;
    case real::relation::unordered:
      break;
  }
  return 2;
}

}  // namespace

// The product is not rounded before C is added, unlike real_c_multiply followed by real_c_add,
// which rounds twice.
real_c_value real_c_fma(real_c_context *ctx, const real_c_format *fmt,
                        real_c_value a, real_c_value b, real_c_value c) {
  return c_value_of(real::fma(ctx->ctx, format_of(fmt), value_of(a),
                              value_of(b), value_of(c)));
}

real_c_value real_c_scalbn(real_c_context *ctx, const real_c_format *fmt,
                           real_c_value x, long n) {
  return c_value_of(real::scalbn(ctx->ctx, format_of(fmt), value_of(x), n));
}

// The operations of one and of two operands, each the API's of its name.
#define REAL_C_UNARY(NAME)                                                  \
  real_c_value real_c_##NAME(real_c_context *ctx, const real_c_format *fmt, \
                             real_c_value x) {                              \
    return c_value_of(real::NAME(ctx->ctx, format_of(fmt), value_of(x)));   \
  }
#define REAL_C_BINARY(NAME)                                                 \
  real_c_value real_c_##NAME(real_c_context *ctx, const real_c_format *fmt, \
                             real_c_value x, real_c_value y) {              \
    return c_value_of(                                                      \
        real::NAME(ctx->ctx, format_of(fmt), value_of(x), value_of(y)));    \
  }
// NAME serves as both the C suffix and the function in namespace real, so the two must match.
// quantize needs a decimal format: with a binary one it returns a quiet NaN and raises invalid.
REAL_C_UNARY(sqrt)
REAL_C_UNARY(logb)
REAL_C_UNARY(nextup)
REAL_C_UNARY(nextdown)
REAL_C_BINARY(remainder)
REAL_C_BINARY(fmod)
REAL_C_BINARY(nextafter)
REAL_C_BINARY(minimum)
REAL_C_BINARY(maximum)
REAL_C_BINARY(minimum_number)
REAL_C_BINARY(maximum_number)
REAL_C_BINARY(fmin)
REAL_C_BINARY(fmax)
REAL_C_BINARY(quantize)
#undef REAL_C_UNARY
#undef REAL_C_BINARY

int real_c_same_quantum(const real_c_format *fmt, real_c_value x,
                        real_c_value y) {
  // The result is 0 for every binary format.
  return real::same_quantum(format_of(fmt), value_of(x), value_of(y));
}

int real_c_math(real_c_context *ctx, const real_c_format *fmt,
                const char *function, real_c_value x, real_c_value y,
                long long n, real_c_value *out) {
  real::math_function f;
  // An unknown name returns before OUT or the context is touched.
  if (!real::math_function_by_name(function, &f))
    return -1;
  *out = c_value_of(
      real::evaluate(ctx->ctx, format_of(fmt), f, value_of(x), value_of(y), n));
  return 0;
}

// Raises invalid only for a signalling NaN, whereas real_c_compare_signalling raises it for any
// NaN; both then return 2.
int real_c_compare_quiet(real_c_context *ctx, real_c_value a, real_c_value b) {
  return c_relation(real::compare_quiet(ctx->ctx, value_of(a), value_of(b)));
}

int real_c_compare_signalling(real_c_context *ctx, real_c_value a,
                              real_c_value b) {
  return c_relation(
      real::compare_signalling(ctx->ctx, value_of(a), value_of(b)));
}

int real_c_is_nan(real_c_value x) { return value_of(x).is_nan(); }
int real_c_is_inf(real_c_value x) { return value_of(x).is_inf(); }
int real_c_is_zero(real_c_value x) { return value_of(x).is_zero(); }
int real_c_is_negative(real_c_value x) { return value_of(x).is_negative(); }

}  // extern "C"

// From here on the definitions stand outside the extern "C" block and take their linkage from an
// earlier declaration.
size_t real_c_image_element_bytes(const real_c_format *fmt) {
  return real::image_element_bytes(format_of(fmt));
}

namespace {

// FIRST may be null when the caller wants only the flags; otherwise it must have room for five
// entries.
unsigned bulk_flags(const real::bulk_report &report, size_t first[5]) {
  if (first != nullptr)
    for (int i = 0; i < 5; i++)
      first[i] = report.first[i];
  return report.flags;
}

}  // namespace

unsigned real_c_convert_images(real_c_context *ctx, const real_c_format *src,
                               const void *in, const real_c_format *dst,
                               void *out, size_t n, size_t first[5]) {
  real::bulk_report report;
  real::convert_images(ctx->ctx, format_of(src), in, format_of(dst), out, n,
                       &report);
  // These are the flags of the report, not those the context has accumulated from earlier calls.
  return bulk_flags(report, first);
}

unsigned real_c_convert_images_parallel(real_c_context *ctx,
                                        const real_c_format *src,
                                        const void *in,
                                        const real_c_format *dst, void *out,
                                        size_t n, unsigned threads,
                                        size_t first[5]) {
  real::bulk_report report;
  real::convert_images_parallel(ctx->ctx, format_of(src), in, format_of(dst),
                                out, n, threads, &report);
  return bulk_flags(report, first);
}
