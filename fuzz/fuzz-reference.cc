// Every fast kernel, primitive and the rounding against its reference
// version (tests/reference/) bit for bit: the records, the returned flags
// and the results written over either operand must be identical.  The
// operands are valid records of every class whose significands are cut to
// the widths the kernels treat apart (64 bits, quad's 113, any other), with
// exponents anywhere, near the limits included; the primitives also see raw
// significands of any bit pattern.  The integer readers of short and long
// decimal text are compared with the MPFR reader on text built from the
// input, the fast paths of fma and sqrt with their general paths, and the
// images of the IEEE half, single and double codecs read and written by the
// image functions with the reference decoders and a bit-by-bit encoder.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz-util.h"
#include "host/options.h"
#include "real/src/ops/ops.h"
#include "reference/reference-formats.h"
#include "reference/reference-kernels.h"

namespace {

void require_same(const char *what, const real_value &a, const real_value &b,
                  const real_value &fast, const real_value &reference,
                  long fast_result, long reference_result) {
  if (std::memcmp(&fast, &reference, sizeof(fast)) == 0 &&
      fast_result == reference_result)
    return;
  auto dump = [](const char *name, const real_value &v) {
    uint32_t w[6];
    std::memcpy(w, &v, sizeof(w));
    std::fprintf(stderr, "  %-9s %08x | %08x %08x %08x %08x %08x\n", name, w[0],
                 w[5], w[4], w[3], w[2], w[1]);
  };
  std::fprintf(stderr, "%s: fast %ld, reference %ld\n", what, fast_result,
               reference_result);
  dump("a", a);
  dump("b", b);
  dump("fast", fast);
  dump("reference", reference);
  std::abort();
}

// A valid value whose significand is cut, on one byte's choice, to the top
// 64 bits, to quad's 113 or to a width of 1 to 160; exponents sometimes
// pushed to within 400 of either limit.
real_value operand(fuzz::bytes &in) {
  real_value v = fuzz::make_value(in);
  const uint8_t shape = in.u8();
  if (v.cl == rvc_normal) {
    const unsigned any = 1 + shape % static_cast<unsigned>(SIG_TOTAL_BITS);
    const unsigned widths[4] = {64, 113, any, SIG_TOTAL_BITS};
    clear_significand_below(&v, SIG_TOTAL_BITS - widths[shape >> 6]);
    if (shape & 0x10) {
      const int near = static_cast<int>(in.u8()) + 256 * (in.u8() & 1);
      set_exponent(&v, (shape & 0x20) ? EXP_LIMIT - near : -EXP_LIMIT + near);
    }
  }
  return v;
}

using kernel = bool (*)(real_value *, const real_value *, const real_value *);

// FAST and REFERENCE into a fresh record, over A and over B.
void compare_kernel(const char *what, kernel fast, kernel reference,
                    const real_value &a, const real_value &b) {
  real_value f, r;
  std::memset(&f, 0xa5, sizeof(f));
  std::memset(&r, 0x5a, sizeof(r));
  bool fr = fast(&f, &a, &b), rr = reference(&r, &a, &b);
  require_same(what, a, b, f, r, fr, rr);
  f = r = a;
  fr = fast(&f, &f, &b);
  rr = reference(&r, &r, &b);
  require_same(what, a, b, f, r, fr, rr);
  f = r = b;
  fr = fast(&f, &a, &f);
  rr = reference(&r, &a, &r);
  require_same(what, a, b, f, r, fr, rr);
}

// The context API's one-pass addition and multiplication against the
// kernel followed by the rounding, when they take the operands.
void compare_one_pass(fuzz::bytes &in, const real_value &a,
                      const real_value &b) {
  const real_format *fmt = fuzz::pick_format(in, false);
  const auto direction = static_cast<real::rounding>(in.u8() % 5);
  const auto tininess = static_cast<real::tininess>(in.u8() & 1);
  for (int op = 0; op < 3; op++) {
    real_value f, r;
    real::status ff = 0;
    const bool took =
        op == 2
            ? multiply_rounded(&f, &ff, fmt, &a, &b, direction, tininess)
            : add_rounded(&f, &ff, fmt, &a, &b, op == 1, direction, tininess);
    if (!took)
      continue;
    if (op == 2)
      do_multiply(&r, &a, &b);
    else
      do_add(&r, &a, &b, op == 1);
    const real::status rf = convert_rounded(&r, fmt, &r, direction, tininess);
    require_same(op == 2 ? "multiply_rounded" : "add_rounded", a, b, f, r, ff,
                 rf);
  }
}

void compare_kernels(const real_value &a, const real_value &b) {
  compare_kernel("do_add", add_fast, add_ref, a, b);
  compare_kernel("do_add subtracting", sub_fast, sub_ref, a, b);
  compare_kernel("do_multiply", do_multiply, ref::do_multiply, a, b);
  compare_kernel("do_divide", do_divide, ref::do_divide, a, b);
}

// The fast paths of fma and sqrt against their general paths (op_fma_wide,
// op_sqrt_wide), into a fresh record and over an operand, and the root
// rounded to odd at 64 bits against the full one.
void compare_ops(const real_value &a, const real_value &b,
                 const real_value &c) {
  real_value f, r;
  std::memset(&f, 0xa5, sizeof(f));
  std::memset(&r, 0x5a, sizeof(r));
  long fs = op_fma(&f, &a, &b, &c), rs = op_fma_wide(&r, &a, &b, &c);
  require_same("op_fma", a, b, f, r, fs, rs);
  f = r = c;
  fs = op_fma(&f, &a, &b, &f);
  rs = op_fma_wide(&r, &a, &b, &r);
  require_same("op_fma over c", a, b, f, r, fs, rs);
  const real_value x = real_value_abs(&a);
  f = r = x;
  fs = op_sqrt(&f, &f);
  rs = op_sqrt_wide(&r, &r);
  require_same("op_sqrt", x, x, f, r, fs, rs);
  // The root rounded to odd at 64 bits: the full root's top 64 bits, the
  // rest ORed into bit 0 (wide operands get the full root).
  fs = op_sqrt_short(&f, &x);
  const sig160 low = sig_and(load_sig(&r), sig_mask_below(96));
  if (r.cl == rvc_normal && (load_sig(&x).l0 | (load_sig(&x).l1 << 32)) == 0) {
    r.sig[0] = sig_is_zero(low) ? 0 : 1;
    r.sig[1] = r.sig[2] = 0;
  }
  require_same("op_sqrt_short", x, x, f, r, fs, rs);
}

// The primitives on A and B as raw significands.
void compare_primitives(fuzz::bytes &in, const real_value &a,
                        const real_value &b) {
  const unsigned n = in.u8() % (SIG_TOTAL_BITS + 1);
  const unsigned bit = n % SIG_TOTAL_BITS;
  real_value f = a, r = a;
  require_same("sticky_rshift_significand", a, b, f, r,
               sticky_rshift_significand(&f, &f, n),
               ref::sticky_rshift_significand(&r, &r, n));
  f = r = b;
  rshift_significand(&f, &a, n);
  ref::rshift_significand(&r, &a, n);
  require_same("rshift_significand", a, b, f, r, 0, 0);
  f = r = a;
  lshift_significand(&f, &f, n);
  ref::lshift_significand(&r, &r, n);
  require_same("lshift_significand", a, b, f, r, 0, 0);
  f = r = a;
  lshift_significand_1(&f, &f);
  ref::lshift_significand_1(&r, &r);
  require_same("lshift_significand_1", a, b, f, r, 0, 0);
  f = r = a;
  require_same("add_significands", a, b, f, r, add_significands(&f, &f, &b),
               ref::add_significands(&r, &r, &b));
  const int carry = n & 1;
  f = r = b;
  require_same("sub_significands", a, b, f, r,
               sub_significands(&f, &a, &f, carry),
               ref::sub_significands(&r, &a, &r, carry));
  f = r = a;
  neg_significand(&f, &f);
  ref::neg_significand(&r, &r);
  require_same("neg_significand", a, b, f, r, 0, 0);
  require_same("cmp_significands", a, b, a, a, cmp_significands(&a, &b),
               ref::cmp_significands(&a, &b));
  require_same("cmp_significand_0", a, b, a, a, cmp_significand_0(&a),
               ref::cmp_significand_0(&a));
  require_same("test_significand_bit", a, b, a, a,
               test_significand_bit(&a, bit),
               ref::test_significand_bit(&a, bit));
  f = r = a;
  set_significand_bit(&f, bit);
  ref::set_significand_bit(&r, bit);
  require_same("set_significand_bit", a, b, f, r, 0, 0);
  f = r = a;
  clear_significand_below(&f, n);
  ref::clear_significand_below(&r, n);
  require_same("clear_significand_below", a, b, f, r, 0, 0);
  f = r = a;
  normalize(&f);
  ref::normalize(&r);
  require_same("normalize", a, b, f, r, 0, 0);
  if ((a.sig[4] & b.sig[4]) >> 31) {
    f = r = a;
    require_same("div_significands", a, b, f, r, div_significands(&f, &f, &b),
                 ref::div_significands(&r, &r, &b));
  }
}

// The image real_to_target_fmt writes of A against the reference rounding
// and, for a normal value of an IEEE word codec, the image put together bit
// by bit.
void compare_images(const real_format *fmt, const real_value &a) {
  long f[REAL_MAX_IMAGE_WORDS] = {}, r[REAL_MAX_IMAGE_WORDS] = {};
  real_value rounded = a;
  ref::round_for_format(fmt, &rounded);
  if (!ref::encode_ieee_word(fmt, r, &rounded))
    fmt->encode(fmt, r, &rounded);
  const long ff = real_to_target_fmt(f, &a, fmt);
  if (std::memcmp(f, r, sizeof(f)) != 0 || ff != r[0]) {
    std::fprintf(stderr, "image in %s: %lx %lx, reference %lx %lx\n", fmt->name,
                 f[1], f[0], r[1], r[0]);
    std::abort();
  }
}

// Images of the IEEE half, single and double codecs read by
// real_from_target_fmt against the reference decoders, in both word orders.
void compare_decoding(fuzz::bytes &in) {
  struct codec {
    const real_format *fmt;
    void (*decode)(const real_format *, real_value *, const long *);
  };
  const codec codecs[] = {
      {&ieee_half_format, ref::decode_ieee_half},
      {&arm_half_format, ref::decode_ieee_half},
      {&ieee_single_format, ref::decode_ieee_single},
      {&spu_single_format, ref::decode_ieee_single},
      {&ieee_double_format, ref::decode_ieee_double},
      {&mips_double_format, ref::decode_ieee_double},
  };
  const codec &c = codecs[in.u8() % (sizeof(codecs) / sizeof(codecs[0]))];
  const bool saved = word_order_option();
  set_word_order_option(in.u8() & 1);
  const long buf[2] = {in.u32(), in.u32()};
  real_value f, r;
  std::memset(&f, 0xa5, sizeof(f));
  std::memset(&r, 0x5a, sizeof(r));
  real_from_target_fmt(&f, buf, c.fmt);
  c.decode(c.fmt, &r, buf);
  set_word_order_option(saved);
  require_same(c.fmt->name, r, r, f, r, buf[0], buf[0]);
}

// round_for_format, and the record real_convert keeps, for a binary format.
void compare_rounding(fuzz::bytes &in, const real_value &a) {
  const real_format *fmt = fuzz::pick_format(in, false);
  // The formats the reference does not model have their own oracle.
  if (!ref::models_format(fmt))
    fmt = &ieee_single_format;
  real_value f = a, r = a;
  round_for_format(fmt, &f);
  ref::round_for_format(fmt, &r);
  require_same(fmt->name, a, a, f, r, 0, 0);
  ref::real_convert(&r, fmt, &a);
  require_same(fmt->name, a, a, fuzz::rounded_to(fmt, a), r, 0, 0);
  // real_convert_fmt, whose one-word rounding to nearest is its own, and
  // the image of A, whose normal values the IEEE word codecs write inline.
  std::memset(&f, 0xa5, sizeof(f));
  real_convert_fmt(&f, fmt, &a);
  require_same(fmt->name, a, a, f, r, 0, 0);
  compare_images(fmt, a);
  // The context API's rounding in ties to even gives the same record but
  // for quieting a signalling NaN, and in a format that truncates, where an
  // overflow stops at the largest finite value.
  if ((a.cl == rvc_nan && a.signalling) || fmt->round_towards_zero)
    return;
  convert_rounded(&f, fmt, &a, real::rounding::ties_to_even,
                  real::tininess::after_rounding);
  require_same(fmt->name, a, a, f, r, 0, 0);
}

// Decimal text from the input: up to 24 digits (or, for one shape in
// four, up to 90, past the long reader's 76) with a point somewhere,
// sometimes an exponent near the ends of the integer reader's table, and
// now and then a stray character.
std::string decimal_text(fuzz::bytes &in) {
  const unsigned shape = in.u8();
  std::string s;
  const unsigned n = 1 + in.u8() % ((shape & 0x80) && (shape & 8) ? 90 : 24);
  const unsigned point = in.u8() % (n + 2);
  for (unsigned i = 0; i < n; i++) {
    if (i == point)
      s += '.';
    // A run of nines or zeros now and then, for carries and trailing zeros.
    const uint8_t c = in.u8();
    s += (shape & 1) && (c & 0x80) ? ((shape & 2) ? '9' : '0')
                                   : static_cast<char>('0' + c % 10);
  }
  if (shape & 4) {
    s += (shape & 8) ? 'e' : 'E';
    const int exp = static_cast<int>(in.u8() | (in.u8() & 3) << 8) - 512;
    s += std::to_string(exp);
  }
  if ((shape & 0x70) == 0x70)
    s += static_cast<char>(in.u8());
  return s;
}

void compare_decimal_readers(fuzz::bytes &in) {
  const std::string text = decimal_text(in);
  const int sign = in.u8() & 1;
  real_value f, r;
  std::memset(&f, 0xa5, sizeof(f));
  std::memset(&r, 0, sizeof(r));
  const char *s = text.c_str();
  if (!real_from_short_decimal(&f, s, sign) &&
      !real_from_long_decimal(&f, s, sign, s + text.size()))
    return;
  const long rr = real_from_decimal_text(&r, s, sign);
  require_same(s, r, r, f, r, 0, rr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  const real_value a = operand(in), b = operand(in);
  compare_kernels(a, b);
  compare_ops(a, b, operand(in));
  compare_rounding(in, a);
  compare_decoding(in);
  compare_one_pass(in, a, b);
  real_value ra = a, rb = b;
  for (int i = 0; i < SIG_WORD_COUNT; i++) {
    ra.sig[i] = in.u32();
    rb.sig[i] = in.u32();
  }
  compare_primitives(in, ra, rb);
  compare_decimal_readers(in);
  return 0;
}
