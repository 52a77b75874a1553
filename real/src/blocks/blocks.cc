// Block-scaled formats (real/blocks.h): the descriptors, one block encoded,
// decoded and multiplied through the context API on exact records, and the
// bulk functions over arrays of blocks.
#include "real/blocks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "real/src/blocks/blocks.h"

namespace real {

// The initializers are positional: name, element format, integer bits, integer exponent, scale
// format, block size, scale rule, tensor-scale flag. The two integer fields are read only when the
// element format is null, so the floating-point entries leave them 0.
const block_format mxfp8_e4m3_block = {"mxfp8_e4m3",
                                       &float8_e4m3fn_format,
                                       0,
                                       0,
                                       &float8_e8m0fnu_format,
                                       32,
                                       block_scale_rule::shared_exponent,
                                       false};
const block_format mxfp8_e5m2_block = {"mxfp8_e5m2",
                                       &float8_e5m2_format,
                                       0,
                                       0,
                                       &float8_e8m0fnu_format,
                                       32,
                                       block_scale_rule::shared_exponent,
                                       false};
const block_format mxfp6_e3m2_block = {"mxfp6_e3m2",
                                       &float6_e3m2fn_format,
                                       0,
                                       0,
                                       &float8_e8m0fnu_format,
                                       32,
                                       block_scale_rule::shared_exponent,
                                       false};
const block_format mxfp6_e2m3_block = {"mxfp6_e2m3",
                                       &float6_e2m3fn_format,
                                       0,
                                       0,
                                       &float8_e8m0fnu_format,
                                       32,
                                       block_scale_rule::shared_exponent,
                                       false};
const block_format mxfp4_block = {"mxfp4",
                                  &float4_e2m1fn_format,
                                  0,
                                  0,
                                  &float8_e8m0fnu_format,
                                  32,
                                  block_scale_rule::shared_exponent,
                                  false};
// A null element format selects the integer path: 8-bit two's complement numbers in units of 2^-6.
// Image 64 is therefore 1.0, and the range runs from -128/64 = -2.0 to 127/64 = 1.984375.
const block_format mxint8_block = {"mxint8",
                                   nullptr,
                                   8,
                                   -6,
                                   &float8_e8m0fnu_format,
                                   32,
                                   block_scale_rule::shared_exponent,
                                   false};
// The scale here is a rounded quotient with a significand of its own, not a bare power of two, and
// it is further multiplied by a per-tensor scale passed around as the image of an IEEE single.
const block_format nvfp4_block = {"nvfp4",
                                  &float4_e2m1fn_format,
                                  0,
                                  0,
                                  &float8_e4m3fn_format,
                                  16,
                                  block_scale_rule::scaled_maximum,
                                  true};

const block_format *const block_format_catalogue[] = {
    &mxfp8_e4m3_block, &mxfp8_e5m2_block, &mxfp6_e3m2_block, &mxfp6_e2m3_block,
    &mxfp4_block,      &mxint8_block,     &nvfp4_block};
// Computed from the array, so a new catalogue entry is counted without a second edit.
const int block_format_catalogue_size =
    sizeof block_format_catalogue / sizeof block_format_catalogue[0];

// The match is exact and case-sensitive. A null or unknown name gives null; otherwise the pointer
// refers to a static descriptor that the caller must not free.
const block_format *block_format_by_name(const char *name) {
  if (name == nullptr)
    return nullptr;
  for (const block_format *f : block_format_catalogue)
    if (std::strcmp(f->name, name) == 0)
      return f;
  return nullptr;
}

// Works on a copy, leaving the catalogue entry untouched. K is not checked here;
// block_format_is_valid does that. The element tables do not depend on K, so the copy shares them
// with the original.
block_format with_block_size(const block_format &fmt, int k) {
  block_format f = fmt;
  f.k = k;
  return f;
}

namespace {

// Intermediate arithmetic runs in a context of its own, so the flags it raises and the rounding it
// uses stay apart from those of the caller's context.
context scratch_context() {
  context c;
  c.set_word_order(word_order::least_significant_first);
  return c;
}

real_value ldexp_record(const real_value &r, int e) {
  real_value out;
  real_ldexp(&out, &r, e);
  return out;
}

value power_of_two(int e) {
  context c = scratch_context();
  real_value one = from_int64(c, &real_internal_format, 1).record();
  return value(ldexp_record(one, e));
}

// floor(log2 |R|) of a normal binary record (0.1xxx * 2^e).
int floor_log2(const real_value &r) { return exponent_of(&r) - 1; }

// Only the first word is returned, which is enough for the formats used here: element and scale
// images of at most 8 bits, and the 32-bit IEEE single of a tensor scale.
long image_word(const real_format *fmt, const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &r, fmt);
  return buf[0];
}

real_value decode_small(const real_format *fmt, uint32_t image) {
  long buf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(image)};
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

// A quiet NaN of FMT.
real_value nan_of(const real_format *fmt) {
  context c = scratch_context();
  value v;
  from_text(c, fmt, "nan", &v);
  return v.record();
}

// The 8-bit limit lets an image fit a uint8_t and index the 256-entry tables of element_info.
bool valid_small_format(const real_format *f) {
  return f != nullptr && f->b == 2 && real_format_image_bits(f) <= 8;
}

// Tabulates each image once, so that decoding becomes a lookup and dot_blocks can work on the
// integers M instead of on records.
element_info build_element_info(const block_format &fmt) {
  element_info info;
  context c = scratch_context();
  if (fmt.element == nullptr) {
    info.bits = fmt.integer_bits;
    info.q = fmt.integer_exponent;
    // The largest two's complement number: 8 bits give 2^7 - 1 = 127.
    const int64_t top = (int64_t{1} << (info.bits - 1)) - 1;
    info.largest_image = static_cast<uint8_t>(top);
    info.largest = ldexp_record(
        from_int64(c, &real_internal_format, top).record(), info.q);
    info.emax = floor_log2(info.largest);
    for (int i = 0; i < (1 << info.bits); i++) {
      // Images with the top bit set stand for negative numbers: with 8 bits, image 192 becomes 192
      // - 256 = -64, which is -1.0 when Q is -6.
      const int64_t n = i >= (1 << (info.bits - 1)) ? i - (1 << info.bits) : i;
      info.m[i] = n;
      info.kind[i] = element_finite;
      info.value[i] = ldexp_record(
          from_int64(c, &real_internal_format, n).record(), info.q);
    }
    // has_nan and has_inf keep their false defaults, which is what makes encode_values turn a
    // block with a NaN or an infinity into a NaN block for integer elements.
    return info;
  }
  const real_format *e = fmt.element;
  info.bits = real_format_image_bits(e);
  // With significands read as 0.1xxx, the smallest normal is 2^(emin-1) and its last digit is
  // worth 2^(emin-p). Each finite value is a whole multiple of that unit. For a two-digit format
  // whose smallest normal is 1.0 the unit is 0.5, so 6.0 has M = 12.
  info.q = e->emin - e->p;
  real_max_finite(&info.largest, 0, e);
  info.largest_image = static_cast<uint8_t>(image_word(e, info.largest));
  info.emax = floor_log2(info.largest);
  info.has_nan = e->has_nans;
  info.has_inf = e->has_inf;
  if (e->has_nans) {
    info.nan_image = static_cast<uint8_t>(image_word(e, nan_of(e)));
  }
  for (int i = 0; i < (1 << info.bits); i++) {
    const real_value r = decode_small(e, static_cast<uint32_t>(i));
    info.value[i] = r;
    if (r.cl == rvc_nan) {
      info.kind[i] = r.signalling ? element_snan : element_nan;
    } else if (r.cl == rvc_inf) {
      info.kind[i] = element_inf;
    } else {
      info.kind[i] = element_finite;
      // Dividing by the unit leaves a whole number, so the conversion to an integer loses nothing.
      // Both zeros get M = 0; the sign of a zero survives only in the value table.
      const real_value t = ldexp_record(r, -info.q);
      info.m[i] = r.cl == rvc_zero ? 0 : real_to_integer(&t);
    }
  }
  return info;
}

}  // namespace

