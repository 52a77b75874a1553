// The fast format layer against straightforward versions kept here: rounding
// to a format through the significand primitives, the IEEE single, double and
// quad decoders that clear the record and fill it field by field, reading an
// MPFR number through a second MPFR value and an mpz export, and the
// bit-at-a-time long division that yields a decimal digit.  Decimal text is
// read as before through a heap-allocated MPFR value.  Random and
// boundary operands go through both; records, images and quotients must be
// identical bit for bit.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "host/options.h"
#include "host/system.h"
#include "real/plugin/dfp.h"
#include "real/plugin/realmpfr.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/formats/codecs.h"
#include "real/src/rounding/rounding.h"
#include "real/src/text/text.h"
#include "reference/reference-formats.h"
#include "test-util.h"

namespace {

using test_util::describe;
using test_util::hex_words;
using test_util::same_record;

constexpr uint64_t kSeed = 0x2026f0a7c0deULL;
constexpr int kCases = 1000000;

// Random significands in the shapes that rounding tells apart: full, fitting
// a width exactly, exactly halfway with an odd or even last bit, just above
// or below halfway, all ones (which carry into a new binade) and sparse.
class record_source {
 public:
  explicit record_source(uint64_t seed) : rng_(seed) {}

  uint64_t bits() { return rng_(); }
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  void significand(uint32_t *sig, int width) {
    for (int i = 0; i < SIG_WORD_COUNT; i++)
      sig[i] = static_cast<uint32_t>(bits());
    const unsigned cut = SIG_TOTAL_BITS - width;  // first kept bit
    switch (below(8)) {
      case 0:  // fits the width
        clear_below(sig, cut);
        break;
      case 1:  // exactly halfway
        clear_below(sig, cut);
        if (cut > 0)
          sig[(cut - 1) / 32] |= 1u << ((cut - 1) % 32);
        break;
      case 2:  // halfway with one more bit somewhere below
        clear_below(sig, cut);
        if (cut > 1) {
          sig[(cut - 1) / 32] |= 1u << ((cut - 1) % 32);
          const unsigned b = below(cut - 1);
          sig[b / 32] |= 1u << (b % 32);
        }
        break;
      case 3:  // all ones, possibly with a short tail
        for (int i = 0; i < SIG_WORD_COUNT; i++)
          sig[i] = 0xffffffffu;
        if (below(2))
          clear_below(sig, below(SIG_TOTAL_BITS));
        break;
      case 4:  // a few bits
        std::memset(sig, 0, SIG_WORD_COUNT * sizeof(uint32_t));
        for (unsigned n = below(4); n > 0; n--) {
          const unsigned b = below(SIG_TOTAL_BITS);
          sig[b / 32] |= 1u << (b % 32);
        }
        break;
      case 5:  // random below a random bit
        clear_below(sig, below(SIG_TOTAL_BITS));
        break;
      default:
        break;
    }
    sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
  }

  // An exponent around FMT's range: inside, at both ends, in and below the
  // subnormal range, past the top, or anywhere.
  int exponent(const real_format *fmt) {
    const int span = fmt->emax - fmt->emin;
    switch (below(8)) {
      case 0:
        return fmt->emax + static_cast<int>(below(5)) - 2;
      case 1:
        return fmt->emin + static_cast<int>(below(7)) - 3;
      case 2:
        return fmt->emin - static_cast<int>(below(fmt->p + 4));
      case 3:
        return static_cast<int>(below(2 * EXP_LIMIT + 1)) - EXP_LIMIT;
      default:
        return fmt->emin + static_cast<int>(below(span + 1));
    }
  }

  real_value value(const real_format *fmt) {
    real_value r;
    const int sign = below(2);
    const unsigned k = below(32);
    if (k == 0) {
      get_zero(&r, sign);
    } else if (k == 1) {
      get_inf(&r, sign);
    } else if (k == 2) {
      get_canonical_qnan(&r, sign);
      r.signalling = below(2);
      r.canonical = below(2);
      for (int i = 0; i < SIG_WORD_COUNT; i++)
        r.sig[i] = static_cast<uint32_t>(bits());
    } else {
      get_zero(&r, sign);
      r.cl = rvc_normal;
      set_exponent(&r, clamp(exponent(fmt)));
      const int widths[] = {fmt->p, fmt->p + 1, fmt->p - 1, SIG_TOTAL_BITS};
      significand(r.sig, widths[below(4)]);
    }
    return r;
  }

