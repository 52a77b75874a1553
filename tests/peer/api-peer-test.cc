// The context API against a second opinion: the arbitrary-precision floats
// of a peer library (llvm-22-dev's APFloat), used as a black box through
// its public interface.  Add, subtract, multiply, divide, fused
// multiply-add, the conversion into every other format here, from and to
// 64-bit integers and the rounding to an integral value, in the five
// directions, for the formats both have, on random and boundary operands
// (every class, exponents at the ends of the range and near each other).
// Result images are compared bit for bit and the status flags (the peer's
// opInvalidOp ... opInexact have the bits of real::status) exactly, but for
// the differences in this table, each excused only where its condition
// holds and counted (the counts are printed per format and direction):
//
//   difference                                  | where it is excused
//   --------------------------------------------+---------------------------
//   which NaN (payload, sign, the quiet NaN an  | NaN results: by class
//   invalid operation makes) is each one's own  |
//   the peer raises no underflow for a result   | underflow alone differs,
//   that rounds up to the smallest normal from  | ours raised it, and the
//   below: it judges tininess by the delivered  | result is the smallest
//   result; IEEE's rule after rounding (the     | normal magnitude
//   API's default) rounds with an unbounded     |
//   exponent, and that result is tiny           |
//   the peer raises no overflow when a          | overflow alone differs and
//   direction gives the largest finite value;   | the result is the largest
//   IEEE raises it whenever the rounded result  | finite magnitude
//   lies past the range                         |
//   the peer converts a signalling NaN quiet    | convert of a signalling
//   without invalid                             | NaN: invalid alone differs
//   an infinity into a format without (E4M3FN,  | convert of an infinity:
//   the FNUZ formats): the peer gives the NaN   | ours invalid, the peer's
//   with inexact, the API with invalid          | inexact
//   a division by zero into a format without    | invalid alone differs,
//   infinities: the API adds invalid (the       | with division by zero
//   infinity has no image), the peer does not   |
//   -0 into a format without it (FNUZ): the     | ours no flag, the peer's
//   peer raises inexact for the +0              | inexact
//   the peer's roundToIntegral gives a NaN in   | roundToIntegral of a
//   float8_e3m4, whose largest value (15.5) is  | number in a format whose
//   below 2^p: a fault of the peer              | top binade is below 2^p
//
// (The sqrt has no peer here.  E8M0 and the FP6/FP4 formats have their
// images and roundings compared in small-formats-peer-test; double-double
// is a loose second opinion, see pair_is_close.)
#include <gtest/gtest.h>
#include <llvm/ADT/APFloat.h>
#include <llvm/ADT/APSInt.h>
#include <llvm/ADT/SmallString.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/system.h"
#include "real/api.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"
#include "test-util.h"