// Callers keep the returned reference without holding the lock. That works because entries are
// never erased and each table sits behind a unique_ptr, so its address stays put while the map
// grows.
const element_info &element_info_for(const block_format &fmt) {
  using key = std::tuple<const real_format *, int, int>;
  static std::mutex lock;
  static std::map<key, std::unique_ptr<element_info>> infos;
  // Floating-point elements are identified by the format's address alone; the integer fields are
  // zeroed so that stray values in them cannot create duplicate tables. Block size, scale format
  // and rule are left out because the tables do not depend on them.
  const key k{fmt.element, fmt.element ? 0 : fmt.integer_bits,
              fmt.element ? 0 : fmt.integer_exponent};
  std::lock_guard<std::mutex> guard(lock);
  // A first lookup inserts a null slot, which is filled while the lock is still held, so
  // concurrent callers cannot build the same table twice.
  std::unique_ptr<element_info> &slot = infos[k];
  if (!slot)
    slot = std::make_unique<element_info>(build_element_info(fmt));
  return *slot;
}

// The other functions index tables and shift by these fields without checking them again, so a
// hand-made descriptor should pass here first.
bool block_format_is_valid(const block_format &fmt) {
  if (fmt.k < 1 || fmt.k > max_block_size || !valid_small_format(fmt.scale))
    return false;
  if (fmt.element == nullptr) {
    if (fmt.integer_bits < 2 || fmt.integer_bits > 8 ||
        fmt.integer_exponent < -64 || fmt.integer_exponent > 64)
      return false;
  } else {
    const real_format *e = fmt.element;
    if (!valid_small_format(e) || !e->has_sign || !e->has_zero ||
        e->nan_encoding == real_nan_encoding::negative_zero)
      return false;
    real_value max;
    real_max_finite(&max, 0, e);
    // Bounds the largest M below 2^32. A product of two then stays below 2^64, and the 128-bit sum
    // in dot_blocks has room for about 2^63 of them. E5M2 just passes: its maximum 57344 has
    // exponent 15 and its unit is 2^-16, a distance of 31.
    if (floor_log2(max) - (e->emin - e->p) > 31)
      return false;
  }
  // A shared exponent is stored as a pure power of two, hence a one-digit scale format, and the
  // encoder applies no tensor scale under this rule.
  if (fmt.rule == block_scale_rule::shared_exponent)
    return fmt.scale->p == 1 && !fmt.tensor_scale;
  // A zero is required because an all-zero block stores a zero scale under the scaled-maximum
  // rule.
  return fmt.scale->has_sign && fmt.scale->has_zero;
}

