// The small binary formats (bfloat16, tf32, FP8, FP6, FP4, E8M0) against an
// independent peer: the arbitrary-precision floats of a peer library, used as
// a black box through its public interface.  Every image of the 4-, 6-, 8-
// and 16-bit formats is decoded and written again, every operand pair of the
// 8-bit formats goes through the four operations, and random doubles,
// 160-bit values and decimal text are rounded into each format.  Images are
// compared bit for bit; the only differences allowed are the choices this
// library makes on purpose, each named in allowed_difference.
#include <gtest/gtest.h>
#include <llvm/ADT/APFloat.h>
#include <llvm/Support/Error.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "test-util.h"

namespace {

using llvm::APFloat;
using llvm::APInt;
using llvm::fltSemantics;

struct format_pair {
  const real_format *fmt;
  const fltSemantics &(*peer)();
};

const format_pair kFormats[] = {
    {&bfloat16_format, APFloat::BFloat},
    {&tf32_format, APFloat::FloatTF32},
    {&float8_e5m2_format, APFloat::Float8E5M2},
    {&float8_e4m3_format, APFloat::Float8E4M3},
    {&float8_e3m4_format, APFloat::Float8E3M4},
    {&float8_e4m3fn_format, APFloat::Float8E4M3FN},
    {&float8_e4m3fnuz_format, APFloat::Float8E4M3FNUZ},
    {&float8_e5m2fnuz_format, APFloat::Float8E5M2FNUZ},
    {&float8_e4m3b11fnuz_format, APFloat::Float8E4M3B11FNUZ},
    {&float8_e8m0fnu_format, APFloat::Float8E8M0FNU},
    {&float6_e3m2fn_format, APFloat::Float6E3M2FN},
    {&float6_e2m3fn_format, APFloat::Float6E2M3FN},
    {&float4_e2m1fn_format, APFloat::Float4E2M1FN},
};

constexpr APFloat::roundingMode kNearest = APFloat::rmNearestTiesToEven;

int bits_of(const real_format *fmt) { return real_format_image_bits(fmt); }

uint32_t our_image(const real_format *fmt, const real_value &v) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v, fmt);
  return image_word(buf[0]);
}

real_value our_value(const real_format *fmt, uint32_t image) {
  long buf[REAL_MAX_IMAGE_WORDS] = {static_cast<long>(image)};
  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return r;
}

uint32_t peer_image(const APFloat &f) {
  return static_cast<uint32_t>(f.bitcastToAPInt().getZExtValue());
}

APFloat peer_value(const format_pair &f, uint32_t image) {
  return APFloat(f.peer(), APInt(bits_of(f.fmt), image));
}

// X rounded into FMT's peer semantics.
APFloat peer_rounded(const format_pair &f, APFloat x) {
  bool loses_info;
  x.convert(f.peer(), kNearest, &loses_info);
  return x;
}

// The value the image carries, as a double (every value of these formats is
// one), or a NaN.
double our_double(const real_format *fmt, uint32_t image) {
  const real_value v = our_value(fmt, image);
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &v, &ieee_double_format);
  const uint64_t hi = image_word(buf[word_order_option() ? 0 : 1]);
  const uint64_t lo = image_word(buf[word_order_option() ? 1 : 0]);
  const uint64_t bits = hi << 32 | lo;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

double peer_double(const APFloat &x) {
  return peer_rounded({&ieee_double_format, APFloat::IEEEdouble}, x)
      .convertToDouble();
}

// The peer reads TEXT into P, rounding once; false when it refuses it.
bool peer_read(APFloat &p, const std::string &text) {
  llvm::Expected<APFloat::opStatus> status =
      p.convertFromString(text, kNearest);
  if (status)
    return true;
  llvm::consumeError(status.takeError());
  return false;
}

std::string hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%x", v);
  return s;
}

// What rounding an input of this kind into FMT does on purpose differently
// from the peer.
struct input_kind {
  bool nan, inf, negative_nonzero;
};

// The images differ only as the library chooses to: into E8M0 a negative
// nonzero value is the NaN (the peer drops the sign); into FP6 and FP4,
// which have neither, an infinity or a NaN is the largest magnitude of its
// sign (the peer gives a zero).
bool allowed_difference(const real_format *fmt, const input_kind &in,
                        uint32_t ours) {
  if (!fmt->has_sign && in.negative_nonzero)
    return ours == 0xff;
  if (!fmt->has_nans && !fmt->has_inf && (in.nan || in.inf)) {
    real_value max;
    real_max_finite(&max, 0, fmt);
    const uint32_t mag = our_image(fmt, max);
    return (ours & mag) == mag;
  }
  return false;
}