namespace {

using llvm::APFloat;
using llvm::APInt;
using llvm::APSInt;
using llvm::fltSemantics;

constexpr int kCases = test_util::kSanitized ? 2000 : 100000;
constexpr uint64_t kSeed = 0x6170692d70656572ull;

struct format_pair {
  const real_format *fmt;
  const fltSemantics &(*peer)();
};

const format_pair kFormats[] = {
    {&ieee_half_format, APFloat::IEEEhalf},
    {&bfloat16_format, APFloat::BFloat},
    {&ieee_single_format, APFloat::IEEEsingle},
    {&ieee_double_format, APFloat::IEEEdouble},
    {&ieee_extended_intel_96_format, APFloat::x87DoubleExtended},
    {&ieee_quad_format, APFloat::IEEEquad},
    {&float8_e5m2_format, APFloat::Float8E5M2},
    {&float8_e4m3_format, APFloat::Float8E4M3},
    {&float8_e3m4_format, APFloat::Float8E3M4},
    {&float8_e4m3fn_format, APFloat::Float8E4M3FN},
    {&float8_e5m2fnuz_format, APFloat::Float8E5M2FNUZ},
    {&float8_e4m3fnuz_format, APFloat::Float8E4M3FNUZ},
    {&float8_e4m3b11fnuz_format, APFloat::Float8E4M3B11FNUZ},
};
const format_pair kPair = {&ibm_extended_format, APFloat::PPCDoubleDouble};

struct direction {
  real::rounding api;
  APFloat::roundingMode peer;
  const char *name;
};
const direction kDirections[] = {
    {real::rounding::ties_to_even, APFloat::rmNearestTiesToEven, "even"},
    {real::rounding::ties_to_away, APFloat::rmNearestTiesToAway, "away"},
    {real::rounding::toward_zero, APFloat::rmTowardZero, "zero"},
    {real::rounding::upward, APFloat::rmTowardPositive, "up"},
    {real::rounding::downward, APFloat::rmTowardNegative, "down"},
};

// Images cross as numbers, most significant word first (real_c's form);
// the peer's double-double holds its high double in its low 64 bits.
bool is_pair(const real_format *fmt) { return fmt == &ibm_extended_format; }

APInt image_of(const real_format *fmt, const real::value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_in_layout(buf, &v.record(), fmt, {true, false});
  uint32_t number[REAL_MAX_IMAGE_WORDS] = {};
  real_image_to_number_in_order(fmt, buf, number, true);
  const int n = real_format_image_words(fmt);
  std::vector<uint64_t> words((n + 1) / 2);
  for (int i = 0; i < n; i++)
    words[i / 2] |= uint64_t{number[n - 1 - i]} << (32 * (i % 2));
  if (is_pair(fmt))
    std::swap(words[0], words[1]);
  return APInt(real_format_image_bits(fmt), words);
}

real::value value_of(const real_format *fmt, const APInt &image) {
  const int n = real_format_image_words(fmt);
  std::vector<uint64_t> words(image.getRawData(),
                              image.getRawData() + image.getNumWords());
  words.resize((n + 1) / 2);
  if (is_pair(fmt))
    std::swap(words[0], words[1]);
  uint32_t number[REAL_MAX_IMAGE_WORDS] = {};
  for (int i = 0; i < n; i++)
    number[n - 1 - i] = static_cast<uint32_t>(words[i / 2] >> (32 * (i % 2)));
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_image_from_number_in_order(fmt, number, buf, true);
  real_value r;
  real_from_target_in_layout(&r, buf, fmt, {true, false});
  return real::value(r);
}

APFloat peer_of(const format_pair &f, const real::value &v) {
  return APFloat(f.peer(), image_of(f.fmt, v));
}

// A random value of FMT: zeros, infinities and NaNs (quiet and signalling)
// now and then, otherwise a random significand (sometimes short) at an
// exponent anywhere, at the ends of the range, or near a pivot that the
// operands share.
real::value random_value(std::mt19937_64 &gen, const real_format *fmt,
                         int pivot) {
  real_value r;
  switch (gen() % 32) {
    case 0:
      get_zero(&r, static_cast<int>(gen() % 2));
      real_convert_fmt(&r, fmt, &r);
      return real::value(r);
    case 1:
      get_inf(&r, static_cast<int>(gen() % 2));
      real_convert_fmt(&r, fmt, &r);
      return real::value(r);
    case 2: {
      real::context ctx;
      real::value v;
      real::from_text(ctx, fmt, gen() % 2 ? "nan" : "-snan", &v);
      return v;
    }
    default:
      break;
  }
  r = test_util::random_boundary_normal(gen, fmt, pivot);
  real_convert_fmt(&r, fmt, &r);
  return real::value(r);
}

// A random int64: any bits, or a short one.
int64_t random_integer(std::mt19937_64 &gen) {
  return static_cast<int64_t>(gen()) >> (gen() % 64);
}

enum op {
  op_add,
  op_sub,
  op_mul,
  op_div,
  op_fma,
  op_convert,
  op_from_int,
  op_to_int,
  op_integral,
  op_count
};
const char *const kOpNames[] = {"add",      "subtract", "multiply",
                                "divide",   "fma",      "convert",
                                "from_int", "to_int",   "integral"};

// Whether V is FMT's smallest normal magnitude or its largest finite one.
bool is_smallest_normal(const real_format *fmt, const real::value &v) {
  const real_value &r = v.record();
  return r.cl == rvc_normal && exponent_of(&r) == fmt->emin &&
         r.sig[SIG_WORD_COUNT - 1] == SIG_TOP_WORD_MSB &&
         r.sig[SIG_WORD_COUNT - 2] == 0 && r.sig[SIG_WORD_COUNT - 3] == 0 &&
         r.sig[SIG_WORD_COUNT - 4] == 0 && r.sig[SIG_WORD_COUNT - 5] == 0;
}

bool is_largest_finite(const real_format *fmt, const real::value &v) {
  real_value max;
  real_max_finite(&max, v.is_negative(), fmt);
  return v.record().cl == rvc_normal && real_identical(&max, &v.record());
}

struct outcome {
  real::value value;  // the result in the result format
  real::status flags;
  int64_t integer = 0;  // op_to_int
};

std::string describe(const real_format *fmt, const real::value &v) {
  const APInt image = image_of(fmt, v);
  llvm::SmallString<64> s;
  image.toStringUnsigned(s, 16);
  return "0x" + std::string(s.begin(), s.end());
}

// The rows of the table above where the flags differ.
enum excuse {
  excuse_smallest_normal,
  excuse_overflow_to_largest,
  excuse_signalling_convert,
  excuse_infinity_into_format_without,
  excuse_division_by_zero_without_infinity,
  excuse_peer_integral_nan,
  excuse_negative_zero_without,
  excuse_count
};
const char *const kExcuseNames[] = {"underflow at the smallest normal",
                                    "overflow to the largest finite",
                                    "signalling NaN converted",
                                    "infinity into a format without",
                                    "division by zero without infinities",
                                    "peer's roundToIntegral NaN",
                                    "-0 into a format without"};

// The comparer of one format and direction; reports at most ten failures.
struct checker {
  const format_pair &f;
  const direction &dir;
  int failures = 0;
  long excused[excuse_count] = {};