int block_element_emax(const block_format &fmt) {
  return element_info_for(fmt).emax;
}

int block_element_bits(const block_format &fmt) {
  return fmt.element ? real_format_image_bits(fmt.element) : fmt.integer_bits;
}

// ---------------------------------------------------------------------------
// Scales.

scale_range scale_range_of(const real_format *scale) {
  scale_range s;
  real_value least, most;
  // A format without subnormals has its normal minimum as its least positive value.
  if (!real_min_subnormal(&least, scale))
    real_min_normal(&least, scale);
  real_max_finite(&most, 0, scale);
  s.least = floor_log2(least);
  s.most = floor_log2(most);
  s.nan_image = static_cast<uint8_t>(image_word(scale, nan_of(scale)));
  return s;
}

// E has to lie within scale_range_of(scale); encode_values clamps the exponent before calling.
uint8_t power_scale_image(const real_format *scale, int e) {
  return static_cast<uint8_t>(image_word(scale, power_of_two(e).record()));
}

namespace {

// The scale of a block as a value (a NaN for the NaN image), times the
// tensor scale where FMT has one.
value scale_value(const block_format &fmt, uint8_t scale,
                  uint32_t tensor_scale) {
  const real_value s = decode_small(fmt.scale, scale);
  // A NaN scale marks the whole block as NaN, so it is returned at once, whatever the tensor scale
  // holds.
  if (!fmt.tensor_scale || s.cl == rvc_nan)
    return value(s);
  context c = scratch_context();
  const real_value t = decode_small(&ieee_single_format, tensor_scale);
  return multiply(c, &real_internal_format, value(s), value(t));
}

bool is_finite(const real_value &r) {
  return r.cl == rvc_zero || r.cl == rvc_normal;
}

// Y, a finite value, rounded to the element format in CTX's direction,
// saturating; the element's image.  With the NVFP4 quotient in
// encode_values, the place where the elements' rounding direction applies
// (a stochastic mode would draw its bits here).
uint8_t round_element(context &ctx, const block_format &fmt,
                      const element_info &info, const value &y) {
  if (fmt.element == nullptr) {
    // In units of 2^Q the task becomes rounding to an integer: with Q = -6, 1.0 becomes 64, while
    // 2.0 becomes 128 and is clamped to 127.
    const value scaled(ldexp_record(y.record(), -info.q));
    const value n = round_to_integral_exact(ctx, &real_internal_format, scaled);
    const int64_t lo = -(int64_t{1} << (info.bits - 1));
    const int64_t hi = -lo - 1;
    // Magnitudes from 2^62 up saturate before real_to_integer wraps them.
    const bool huge =
        n.record().cl == rvc_normal && exponent_of(&n.record()) > 62;
    // A huge magnitude is replaced by the number just outside the range on its own side, so the
    // clamp below handles it and raises the flags like any other overflow.
    int64_t i = huge ? (n.is_negative() ? lo - 1 : hi + 1)
                     : real_to_integer(&n.record());
    if (i < lo || i > hi) {
      i = std::min(std::max(i, lo), hi);
      ctx.raise(status_overflow | status_inexact);
    }
    // Keeps the low bits of the two's complement form: -1 becomes 0xFF with 8 bits and 0x0F with
    // 4.
    return static_cast<uint8_t>(static_cast<uint64_t>(i) &
                                ((1u << info.bits) - 1));
  }
  // Y is finite, so an infinity or a NaN can only come from overflow. It is replaced by the
  // largest finite element with Y's sign, while the flags raised by the conversion remain in CTX.
  value r = convert(ctx, fmt.element, y);
  if (r.is_inf() || r.is_nan()) {
    real_value m = info.largest;
    m.sign = y.is_negative();
    r = value(m);
  }
  return static_cast<uint8_t>(image_word(fmt.element, r.record()));
}

// A value read as a binary record: decimal values at the record's precision.
real_value binary_record(const value &v) {
  if (!v.record().decimal)
    return v.record();
  context c = scratch_context();
  return convert(c, &real_internal_format, v).record();
}

}  // namespace