input_kind kind_of(const APFloat &x) {
  return {x.isNaN(), x.isInfinity(),
          x.isNegative() && !x.isZero() && !x.isNaN()};
}

// Compares our image of an input with the peer's.  NaNs compare by class:
// the payload of a NaN rounded from a wider one, and the sign of the NaN an
// invalid operation makes (negative here, as the library makes it for every
// format), are each library's own.
class image_checker {
 public:
  explicit image_checker(const real_format *fmt) : fmt_(fmt) {}
  // False (and a failure reported) when the images differ without a
  // documented reason.
  bool same(uint32_t ours, uint32_t peer, const input_kind &in,
            const std::string &what) {
    checked_++;
    if (ours == peer)
      return true;
    if (allowed_difference(fmt_, in, ours)) {
      allowed_++;
      return true;
    }
    const real_value o = our_value(fmt_, ours);
    const real_value p = our_value(fmt_, peer);
    if (o.cl == rvc_nan && p.cl == rvc_nan)
      return true;
    if (++failures_ <= 10)
      ADD_FAILURE() << fmt_->name << ": " << what << " ours " << hex(ours)
                    << " peer " << hex(peer);
    return false;
  }
  bool stop() const { return failures_ > 10; }
  int checked() const { return checked_; }

 private:
  const real_format *fmt_;
  int checked_ = 0, allowed_ = 0, failures_ = 0;
};

// Every image decodes to the peer's value and is written again as itself;
// the peer's rounding of our value agrees too.
TEST(SmallFormatsPeer, EveryImageDecodesAndEncodes) {
  for (const format_pair &f : kFormats) {
    if (bits_of(f.fmt) > 16)
      continue;
    SCOPED_TRACE(f.fmt->name);
    image_checker check(f.fmt);
    for (uint32_t image = 0; image < (1u << bits_of(f.fmt)); image++) {
      const APFloat peer = peer_value(f, image);
      const real_value ours = our_value(f.fmt, image);
      const double od = our_double(f.fmt, image);
      const double pd = peer_double(peer);
      if (peer.isNaN()) {
        EXPECT_EQ(ours.cl, rvc_nan) << hex(image);
      } else {
        EXPECT_TRUE(od == pd && std::signbit(od) == std::signbit(pd))
            << hex(image) << " ours " << od << " peer " << pd;
      }
      // Written again: itself, which is the peer's image of the value too.
      check.same(our_image(f.fmt, ours), image, kind_of(peer),
                 "image " + hex(image));
    }
  }
}

// The result of OP on the decoded operands, rounded to FMT once.
uint32_t our_operation(const real_format *fmt, int op, uint32_t a, uint32_t b) {
  const real_value x = our_value(fmt, a), y = our_value(fmt, b);
  real_value r;
  real_arithmetic(&r, op, &x, &y);
  return our_image(fmt, r);
}

APFloat peer_operation(int op, APFloat x, const APFloat &y) {
  switch (op) {
    case PLUS_EXPR:
      x.add(y, kNearest);
      break;
    case MINUS_EXPR:
      x.subtract(y, kNearest);
      break;
    case MULT_EXPR:
      x.multiply(y, kNearest);
      break;
    default:
      x.divide(y, kNearest);
      break;
  }
  return x;
}

// A NaN operand of an IEEE-like format propagates: the NaN is checked by
// class and sign, and its sign is the operand's in both libraries only by
// convention, so pairs with NaN operands are compared by class.
TEST(SmallFormatsPeer, EveryOperandPairOfTheEightBitFormats) {
  const int ops[] = {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR};
  const char *names[] = {"+", "-", "*", "/"};
  for (const format_pair &f : kFormats) {
    if (bits_of(f.fmt) != 8)
      continue;
    SCOPED_TRACE(f.fmt->name);
    image_checker check(f.fmt);
    for (int k = 0; k < 4 && !check.stop(); k++)
      for (uint32_t a = 0; a < 256; a++)
        for (uint32_t b = 0; b < 256; b++) {
          const APFloat x = peer_value(f, a), y = peer_value(f, b);
          const APFloat z = peer_operation(ops[k], x, y);
          const uint32_t ours = our_operation(f.fmt, ops[k], a, b);
          if (x.isNaN() || y.isNaN()) {
            EXPECT_EQ(our_value(f.fmt, ours).cl, rvc_nan)
                << hex(a) << names[k] << hex(b);
            continue;
          }
          // The exact result decides what is allowed, as in a conversion.
          APFloat exact = x;
          bool loses;
          exact.convert(APFloat::IEEEquad(), kNearest, &loses);
          APFloat wy = y;
          wy.convert(APFloat::IEEEquad(), kNearest, &loses);
          exact = peer_operation(ops[k], exact, wy);
          check.same(ours, peer_image(z), kind_of(exact),
                     hex(a) + names[k] + hex(b));
        }
    EXPECT_EQ(check.checked() > 0, true);
  }
}