  // The row that excuses OURS against PEER, or excuse_count.
  excuse excuse_for(op o, const real_format *rfmt, const real::value &a,
                    const outcome &ours, const outcome &peer) const {
    const real::status x = ours.flags, y = peer.flags;
    if (o != op_to_int && (x ^ y) == real::status_underflow &&
        (x & real::status_underflow) && is_smallest_normal(rfmt, ours.value))
      return excuse_smallest_normal;
    if (o != op_to_int && (x ^ y) == real::status_overflow &&
        (x & real::status_overflow) && is_largest_finite(rfmt, ours.value))
      return excuse_overflow_to_largest;
    if (o == op_convert && a.is_signalling() &&
        (x ^ y) == real::status_invalid && (x & real::status_invalid))
      return excuse_signalling_convert;
    if (o == op_convert && a.is_inf() && !rfmt->has_inf &&
        x == real::status_invalid && y == real::status_inexact)
      return excuse_infinity_into_format_without;
    if (!rfmt->has_inf && (x ^ y) == real::status_invalid &&
        (x & real::status_division_by_zero))
      return excuse_division_by_zero_without_infinity;
    if (o == op_convert && a.is_zero() && a.is_negative() &&
        !rfmt->has_signed_zero && x == 0 && y == real::status_inexact)
      return excuse_negative_zero_without;
    return excuse_count;
  }