// Works in three steps: read the inputs and find those that spoil the block, choose the scale from
// the finite nonzero values, then round each element against that scale. The scale must be final
// before the first element is rounded, since the elements are quotients by its stored value. SCALE
// receives one byte and ELEMENTS N bytes, one per element.
void encode_values(context &ctx, const block_format &fmt, const value *v,
                   size_t n, uint8_t *scale, uint8_t *elements,
                   uint32_t tensor_scale, size_t base, flag_recorder &flags) {
  const element_info &info = element_info_for(fmt);
  std::vector<real_value> x(n);
  std::vector<status> special(n, 0);
  bool block_nan = false;
  for (size_t i = 0; i < n; i++) {
    x[i] = binary_record(v[i]);
    const real_value &r = x[i];
    if (is_finite(r))
      continue;
    // True when the element format can represent this particular special.
    const bool held = r.cl == rvc_nan ? info.has_nan : info.has_inf;
    if (r.cl == rvc_inf || r.signalling)
      special[i] = !held || r.cl == rvc_nan ? status_invalid : 0;
    // An infinity bound for a format that has NaNs but no infinities does not spoil the block: it
    // is marked invalid and converted on its own below. Only a special with neither its own
    // encoding nor a NaN to fall back on does.
    if (!info.has_nan && !held)
      block_nan = true;
  }
  const scale_range range = scale_range_of(fmt.scale);
  real_value tensor{};
  if (fmt.tensor_scale) {
    tensor = decode_small(&ieee_single_format, tensor_scale);
    // The tensor scale must be finite and positive. Otherwise the block becomes NaN, with invalid
    // noted at the block's first element.
    if (tensor.cl != rvc_normal || tensor.sign) {
      block_nan = true;
      flags.note(base, status_invalid);
      ctx.raise(status_invalid);
    }
  }
  if (block_nan) {
    *scale = range.nan_image;
    // The elements carry no information once the scale is NaN, since decoding checks the scale
    // first; zeros make the output deterministic.
    std::memset(elements, 0, n);
    for (size_t i = 0; i < n; i++) {
      flags.note(base + i, special[i]);
      ctx.raise(special[i]);
    }
    return;
  }
  // The divisor of the elements: 2^shared, or the rounded scale times the
  // tensor scale; null for a zero scale.
  value divisor;
  int shared = 0;
  bool zero_scale = false;
  context c = scratch_context();
  if (fmt.rule == block_scale_rule::shared_exponent) {
    int top = range.least + info.emax;  // a zero block: the least scale
    bool any = false;
    for (size_t i = 0; i < n; i++)
      if (x[i].cl == rvc_normal) {
        top = any ? std::max(top, floor_log2(x[i])) : floor_log2(x[i]);
        any = true;
      }
    // Aligns the top binade of the block with that of the element format. For MXFP4, whose maximum
    // 6.0 has emax 2, a largest value of 100 has exponent 6, so shared is 4 and 100/16 = 6.25
    // rounds to 6. A value of 127 gives 7.9375 and saturates at 6. Clamping to the scale's range
    // can make elements saturate or vanish.
    shared = std::min(std::max(top - info.emax, range.least), range.most);
    *scale = power_scale_image(fmt.scale, shared);
    divisor = power_of_two(shared);
  } else {
    value amax;  // +0
    for (size_t i = 0; i < n; i++)
      if (x[i].cl == rvc_normal) {
        const value a(real_value_abs(&x[i]));
        if (compare_quiet(c, a, amax) == relation::greater)
          amax = a;
      }
    value s;
    if (!amax.is_zero()) {
      // The scale maps the block's largest magnitude to the largest element. With elements up to 6
      // and a tensor scale of 1, a maximum of 12 gives scale 2. The quotient is rounded in the
      // scratch context, so the caller's rounding direction affects the elements but not the
      // scale.
      const value d = multiply(c, &real_internal_format, value(info.largest),
                               value(tensor));
      s = divide(c, fmt.scale, amax, d);
      // Too large a quotient is held at the largest finite scale; the elements then saturate
      // instead of the block turning into NaN.
      if (s.is_nan() || s.is_inf()) {
        real_value m;
        real_max_finite(&m, 0, fmt.scale);
        s = value(m);
      } else if (s.is_zero()) {
        // A quotient that rounds to zero is raised to the least positive scale, so a zero scale is
        // left to mean that the block has no nonzero finite value.
        real_value m;
        if (!real_min_subnormal(&m, fmt.scale))
          real_min_normal(&m, fmt.scale);
        s = value(m);
      }
    }
    *scale = static_cast<uint8_t>(image_word(fmt.scale, s.record()));
    zero_scale = s.is_zero();
    // Uses the scale as rounded, not the ideal quotient, because that is what the decoder will
    // multiply by.
    divisor = multiply(c, &real_internal_format, s, value(tensor));
  }
  for (size_t i = 0; i < n; i++) {
    // Each element starts from a copy of CTX with cleared flags: the same rounding direction, but
    // flags that can be attributed to this element alone.
    context e = ctx;
    e.clear();
    const value xi(x[i]);
    if (!is_finite(x[i])) {
      // A special the element format holds (block_nan is false here).
      elements[i] = static_cast<uint8_t>(
          image_word(fmt.element, convert(e, fmt.element, xi).record()));
    } else if (fmt.rule == block_scale_rule::shared_exponent) {
      elements[i] =
          round_element(e, fmt, info, value(ldexp_record(x[i], -shared)));
    } else if (zero_scale) {
      // Every finite value is a zero here and the divisor is zero too, so a division would be 0/0.
      // The zero is encoded directly.
      elements[i] = round_element(e, fmt, info, xi);
    } else {
      // The quotient rounded once: divide into the element format, then the
      // saturation of round_element on the rounded quotient (exact there).
      value qv = divide(e, fmt.element, xi, divisor);
      // Overflow of the quotient saturates, with the sign worked out from the operands because a
      // NaN result does not give it reliably.
      if (qv.is_inf() || qv.is_nan()) {
        real_value m = info.largest;
        m.sign = xi.is_negative() != divisor.is_negative();
        qv = value(m);
      }
      elements[i] = static_cast<uint8_t>(image_word(fmt.element, qv.record()));
    }
    const status s = e.flags() | special[i];
    flags.note(base + i, s);
    ctx.raise(s);
  }
}