// The IEEE operations the peer has (remainder, fmod and fused multiply-add)
// in the formats without infinities: every operand pair of the 8-, 6- and
// 4-bit ones through remainder and fmod, random triples through fma.  The
// exact result, computed in quad by the peer, decides what is allowed, as
// for the four operations.
TEST(SmallFormatsPeer, RemainderFmodAndFmaWithoutInfinities) {
  std::mt19937_64 gen(0x6e6f2d696e66ull);
  for (const format_pair &f : kFormats) {
    if (f.fmt->has_inf || bits_of(f.fmt) > 8)
      continue;
    SCOPED_TRACE(f.fmt->name);
    image_checker check(f.fmt);
    const uint32_t images = 1u << bits_of(f.fmt);
    bool loses;
    const auto quad = [&](uint32_t image) {
      APFloat q = peer_value(f, image);
      q.convert(APFloat::IEEEquad(), kNearest, &loses);
      return q;
    };
    for (uint32_t a = 0; a < images && !check.stop(); a++)
      for (uint32_t b = 0; b < images; b++) {
        const real_value x = our_value(f.fmt, a), y = our_value(f.fmt, b);
        if (x.cl == rvc_nan || y.cl == rvc_nan)
          continue;
        for (const bool remainder_p : {true, false}) {
          real_value r;
          APFloat z = peer_value(f, a), exact = quad(a);
          if (remainder_p) {
            real_remainder(&r, f.fmt, &x, &y);
            z.remainder(peer_value(f, b));
            exact.remainder(quad(b));
          } else {
            real_fmod(&r, f.fmt, &x, &y);
            z.mod(peer_value(f, b));
            exact.mod(quad(b));
          }
          check.same(our_image(f.fmt, r), peer_image(z), kind_of(exact),
                     hex(a) + (remainder_p ? " rem " : " fmod ") + hex(b));
        }
      }
    for (int i = 0; i < 100000 && !check.stop(); i++) {
      const uint32_t a = gen() % images, b = gen() % images, c = gen() % images;
      const real_value x = our_value(f.fmt, a), y = our_value(f.fmt, b),
                       w = our_value(f.fmt, c);
      if (x.cl == rvc_nan || y.cl == rvc_nan || w.cl == rvc_nan)
        continue;
      real_value r;
      real_fma(&r, f.fmt, &x, &y, &w);
      APFloat z = peer_value(f, a), exact = quad(a);
      z.fusedMultiplyAdd(peer_value(f, b), peer_value(f, c), kNearest);
      exact.fusedMultiplyAdd(quad(b), quad(c), kNearest);
      check.same(our_image(f.fmt, r), peer_image(z), kind_of(exact),
                 "fma " + hex(a) + " " + hex(b) + " " + hex(c));
    }
    EXPECT_GT(check.checked(), 0);
  }
}