  void check(int i, op o, const real_format *rfmt, const real::value &a,
             const outcome &ours, const outcome &peer,
             const std::string &operands) {
    bool same_value;
    if (o == op_to_int) {
      same_value = (ours.flags & real::status_invalid) != 0 ||
                   ours.integer == peer.integer;
    } else if (ours.value.is_nan() || peer.value.is_nan()) {
      same_value = ours.value.is_nan() && peer.value.is_nan();
    } else {
      same_value = image_of(rfmt, ours.value) == image_of(rfmt, peer.value);
    }
    if (o == op_integral && rfmt->emax < rfmt->p && peer.value.is_nan() &&
        !a.is_nan() && !ours.value.is_nan()) {
      excused[excuse_peer_integral_nan]++;
      return;
    }
    bool same_flags = ours.flags == peer.flags;
    if (!same_flags) {
      const excuse e = excuse_for(o, rfmt, a, ours, peer);
      if (e != excuse_count) {
        excused[e]++;
        same_flags = true;
      }
    }
    if ((same_value && same_flags) || ++failures > 10)
      return;
    ADD_FAILURE() << f.fmt->name << " " << kOpNames[o] << " " << dir.name
                  << " case " << i << " (seed " << kSeed << "): " << operands
                  << ": peer "
                  << (o == op_to_int ? std::to_string(peer.integer)
                                     : describe(rfmt, peer.value))
                  << " flags " << peer.flags << ", real "
                  << (o == op_to_int ? std::to_string(ours.integer)
                                     : describe(rfmt, ours.value))
                  << " flags " << ours.flags;
  }
};

unsigned status_of(APFloat::opStatus s) { return static_cast<unsigned>(s); }

// Every operation in turn, kCases of each, in the direction DIR.
void peer_matches_in(const format_pair &f, const direction &dir) {
  const real_format *fmt = f.fmt;
  {
    std::mt19937_64 gen(kSeed);
    real::context ctx;
    ctx.set_rounding(dir.api);
    checker c{f, dir};
    for (int i = 0; i < kCases * op_count; i++) {
      const op o = static_cast<op>(i % op_count);
      const int pivot =
          fmt->emin + static_cast<int>(gen() % (fmt->emax - fmt->emin));
      const real::value a = random_value(gen, fmt, pivot),
                        b = random_value(gen, fmt, pivot),
                        cc = random_value(gen, fmt, pivot);
      const format_pair &target = kFormats[gen() % std::size(kFormats)];
      const int64_t n = random_integer(gen);
      APFloat pa = peer_of(f, a), pb = peer_of(f, b), pc = peer_of(f, cc);
      const real_format *rfmt = o == op_convert ? target.fmt : fmt;
      outcome ours, peer;
      ctx.clear();
      APFloat::opStatus s = APFloat::opOK;
      switch (o) {
        case op_add:
          ours.value = real::add(ctx, fmt, a, b);
          s = pa.add(pb, dir.peer);
          break;
        case op_sub:
          ours.value = real::subtract(ctx, fmt, a, b);
          s = pa.subtract(pb, dir.peer);
          break;
        case op_mul:
          ours.value = real::multiply(ctx, fmt, a, b);
          s = pa.multiply(pb, dir.peer);
          break;
        case op_div:
          ours.value = real::divide(ctx, fmt, a, b);
          s = pa.divide(pb, dir.peer);
          break;
        case op_fma:
          ours.value = real::fma(ctx, fmt, a, b, cc);
          s = pa.fusedMultiplyAdd(pb, pc, dir.peer);
          break;
        case op_convert: {
          ours.value = real::convert(ctx, target.fmt, a);
          bool loses;
          s = pa.convert(target.peer(), dir.peer, &loses);
          break;
        }
        case op_from_int:
          ours.value = real::from_int64(ctx, fmt, n);
          s = pa.convertFromAPInt(APInt(64, static_cast<uint64_t>(n), true),
                                  true, dir.peer);
          break;
        case op_to_int: {
          ours.integer = real::to_int64(ctx, a);
          APSInt out(64, false);
          bool exact;
          s = pa.convertToInteger(out, dir.peer, &exact);
          peer.integer = out.getSExtValue();
          break;
        }
        case op_integral:
          ours.value = real::round_to_integral_exact(ctx, fmt, a);
          s = pa.roundToIntegral(dir.peer);
          break;
        default:
          break;
      }
      ours.flags = ctx.flags();
      peer.flags = status_of(s);
      if (o != op_to_int)
        peer.value = value_of(rfmt, pa.bitcastToAPInt());
      const std::string operands =
          o == op_from_int
              ? std::to_string(n)
              : describe(fmt, a) + ", " + describe(fmt, b) + ", " +
                    describe(fmt, cc) +
                    (o == op_convert ? std::string(" to ") + target.fmt->name
                                     : "");
      c.check(i, o, rfmt, a, ours, peer, operands);
    }
    std::string line = std::string(fmt->name) + " " + dir.name + ":";
    for (int e = 0; e < excuse_count; e++)
      if (c.excused[e] != 0)
        line += std::string(" ") + kExcuseNames[e] + " " +
                std::to_string(c.excused[e]) + ";";
    std::printf("%s\n", line.c_str());
  }
}

// The five directions at once, one thread each.
void peer_matches(const format_pair &f) {
  std::vector<std::thread> threads;
  for (const direction &dir : kDirections)
    threads.emplace_back(peer_matches_in, std::cref(f), std::cref(dir));
  for (std::thread &t : threads)
    t.join();
}

class ApiPeer : public ::testing::TestWithParam<format_pair> {};

TEST_P(ApiPeer, OperationsInEveryDirection) { peer_matches(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Formats, ApiPeer, ::testing::ValuesIn(kFormats),
                         [](const auto &info) {
                           return std::string(info.param.fmt->name);
                         });

// Whether the finite V lies beyond FMT's largest finite value (a pair
// whose low double is too large for its high one).
bool beyond_largest(const real_format *fmt, const real::value &v) {
  if (v.is_nan() || v.is_inf())
    return false;
  mpfr_t x, max;
  mpfr_inits2(2200, x, max, static_cast<mpfr_ptr>(nullptr));
  test_util::to_mpfr(x, v.record());
  test_util::largest_finite(max, fmt);
  const bool beyond = mpfr_cmpabs(x, max) > 0;
  mpfr_clears(x, max, static_cast<mpfr_ptr>(nullptr));
  return beyond;
}

// Double-double, loosely: the peer's pair arithmetic is not rounded once at
// 106 bits (its directed sums are off by up to about 2^-103 of their
// magnitude), so a result only has to lie within 2^-100 of its magnitude
// of ours, where both are finite and in binary64's normal range with room
// for the low double (above 2^-969); NaNs by class; no flags.  Seen of the
// peer and not held against it: an infinite product or quotient of the
// wrong sign (Inf * -x = +Inf), an infinity where a direction leads to
// the largest finite pair, a pair past the largest finite one (a low
// double too large for its high one) where the sum overflows, and a pair
// narrowed to binary64 in a directed mode by its high double alone (the
// low double's sign ignored), so that conversion is compared in the
// nearest modes only.
void pair_is_close(const direction &dir) {
  const format_pair &f = kPair;
  const real_format *fmt = f.fmt;
  std::mt19937_64 gen(kSeed);
  real::context ctx;
  ctx.set_rounding(dir.api);
  int failures = 0;
  long compared = 0;
  mpfr_t x, y, d;
  mpfr_inits2(2200, x, y, d, static_cast<mpfr_ptr>(nullptr));
  for (int i = 0; i < kCases * op_count; i++) {
    const op o = static_cast<op>(i % op_count);
    const int pivot =
        fmt->emin + static_cast<int>(gen() % (fmt->emax - fmt->emin));
    const real::value a = random_value(gen, fmt, pivot),
                      b = random_value(gen, fmt, pivot),
                      cc = random_value(gen, fmt, pivot);
    const int64_t n = random_integer(gen);
    APFloat pa = peer_of(f, a), pb = peer_of(f, b), pc = peer_of(f, cc);
    real::value ours;
    int64_t ours_int = 0, peer_int = 0;
    bool invalid_int = false;
    switch (o) {
      case op_add:
        ours = real::add(ctx, fmt, a, b);
        pa.add(pb, dir.peer);
        break;
      case op_sub:
        ours = real::subtract(ctx, fmt, a, b);
        pa.subtract(pb, dir.peer);
        break;
      case op_mul:
        ours = real::multiply(ctx, fmt, a, b);
        pa.multiply(pb, dir.peer);
        break;
      case op_div:
        ours = real::divide(ctx, fmt, a, b);
        pa.divide(pb, dir.peer);
        break;
      case op_fma:
        ours = real::fma(ctx, fmt, a, b, cc);
        pa.fusedMultiplyAdd(pb, pc, dir.peer);
        break;
      case op_convert: {
        // Into binary64 and back.
        ours = real::convert(ctx, &ieee_double_format, a);
        bool loses;
        pa.convert(APFloat::IEEEdouble(), dir.peer, &loses);
        pa.convert(f.peer(), dir.peer, &loses);
        break;
      }
      case op_from_int:
        ours = real::from_int64(ctx, fmt, n);
        pa.convertFromAPInt(APInt(64, static_cast<uint64_t>(n), true), true,
                            dir.peer);
        break;
      case op_to_int: {
        ctx.clear();
        ours_int = real::to_int64(ctx, a);
        invalid_int = ctx.test(real::status_invalid);
        APSInt out(64, false);
        bool exact;
        pa.convertToInteger(out, dir.peer, &exact);
        peer_int = out.getSExtValue();
        break;
      }
      case op_integral:
        ours = real::round_to_integral_exact(ctx, fmt, a);
        pa.roundToIntegral(dir.peer);
        break;
      default:
        break;
    }
    bool close = true;
    std::string got, want;
    if (o == op_to_int) {
      close = invalid_int || ours_int == peer_int;
      got = std::to_string(ours_int), want = std::to_string(peer_int);
    } else {
      const real::value peer = value_of(fmt, pa.bitcastToAPInt());
      got = describe(fmt, ours), want = describe(fmt, peer);
      if (ours.is_nan() || peer.is_nan()) {
        close = ours.is_nan() && peer.is_nan();
      } else if (ours.is_inf() || peer.is_inf()) {
        // The peer's sign of an infinite product or quotient, and its
        // infinity where a direction leads to the largest finite value,
        // are its own.
        close = (ours.is_inf() && peer.is_inf()) ||
                (peer.is_inf() && is_largest_finite(fmt, ours)) ||
                (ours.is_inf() && beyond_largest(fmt, peer));
      } else if (o == op_convert && dir.api != real::rounding::ties_to_even &&
                 dir.api != real::rounding::ties_to_away) {
        // The peer narrows a pair to binary64 by its high double in the
        // directed modes, whatever the low one's sign.
        close = true;
      } else {
        test_util::to_mpfr(x, ours.record());
        test_util::to_mpfr(y, peer.record());
        if (!mpfr_zero_p(x) && mpfr_get_exp(x) > fmt->emin &&
            mpfr_get_exp(x) < fmt->emax - 1) {
          compared++;
          mpfr_sub(d, x, y, MPFR_RNDN);
          mpfr_abs(d, d, MPFR_RNDN);
          mpfr_mul_2si(d, d, 100, MPFR_RNDN);
          close = mpfr_cmpabs(d, x) <= 0;
        }
      }
    }
    if (!close && ++failures <= 10)
      ADD_FAILURE() << "ibm_extended " << kOpNames[o] << " " << dir.name
                    << " case " << i << " (seed " << kSeed
                    << "): " << describe(fmt, a) << ", " << describe(fmt, b)
                    << ", " << describe(fmt, cc) << ", " << n << ": peer "
                    << want << ", real " << got;
  }
  mpfr_clears(x, y, d, static_cast<mpfr_ptr>(nullptr));
  std::printf("ibm_extended %s: %ld finite results compared\n", dir.name,
              compared);
}

TEST(ApiPeer, DoubleDoubleIsClose) {
  std::vector<std::thread> threads;
  for (const direction &dir : kDirections)
    threads.emplace_back(pair_is_close, std::cref(dir));
  for (std::thread &t : threads)
    t.join();
}

}  // namespace