status encode_block(context &ctx, const block_format &fmt, const value *v,
                    size_t n, uint8_t *scale, uint8_t *elements,
                    uint32_t tensor_scale, bulk_report *report) {
  if (report != nullptr)
    *report = bulk_report{};
  flag_recorder flags(report);
  // The caller's flags are set aside and cleared so that the returned status covers this block
  // alone, then raised again so that CTX ends with both.
  const status before = ctx.flags();
  ctx.clear();
  encode_values(ctx, fmt, v, n, scale, elements, tensor_scale, 0, flags);
  const status s = ctx.flags();
  ctx.raise(before);
  if (report != nullptr)
    report->flags = s;
  return s;
}

value block_element_value(const block_format &fmt, uint8_t scale,
                          uint8_t element, uint32_t tensor_scale) {
  const element_info &info = element_info_for(fmt);
  // Bits above the element's width are ignored, which also keeps the index inside the table.
  const uint8_t image = static_cast<uint8_t>(element & ((1u << info.bits) - 1));
  const value s = scale_value(fmt, scale, tensor_scale);
  if (s.is_nan())
    return s;
  const real_value &p = info.value[image];
  // A NaN element is returned as tabulated, without going through a multiplication, so its kind is
  // left for the caller's conversion to see.
  if (p.cl == rvc_nan)
    return value(p);
  context c = scratch_context();
  return multiply(c, &real_internal_format, value(p), s);
}