// Random doubles: uniform images, and values k * 2^e around each format's
// range whose few significant bits make ties and near-ties common.
double random_double(std::mt19937_64 &gen, const real_format *fmt) {
  switch (gen() % 3) {
    case 0: {
      const uint64_t bits = gen();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    default: {
      const int span = fmt->emax - fmt->emin + fmt->p + 6;
      const int e = fmt->emin - fmt->p - 3 + static_cast<int>(gen() % span);
      const int width = fmt->p + 1 + static_cast<int>(gen() % 40);
      const uint64_t k = gen() >> (64 - width) | 1;
      const double d = std::ldexp(static_cast<double>(k), e - width);
      return gen() % 2 ? -d : d;
    }
  }
}

real_value record_of_double(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  const uint32_t hi = static_cast<uint32_t>(bits >> 32);
  const uint32_t lo = static_cast<uint32_t>(bits);
  buf[word_order_option() ? 0 : 1] = hi;
  buf[word_order_option() ? 1 : 0] = lo;
  real_value r;
  real_from_target_fmt(&r, buf, &ieee_double_format);
  return r;
}

TEST(SmallFormatsPeer, RandomDoublesRoundAsThePeerRounds) {
  const uint64_t seed = 22001;
  std::mt19937_64 gen(seed);
  for (const format_pair &f : kFormats) {
    SCOPED_TRACE(std::string(f.fmt->name) + " seed " + std::to_string(seed));
    image_checker check(f.fmt);
    const double specials[] = {0.0,  -0.0,  HUGE_VAL, -HUGE_VAL, NAN,  -NAN,
                               1e30, -1e30, 464.0,    1.5,       0.75, 1e-300};
    for (double d : specials) {
      const APFloat p = peer_rounded(f, APFloat(d));
      check.same(our_image(f.fmt, record_of_double(d)), peer_image(p),
                 kind_of(APFloat(d)), std::to_string(d));
    }
    for (int n = 0; n < 1000000 && !check.stop(); n++) {
      const double d = random_double(gen, f.fmt);
      const APFloat p = peer_rounded(f, APFloat(d));
      char text[40];
      std::snprintf(text, sizeof text, "%a", d);
      check.same(our_image(f.fmt, record_of_double(d)), peer_image(p),
                 kind_of(APFloat(d)), text);
    }
  }
}

// Random 160-bit values written as exact hexadecimal text, which the peer
// rounds straight into the format.
TEST(SmallFormatsPeer, Random160BitValuesRoundAsThePeerRounds) {
  const uint64_t seed = 22002;
  std::mt19937_64 gen(seed);
  for (const format_pair &f : kFormats) {
    SCOPED_TRACE(std::string(f.fmt->name) + " seed " + std::to_string(seed));
    image_checker check(f.fmt);
    for (int n = 0; n < 1000000 && !check.stop(); n++) {
      real_value v = test_util::random_full_normal(gen);
      const int span = f.fmt->emax - f.fmt->emin + f.fmt->p + 6;
      set_exponent(&v,
                   f.fmt->emin - f.fmt->p - 3 + static_cast<int>(gen() % span));
      // Ties: the bits below the format's precision plus one cleared.
      if (gen() % 2)
        clear_significand_below(&v, SIG_TOTAL_BITS - f.fmt->p - 1);
      v.sign = gen() % 2;
      char text[80];
      real_to_hexadecimal(text, &v, sizeof text, 0, 0);
      APFloat p(f.peer());
      ASSERT_TRUE(peer_read(p, text)) << text;
      check.same(our_image(f.fmt, v), peer_image(p),
                 {false, false, v.sign == 1}, text);
    }
  }
}

// Decimal text: random digit strings across the range, and the exact
// midpoints between neighbouring values with a nudge either way.
TEST(SmallFormatsPeer, DecimalTextReadsAsThePeerReadsIt) {
  const uint64_t seed = 22003;
  std::mt19937_64 gen(seed);
  for (const format_pair &f : kFormats) {
    SCOPED_TRACE(std::string(f.fmt->name) + " seed " + std::to_string(seed));
    image_checker check(f.fmt);
    auto compare = [&](const std::string &text) {
      real_value v;
      real_from_string(&v, text.c_str());
      APFloat p(f.peer());
      ASSERT_TRUE(peer_read(p, text)) << text;
      APFloat wide(APFloat::IEEEquad());
      ASSERT_TRUE(peer_read(wide, text)) << text;
      check.same(our_image(f.fmt, v), peer_image(p), kind_of(wide), text);
    };
    for (int n = 0; n < 20000 && !check.stop(); n++) {
      std::string text = gen() % 2 ? "-" : "";
      const int digits = 1 + static_cast<int>(gen() % 25);
      for (int i = 0; i < digits; i++) {
        text += static_cast<char>('0' + gen() % 10);
        if (i == 0)
          text += '.';
      }
      // Decimal exponents a little beyond the binary range.
      const int lo = (f.fmt->emin - f.fmt->p - 4) * 30103 / 100000;
      const int hi = f.fmt->emax * 30103 / 100000 + 2;
      text += "e" + std::to_string(lo + static_cast<int>(gen() % (hi - lo)));
      compare(text);
    }
    // Midpoints of the first images upward, exact in a double.
    const int images = bits_of(f.fmt) > 8 ? 4000 : 1 << bits_of(f.fmt);
    for (int i = 0; i + 1 < images && !check.stop(); i++) {
      const double a = our_double(f.fmt, i), b = our_double(f.fmt, i + 1);
      if (!std::isfinite(a) || !std::isfinite(b))
        continue;
      const double mid = a / 2 + b / 2;
      // Every digit of the midpoint, then the same with a 1 far below it.
      char text[1200];
      std::snprintf(text, sizeof text, "%.800f", mid);
      std::string s = text;
      while (s.back() == '0')
        s.pop_back();
      compare(s);
      compare(s + "00000000000000000001");
    }
  }
}

}  // namespace