 private:
  static int clamp(int e) {
    return e > EXP_LIMIT ? EXP_LIMIT : e < -EXP_LIMIT ? -EXP_LIMIT : e;
  }
  static void clear_below(uint32_t *sig, unsigned n) {
    for (unsigned b = 0; b < n; b++)
      sig[b / 32] &= ~(1u << (b % 32));
  }
  std::mt19937_64 rng_;
};

// The binary formats of the catalogue that the reference rounding models.
std::vector<const real_format *> modelled_formats() {
  std::vector<const real_format *> v;
  for (int i = 0; i < real_format_catalogue_size; i++)
    if (ref::models_format(real_format_catalogue[i]))
      v.push_back(real_format_catalogue[i]);
  return v;
}

// Rounding, conversion and the image of the rounded value, for every binary
// format and both word orders.
TEST(ReferenceFormats, RoundingMatches) {
  const std::vector<const real_format *> fmts = modelled_formats();
  record_source src(kSeed);
  int failures = 0;
  for (int n = 0; n < kCases && failures < 5; n++) {
    const real_format *fmt = fmts[src.below(fmts.size())];
    const test_util::WordOrder order(src.below(2) != 0);
    const real_value a = src.value(fmt);

    real_value f = a, r = a;
    round_for_format(fmt, &f);
    ref::round_for_format(fmt, &r);

    real_value cf, cff, cr;
    std::memset(&cf, 0x5a, sizeof(cf));
    std::memset(&cff, 0x3c, sizeof(cff));
    std::memset(&cr, 0xa5, sizeof(cr));
    // Conversion goes through a mode: DFmode is bound to each format here.
    const test_util::ModeBinding bind(DFmode, fmt);
    real_convert(&cf, DFmode, &a);
    real_convert_fmt(&cff, fmt, &a);
    ref::real_convert(&cr, fmt, &a);

    // The context API's rounding in ties to even (its own instance of the
    // rounding, without the direction's dispatch) gives the same record but
    // for quieting a signalling NaN, in a format that truncates, where an
    // overflow stops at the largest finite value, and in double-double past
    // its largest pair, where it gives the infinity the image shows.
    real_value ef = cr;
    if ((a.cl != rvc_nan || !a.signalling) && !fmt->round_towards_zero) {
      std::memset(&ef, 0x3c, sizeof(ef));
      convert_rounded(&ef, fmt, &a, real::rounding::ties_to_even,
                      real::tininess::after_rounding);
      if (fmt->pnan < fmt->p && ef.cl == rvc_inf && cr.cl == rvc_normal) {
        long shown[REAL_MAX_IMAGE_WORDS] = {};
        real_value back;
        real_to_target_fmt(shown, &cr, fmt);
        real_from_target_fmt(&back, shown, fmt);
        if (back.cl == rvc_inf && back.sign == ef.sign)
          ef = cr;
      }
    }

    // The image of A, through the descriptor and through the mode; the
    // normal values of the IEEE word codecs are also put together bit by bit.
    long imf[REAL_MAX_IMAGE_WORDS] = {}, imm[REAL_MAX_IMAGE_WORDS] = {},
         imr[REAL_MAX_IMAGE_WORDS] = {};
    real_to_target_fmt(imf, &a, fmt);
    real_to_target(imm, &a, DFmode);
    if (!ref::encode_ieee_word(fmt, imr, &r))
      fmt->encode(fmt, imr, &r);
    const int words = real_format_image_words(fmt);

    if (!same_record(f, r) || !same_record(cf, cr) || !same_record(cff, cr) ||
        !same_record(ef, cr) || std::memcmp(imf, imr, sizeof(imf)) != 0 ||
        std::memcmp(imm, imr, sizeof(imm)) != 0) {
      failures++;
      ADD_FAILURE() << fmt->name << " seed " << kSeed << " case " << n
                    << " word order " << word_order_option() << "\n  value     "
                    << describe(a) << "\n  reference " << describe(r)
                    << "\n  fast      " << describe(f) << "\n  converted "
                    << describe(cr) << "\n  fast      " << describe(cf)
                    << "\n  by fmt    " << describe(cff) << "\n  even      "
                    << describe(ef) << "\n  image     " << hex_words(imr, words)
                    << "\n  fast      " << hex_words(imf, words)
                    << "\n  by mode   " << hex_words(imm, words);
    }
  }
}

// Random images, biased towards the exponent fields that the decoders treat
// apart (zero, all ones, their neighbours), through every descriptor of the
// half, single, double and quad codecs in both word orders, read by the
// codec, by real_from_target_fmt and by real_from_target (whose IEEE word
// codecs read normal values inline); the decoded records are also written
// back, by the codec and by both image writers, against the reference
// record's image (put together bit by bit for a normal value of a word
// codec).
TEST(ReferenceFormats, IeeeDecodingMatches) {
  struct codec {
    const real_format *fmt;
    void (*decode)(const real_format *, real_value *, const long *);
    int words, exp_bits, exp_shift;  // exponent field of the top word
  };
  const codec codecs[] = {
      {&ieee_single_format, ref::decode_ieee_single, 1, 8, 23},
      {&mips_single_format, ref::decode_ieee_single, 1, 8, 23},
      {&motorola_single_format, ref::decode_ieee_single, 1, 8, 23},
      {&spu_single_format, ref::decode_ieee_single, 1, 8, 23},
      {&ieee_double_format, ref::decode_ieee_double, 2, 11, 20},
      {&mips_double_format, ref::decode_ieee_double, 2, 11, 20},
      {&motorola_double_format, ref::decode_ieee_double, 2, 11, 20},
      {&ieee_quad_format, ref::decode_ieee_quad, 4, 15, 16},
      {&mips_quad_format, ref::decode_ieee_quad, 4, 15, 16},
      {&ieee_half_format, ref::decode_ieee_half, 1, 5, 10},
      {&arm_half_format, ref::decode_ieee_half, 1, 5, 10},
  };
  record_source src(kSeed + 1);
  int failures = 0;
  for (int n = 0; n < kCases && failures < 5; n++) {
    const codec &c = codecs[src.below(sizeof(codecs) / sizeof(codecs[0]))];
    const bool hi_first = src.below(2) != 0;
    const test_util::WordOrder order(hi_first);

    uint32_t w[4];
    for (uint32_t &x : w)
      x = static_cast<uint32_t>(src.bits());
    const uint32_t max = (1u << c.exp_bits) - 1;
    uint32_t field;
    switch (src.below(6)) {
      case 0:
        field = 0;
        break;
      case 1:
        field = max;
        break;
      case 2:
        field = src.below(2) ? 1 : max - 1;
        break;
      default:
        field = static_cast<uint32_t>(src.bits()) & max;
        break;
    }
    // w[0] is the top word; fraction words may be zero or sparse.
    w[0] = (w[0] & ~(max << c.exp_shift)) | field << c.exp_shift;
    if (src.below(4) == 0)
      w[0] &= ~((1u << c.exp_shift) - 1) | (src.below(2) ? 0u : 1u);
    for (int i = 1; i < 4; i++)
      if (src.below(3) == 0)
        w[i] = src.below(2) ? 0 : 1u << src.below(32);
    long buf[4];
    for (int i = 0; i < c.words; i++)
      buf[hi_first ? i : c.words - 1 - i] = w[i];

    real_value f, ff, fm, r;
    std::memset(&f, 0x5a, sizeof(f));
    std::memset(&ff, 0x3c, sizeof(ff));
    std::memset(&fm, 0xc3, sizeof(fm));
    std::memset(&r, 0xa5, sizeof(r));
    const test_util::ModeBinding bind(DFmode, c.fmt);
    c.fmt->decode(c.fmt, &f, buf);
    real_from_target_fmt(&ff, buf, c.fmt);
    real_from_target(&fm, buf, DFmode);
    c.decode(c.fmt, &r, buf);

    // The codec itself expects a rounded value, which a decoded subnormal
    // is not: it writes the records as they are, the image writers round.
    long back_f[4] = {}, back_rc[4] = {}, back_ff[4] = {}, back_fm[4] = {},
         back_r[4] = {};
    c.fmt->encode(c.fmt, back_f, &f);
    c.fmt->encode(c.fmt, back_rc, &r);
    real_to_target_fmt(back_ff, &f, c.fmt);
    real_to_target(back_fm, &f, DFmode);
    real_value rounded = r;
    ref::round_for_format(c.fmt, &rounded);
    if (!ref::encode_ieee_word(c.fmt, back_r, &rounded))
      c.fmt->encode(c.fmt, back_r, &rounded);
    if (!same_record(f, r) || !same_record(ff, r) || !same_record(fm, r) ||
        std::memcmp(back_f, back_rc, sizeof(back_f)) != 0 ||
        std::memcmp(back_ff, back_r, sizeof(back_ff)) != 0 ||
        std::memcmp(back_fm, back_r, sizeof(back_fm)) != 0) {
      failures++;
      ADD_FAILURE() << c.fmt->name << " seed " << kSeed + 1 << " case " << n
                    << " word order " << hi_first << "\n  image     "
                    << hex_words(buf, c.words) << "\n  reference "
                    << describe(r) << "\n  codec     " << describe(f)
                    << "\n  by fmt    " << describe(ff) << "\n  by mode   "
                    << describe(fm) << "\n  codec     "
                    << hex_words(back_rc, c.words) << "\n  fast      "
                    << hex_words(back_f, c.words) << "\n  written   "
                    << hex_words(back_r, c.words) << "\n  by fmt    "
                    << hex_words(back_ff, c.words) << "\n  by mode   "
                    << hex_words(back_fm, c.words);
    }
  }
}

// Descriptors that share the IEEE half, single and double codecs but not
// their catalogue entries' properties (no signed zero, no infinity, no
// subnormals, no NaNs, truncation, a shorter precision, a narrower range):
// the image functions and real_convert, whose inline paths read those
// properties from the descriptor, against the straightforward path (the
// rounding by round_for_format, then the codec; the codec's decoder).
TEST(ReferenceFormats, ImageFunctionsMatchTheCodecsInVariantDescriptors) {
  std::vector<real_format> variants;
  for (const real_format *base :
       {&ieee_half_format, &arm_half_format, &ieee_single_format,
        &spu_single_format, &ieee_double_format, &mips_double_format}) {
    for (int change = 0; change < 8; change++) {
      real_format v = *base;
      switch (change) {
        case 1:
          v.has_signed_zero = false;
          break;
        case 2:
          v.has_inf = false;
          break;
        case 3:
          v.has_denorm = false;
          break;
        case 4:
          v.has_nans = false;
          break;
        case 5:
          v.round_towards_zero = true;
          break;
        case 6:
          v.p -= 5;
          break;
        case 7:
          v.emin += 3;
          v.emax -= 3;
          break;
        default:
          break;
      }
      variants.push_back(v);
    }
  }
  const uint64_t seed = kSeed + 7;
  record_source src(seed);
  int failures = 0;
  const int cases = test_util::kSanitized ? kCases / 10 : kCases;
  for (int n = 0; n < cases && failures < 5; n++) {
    const real_format *fmt = &variants[src.below(variants.size())];
    const test_util::WordOrder order(src.below(2) != 0);
    const test_util::ModeBinding bind(DFmode, fmt);
    const real_value a = src.value(fmt);

    real_value rounded = a;
    round_for_format(fmt, &rounded);
    long want[2] = {}, by_mode[2] = {}, by_fmt[2] = {};
    fmt->encode(fmt, want, &rounded);
    real_to_target(by_mode, &a, DFmode);
    real_to_target_fmt(by_fmt, &a, fmt);

    real_value converted = rounded, cm, cf;
    if (converted.cl == rvc_normal && !test_significand_bit(&converted, 159))
      normalize(&converted);
    std::memset(&cm, 0x5a, sizeof(cm));
    std::memset(&cf, 0xa5, sizeof(cf));
    real_convert(&cm, DFmode, &a);
    real_convert_fmt(&cf, fmt, &a);

    const long image[2] = {static_cast<long>(src.bits() & 0xffffffffu),
                           static_cast<long>(src.bits() & 0xffffffffu)};
    real_value dw, dm, df;
    std::memset(&dw, 0x3c, sizeof(dw));
    std::memset(&dm, 0xc3, sizeof(dm));
    std::memset(&df, 0x66, sizeof(df));
    fmt->decode(fmt, &dw, image);
    real_from_target(&dm, image, DFmode);
    real_from_target_fmt(&df, image, fmt);

    if (std::memcmp(want, by_mode, sizeof(want)) != 0 ||
        std::memcmp(want, by_fmt, sizeof(want)) != 0 ||
        !same_record(converted, cm) || !same_record(converted, cf) ||
        !same_record(dw, dm) || !same_record(dw, df)) {
      failures++;
      const int words = real_format_image_words(fmt);
      ADD_FAILURE() << fmt->name << " variant " << (fmt - variants.data()) % 8
                    << " seed " << seed << " case " << n << " word order "
                    << word_order_option() << "\n  value     " << describe(a)
                    << "\n  image     " << hex_words(want, words)
                    << "\n  by mode   " << hex_words(by_mode, words)
                    << "\n  by fmt    " << hex_words(by_fmt, words)
                    << "\n  converted " << describe(converted)
                    << "\n  by mode   " << describe(cm) << "\n  by fmt    "
                    << describe(cf) << "\n  read      "
                    << hex_words(image, words) << "\n  codec     "
                    << describe(dw) << "\n  by mode   " << describe(dm)
                    << "\n  by fmt    " << describe(df);
    }
  }
}

// MPFR numbers of every precision around 160 bits and far from it, in every
// rounding mode, with exponents up to and past the record's range.
TEST(ReferenceFormats, MpfrReadingMatches) {
  record_source src(kSeed + 2);
  const mpfr_prec_t precs[] = {2, 24, 53, 64, 113, 159, 160, 161, 192, 300};
  const mpfr_rnd_t rnds[] = {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD,
                             MPFR_RNDA};
  mpfr_t m;
  mpfr_init2(m, 2);
  test_util::Mpz z;
  int failures = 0;
  for (int n = 0; n < kCases && failures < 5; n++) {
    const mpfr_prec_t prec = precs[src.below(10)];
    const mpfr_rnd_t rnd = rnds[src.below(5)];
    mpfr_set_prec(m, prec);
    const unsigned k = src.below(64);
    if (k == 0) {
      mpfr_set_nan(m);
    } else if (k == 1) {
      mpfr_set_inf(m, src.below(2) ? 1 : -1);
    } else if (k == 2) {
      mpfr_set_zero(m, src.below(2) ? 1 : -1);
    } else {
      // Random bits with runs of ones, so that rounding to 160 bits carries.
      const unsigned nbits = static_cast<unsigned>(prec);
      mpz_set_ui(z.v, 0);
      for (unsigned b = 0; b < nbits; b += 32) {
        uint32_t word = static_cast<uint32_t>(src.bits());
        if (src.below(3) == 0)
          word = src.below(2) ? 0xffffffffu : 0;
        mpz_mul_2exp(z.v, z.v, 32);
        mpz_add_ui(z.v, z.v, word);
      }
      mpz_setbit(z.v, (nbits + 31) / 32 * 32 - 1);
      if (src.below(2))
        mpz_neg(z.v, z.v);
      long e;
      switch (src.below(4)) {
        case 0:
          e = EXP_LIMIT - static_cast<long>(src.below(4)) + 1;
          break;
        case 1:
          e = -EXP_LIMIT + static_cast<long>(src.below(4)) - 2;
          break;
        default:
          e = static_cast<long>(src.below(4001)) - 2000;
          break;
      }
      // Exact from the integer's top: the exponent comes out as E.
      const long shift = e - static_cast<long>((nbits + 31) / 32 * 32);
      mpfr_set_prec(m, (nbits + 31) / 32 * 32);
      mpfr_set_z_2exp(m, z.v, shift, MPFR_RNDN);
      mpfr_prec_round(m, prec, rnd);
    }
    real_value f, r;
    std::memset(&f, 0x5a, sizeof(f));
    std::memset(&r, 0xa5, sizeof(r));
    real_from_mpfr(&f, m, nullptr, rnd);
    ref::real_from_mpfr(&r, m, rnd);
    if (!same_record(f, r)) {
      failures++;
      char *text = nullptr;
      mpfr_asprintf(&text, "%Ra", m);
      ADD_FAILURE() << "real_from_mpfr seed " << kSeed + 2 << " case " << n
                    << " precision " << prec << " rounding " << rnd
                    << "\n  value     " << text << "\n  reference "
                    << describe(r) << "\n  fast      " << describe(f);
      mpfr_free_str(text);
    }
  }
  mpfr_clear(m);
}

// Decimal text as the compiler writes it: short and long digit strings
// (beyond 160 bits' worth), leading and trailing zeros, a point anywhere,
// exponents small, large and past the record's range.
TEST(ReferenceFormats, DecimalParsingMatches) {
  record_source src(kSeed + 4);
  int failures = 0;
  for (int n = 0; n < kCases && failures < 5; n++) {
    std::string text;
    const unsigned zeros = src.below(4) == 0 ? src.below(30) : 0;
    text.append(zeros, '0');
    const unsigned digits =
        src.below(4) == 0 ? 1 + src.below(80) : 1 + src.below(20);
    for (unsigned i = 0; i < digits; i++)
      text += static_cast<char>('0' + src.below(10));
    if (src.below(3) == 0)
      text.append(src.below(20), '0');
    if (src.below(2))
      text.insert(src.below(static_cast<unsigned>(text.size()) + 1), ".");
    switch (src.below(4)) {
      case 0:
        break;
      case 1:
        text += "e" + std::to_string(static_cast<int>(src.below(801)) - 400);
        break;
      case 2:
        text += "E+" + std::to_string(src.below(5000));
        break;
      default:
        text += "e" + std::to_string(static_cast<long>(src.below(40000001)) -
                                     20000000);
        break;
    }
    real_value f, r;
    const int rf = real_from_string(&f, text.c_str());
    const int rr = ref::read_decimal(&r, text.c_str());
    if (rf != rr || !same_record(f, r)) {
      failures++;
      ADD_FAILURE() << "real_from_string seed " << kSeed + 4 << " case " << n
                    << " text " << text << "\n  reference " << rr << " "
                    << describe(r) << "\n  fast      " << rf << " "
                    << describe(f);
    }
  }
}

// The digit division of the decimal printer: quotients of up to 64 bits,
// divisors normalized or not, remainders zero or not.
TEST(ReferenceFormats, DigitDivisionMatches) {
  record_source src(kSeed + 3);
  int failures = 0;
  for (int n = 0; n < kCases && failures < 5; n++) {
    real_value num, den;
    get_zero(&num, 0);
    get_zero(&den, 0);
    num.cl = den.cl = rvc_normal;
    const int widths[] = {53, 64, 113, SIG_TOTAL_BITS};
    src.significand(den.sig, widths[src.below(4)]);
    if (src.below(64) == 0)
      den.sig[4] &= static_cast<uint32_t>(src.bits()) >> 1;
    const int expd = static_cast<int>(src.below(2001)) - 1000;
    const int k = src.below(8) == 0 ? static_cast<int>(src.below(70)) - 3
                                    : static_cast<int>(src.below(5));
    set_exponent(&den, expd);
    if (src.below(4) == 0) {
      // den times a small integer, shifted into place: exact quotients.
      const uint64_t m = src.bits() & 0xf;
      uint64_t carry = 0;
      for (int i = 0; i < SIG_WORD_COUNT; i++) {
        const uint64_t p = uint64_t{den.sig[i]} * (m | 1) + carry;
        num.sig[i] = static_cast<uint32_t>(p);
        carry = p >> 32;
      }
      while (carry) {
        rshift_significand(&num, &num, 1);
        num.sig[4] |= static_cast<uint32_t>(carry & 1) << 31;
        carry >>= 1;
      }
      normalize(&num);
    } else {
      src.significand(num.sig, widths[src.below(4)]);
    }
    set_exponent(&num, expd + k);
    if (n < 40) {
      // The largest quotients: all ones over a power of two or over all
      // ones less one, at the widest exponent gaps.
      for (uint32_t &w : num.sig)
        w = 0xffffffffu;
      for (uint32_t &w : den.sig)
        w = n % 2 ? 0 : 0xffffffffu;
      den.sig[4] = n % 2 ? 0x80000000u : 0xfffffffeu;
      set_exponent(&num, expd + 60 + n / 8);
    }

    real_value nf = num, nr = num, df = den, dr = den;
    const unsigned long qf = rtd_divmod(&nf, &df);
    const unsigned long qr = ref::rtd_divmod(&nr, &dr);
    if (qf != qr || !same_record(nf, nr) || !same_record(df, dr)) {
      failures++;
      ADD_FAILURE() << "rtd_divmod seed " << kSeed + 3 << " case " << n
                    << "\n  num       " << describe(num) << "\n  den       "
                    << describe(den) << "\n  reference " << qr << " "
                    << describe(nr) << "\n  fast      " << qf << " "
                    << describe(nf);
    }
  }
}

}  // namespace