void decode_block(const block_format &fmt, uint8_t scale,
                  const uint8_t *elements, size_t n, value *out,
                  uint32_t tensor_scale) {
  for (size_t i = 0; i < n; i++)
    out[i] = block_element_value(fmt, scale, elements[i], tensor_scale);
}

namespace {

// The exact value of a 128-bit integer.
value int128_value(__int128 s) {
  context c = scratch_context();
  // Splits S as hi * 2^64 + lo with only the high half signed: -1 becomes hi = -1 and lo = 2^64 -
  // 1, which add up to -1 again.
  const int64_t hi = static_cast<int64_t>(s >> 64);
  const uint64_t lo = static_cast<uint64_t>(s);
  const value h(
      ldexp_record(from_int64(c, &real_internal_format, hi).record(), 64));
  return add(c, &real_internal_format, h,
             from_uint64(c, &real_internal_format, lo));
}

value quiet_nan() { return value(nan_of(&real_internal_format)); }

}  // namespace

// Adds the products of the integers M without rounding and applies units and scales at the end, so
// a finite nonzero result is rounded once, in CTX. The order of the elements therefore has no
// effect on it.
value dot_blocks(context &ctx, const real_format *result,
                 const block_format &fa, uint8_t scale_a,
                 const uint8_t *elements_a, const block_format &fb,
                 uint8_t scale_b, const uint8_t *elements_b, size_t n,
                 uint32_t tensor_scale_a, uint32_t tensor_scale_b) {
  const element_info &ia = element_info_for(fa);
  const element_info &ib = element_info_for(fb);
  const value sa = scale_value(fa, scale_a, tensor_scale_a);
  const value sb = scale_value(fb, scale_b, tensor_scale_b);
  context c = scratch_context();
  const value scales = multiply(c, &real_internal_format, sa, sb);
  // Product i is P_ai * P_bi * scales: a zero when an element or the
  // scales are, with the sign of the three.
  const bool zero_scales = scales.is_zero();
  bool nan = scales.is_nan(), invalid = false, inf[2] = {false, false};
  bool all_negative_zero = true;
  __int128 sum = 0;
  for (size_t i = 0; i < n; i++) {
    const uint8_t a =
        static_cast<uint8_t>(elements_a[i] & ((1u << ia.bits) - 1));
    const uint8_t b =
        static_cast<uint8_t>(elements_b[i] & ((1u << ib.bits) - 1));
    const int ka = ia.kind[a], kb = ib.kind[b];
    // Taken from the records rather than from M, because M cannot tell -0 from +0.
    const bool negative = ia.value[a].sign != ib.value[b].sign;
    if (ka == element_snan || kb == element_snan)
      invalid = true;
    // Relies on both NaN kinds coming last in element_kind.
    if (ka >= element_nan || kb >= element_nan) {
      nan = true;
      continue;
    }
    if (ka == element_inf || kb == element_inf) {
      // An infinity times a zero is invalid, whether the zero is the other element or the product
      // of the scales.
      if ((ka == element_finite && ia.m[a] == 0) ||
          (kb == element_finite && ib.m[b] == 0) || zero_scales)
        invalid = true;
      // Indexed by the sign of the whole product, scales included: slot 0 for +infinity, slot 1
      // for -infinity. Both set means opposite infinities were added, which is invalid.
      inf[negative != scales.is_negative()] = true;
      all_negative_zero = false;
      continue;
    }
    const __int128 p = static_cast<__int128>(ia.m[a]) * ib.m[b];
    all_negative_zero &=
        (p == 0 || zero_scales) && negative != scales.is_negative();
    sum += p;
  }
  if (inf[0] && inf[1])
    invalid = true;
  // Checked before the quiet NaN case: both return a NaN, but only this one raises invalid, so a
  // quiet NaN elsewhere in the blocks must not hide it.
  if (invalid) {
    ctx.raise(status_invalid);
    return convert(ctx, result, quiet_nan());
  }
  if (nan)
    return convert(ctx, result, quiet_nan());
  if (inf[0] || inf[1]) {
    real_value r;
    real_inf(&r);
    r.sign = inf[1];
    return convert(ctx, result, value(r));
  }
  if (sum == 0 || zero_scales) {
    real_value z = value().record();
    z.sign =
        n > 0 && (all_negative_zero || ctx.rounding() == rounding::downward);
    return convert(ctx, result, value(z));
  }
  // The sum counts units of 2^(qa + qb). For two MXINT8 blocks, elements 64 and 32 against 64 and
  // 64 give 4096 + 2048 = 6144, and 6144 * 2^-12 = 1.5 before the scales.
  const value exact(ldexp_record(int128_value(sum).record(), ia.q + ib.q));
  return multiply(ctx, result, exact, scales);
}

// ---------------------------------------------------------------------------
// Arrays of blocks.

status decode_blocks(context &ctx, const block_format &fmt,
                     const uint8_t *scales, const uint8_t *elements, size_t n,
                     const real_format *dst, void *out, uint32_t tensor_scale,
                     bulk_report *report) {
  if (report != nullptr)
    *report = bulk_report{};
  flag_recorder flags(report);
  const size_t ob = image_element_bytes(dst);
  auto *to = static_cast<unsigned char *>(out);
  const bool msw_first = ctx.word_order() == word_order::most_significant_first;
  for (size_t i = 0; i < n; i++) {
    context e = ctx;
    e.clear();
    // Element i takes the scale of block i / k, so the last block may be short: 40 elements with k
    // = 32 need two scales, the second covering 8. Elements are read one per byte.
    const value v = convert(
        e, dst,
        block_element_value(fmt, scales[i / fmt.k], elements[i], tensor_scale));
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    to_image(e, dst, v, buf);
    uint32_t words[REAL_MAX_IMAGE_WORDS] = {};
    // The words in buf follow the context's word order, whereas store_number expects the most
    // significant first, so the order has to be passed along.
    real_image_to_number_in_order(dst, buf, words, msw_first);
    store_number(dst, words, to + i * ob);
    flags.note(i, e.flags());
  }
  ctx.raise(flags.flags());
  if (report != nullptr)
    report->flags = flags.flags();
  return flags.flags();
}

// Picks the tensor scale with which the tensor's largest magnitude needs the largest block scale
// and the largest element. For NVFP4 these are 448 and 6, whose product is 2688: a maximum of 5376
// gives 2.0. The result is the image of an IEEE single, as encode_block and decode_blocks take it.
uint32_t tensor_scale_for(const block_format &fmt, const value &amax) {
  const element_info &info = element_info_for(fmt);
  const real_value a = binary_record(amax);
  // A zero, infinite or NaN maximum offers nothing to scale by, so the unit scale is used.
  if (a.cl != rvc_normal)
    return unit_tensor_scale;
  context c = scratch_context();
  real_value smax;
  real_max_finite(&smax, 0, fmt.scale);
  const value d =
      multiply(c, &real_internal_format, value(info.largest), value(smax));
  const value t = divide(c, &ieee_single_format, value(real_value_abs(&a)), d);
  // encode_values rejects a zero or infinite tensor scale, so a quotient outside the single range
  // falls back to the unit scale as well.
  if (t.is_zero() || t.is_inf())
    return unit_tensor_scale;
  return static_cast<uint32_t>(image_word(&ieee_single_format, t.record()));
}

}  // namespace real
