// The same work through this library, LLVM's APFloat, MPFR emulating the
// format and the host's C library and arithmetic: parse decimal text to a
// target image, add, multiply and divide two images, narrow a format, and
// print significant digits, for IEEE double and quad.  Every library gets the
// same fixed-seed operands.  After the runs the program prints a Markdown
// table of the median times per operation with the ratios ours / APFloat and
// ours / MPFR.
#include <cstddef>

// clang++ knows the binary128 type only as __float128; glibc and MPFR
// declare their binary128 functions with _Float128, the same type.
#if defined(__clang__) && !defined(__STDC_IEC_60559_TYPES__)
typedef __float128 _Float128;
// glibc's strtof128 and strfromf128 are declared by hand in this branch, in terms of the typedef
// above; the size_t parameter is why <cstddef> is included before everything else.
extern "C" _Float128 strtof128(const char *, char **);
extern "C" int strfromf128(char *, size_t, const char *, _Float128);
#endif
// Must come before <mpfr.h>: the header declares mpfr_set_float128 and mpfr_get_float128, used by
// the quad runs below, only when this macro is already defined.
#define MPFR_WANT_FLOAT128 1
#include <benchmark/benchmark.h>
#include <llvm/ADT/APFloat.h>
#include <llvm/ADT/APInt.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/Support/Error.h>
#include <mpfr.h>

#ifdef REAL_BENCH_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/options.h"
#include "real/real.h"

namespace {

// The operands use this seed, the short and long text classes kSeed + 1 and the named data sets
// kSeed + 2. With a generator each, a change to how one group draws does not shift the values in
// another.
constexpr uint64_t kSeed = 20261222;
// Each operand or text vector that a benchmark indexes must hold at least this many entries, since
// the loops use i++ & (kCount - 1) with no size check. For example, iteration 4097 reads entry
// 4097 & 4095 = 1.
constexpr size_t kCount = 4096;  // a power of two: the index wraps by mask

// ---------------------------------------------------------------------------
// Inputs.

uint64_t double_bits(double d) {
  // memcpy reads the representation without breaking the aliasing rules. Comparing these bits
  // instead of the values also tells -0.0 from 0.0.
  uint64_t u;
  std::memcpy(&u, &d, sizeof(u));
  return u;
}

double bits_double(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof(d));
  return d;
}

// The field order is the memory order of a binary128 on a little-endian host, because the
// conversions below copy the 16 bytes straight across. Swapping the fields would swap the halves
// of each quad.
struct quad_bits {
  uint64_t lo, hi;
};

quad_bits quad_to_bits(__float128 q) {
  quad_bits b;
  std::memcpy(&b, &q, sizeof(b));
  return b;
}

__float128 bits_to_quad(quad_bits b) {
  __float128 q;
  std::memcpy(&q, &b, sizeof(q));
  return q;
}

// Target images as this library holds them: 32 bits in each element, the
// low word first (word_order_option off).
struct double_image {
  // A long may be 64 bits wide, but each element carries only 32 bits of the image; image_of
  // leaves the upper half zero.
  long w[2];
};
struct quad_image {
  long w[4];
};

double_image image_of(double d) {
  // Example: 1.0 has the bits 0x3ff0000000000000, so the image is {0, 0x3ff00000}, with the sign
  // and exponent in the second element.
  const uint64_t u = double_bits(d);
  return {{static_cast<long>(u & 0xffffffffu), static_cast<long>(u >> 32)}};
}

quad_image image_of(__float128 q) {
  // Example: 1.0 in quad has hi = 0x3fff000000000000 and lo = 0, which gives {0, 0, 0,
  // 0x3fff0000}.
  const quad_bits b = quad_to_bits(q);
  return {{static_cast<long>(b.lo & 0xffffffffu), static_cast<long>(b.lo >> 32),
           static_cast<long>(b.hi & 0xffffffffu),
           static_cast<long>(b.hi >> 32)}};
}

// Inverse of image_of for a double. The casts to uint32_t keep only the low 32 bits of each long,
// so a sign-extended element cannot spill ones into the other half of the result.
double double_of(const long *w) {
  return bits_double(uint64_t{static_cast<uint32_t>(w[1])} << 32 |
                     static_cast<uint32_t>(w[0]));
}

// Same packing as double_of, done twice: w[0] and w[1] make the low 64 bits, w[2] and w[3] the
// high 64.
__float128 quad_of(const long *w) {
  return bits_to_quad({uint64_t{static_cast<uint32_t>(w[1])} << 32 |
                           static_cast<uint32_t>(w[0]),
                       uint64_t{static_cast<uint32_t>(w[3])} << 32 |
                           static_cast<uint32_t>(w[2])});
}

// The operand vectors run in parallel: ix[k] and iqx[k] are the images of x[k] and qx[k], and
// likewise for y, so each library works on the same pair for a given k. The text classes further
// down are drawn separately and do not correspond to x[k].
struct input_set {
  std::vector<double> x, y;
  std::vector<__float128> qx, qy;
  std::vector<double_image> ix, iy;
  std::vector<quad_image> iqx, iqy;
  std::vector<std::string> text;   // for double
  std::vector<std::string> qtext;  // for quad
  // Double text by class: up to 19 significant digits (%.17g of the
  // operands and short decimals), and 30 to 60 digits.
  std::vector<std::string> short_text, long_text;
  // The named data sets of double text: the compiler's everyday constants,
  // random integers, random powers of ten, random dyadic fractions, and
  // near-halfway text (a double's midpoint written out in full, then zeros
  // and a last 1, 20 to 1000 digits).
  std::vector<std::string> constant_text, integer_text, power_text, dyadic_text,
      halfway_text;
};

// The exact decimal text of M x 2^E (M odd, E < 0): the digits of
// M x 5^-E with the point moved, via MPFR.
std::string exact_binary_text(uint64_t m, int e) {
  // Works because M x 2^E = M x 5^-E x 10^E. Example: m = 3, e = -2 gives 3 x 25 = 75 and the text
  // "75e-2", which is 0.75. A positive e must not be passed, since -e is cast to an unsigned
  // power.
  mpz_t z, f;
  mpz_init_set_ui(z, m);
  mpz_init(f);
  mpz_ui_pow_ui(f, 5, static_cast<unsigned long>(-e));
  mpz_mul(z, z, f);
  // mpz_get_str needs room for the digits, a possible sign and the terminator, hence the 2.
  // mpz_sizeinbase can also be one too large for base 10, so the string is cut to its real length
  // afterwards.
  std::string d(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(&d[0], 10, z);
  d.resize(std::strlen(d.c_str()));
  mpz_clear(f);
  mpz_clear(z);
  return d + "e" + std::to_string(e);
}

void add_data_sets(input_set *s) {
  // Short literals that add_data_sets repeats in order until there are kCount of them; entry 20 is
  // "0.1" again.
  static const char *const constants[] = {"0.1",
                                          "1e-5",
                                          "100",
                                          "0.5",
                                          "1",
                                          "2",
                                          "10",
                                          "0.01",
                                          "3.14159265358979",
                                          "1e10",
                                          "255",
                                          "1.5",
                                          "0.25",
                                          "6.02214076e23",
                                          "1e-3",
                                          "65536",
                                          "0.001",
                                          "2.5",
                                          "1e-9",
                                          "1000"};
  std::mt19937_64 rng(kSeed + 2);
  for (size_t i = 0; i < kCount; i++) {
    s->constant_text.push_back(
        constants[i % (sizeof constants / sizeof constants[0])]);
    // The shift is 11 to 60, which leaves integers of at most 53 bits down to at most 4. All of
    // them are exact in a double, and the varying shift spreads their lengths from one digit to
    // sixteen.
    s->integer_text.push_back(std::to_string(rng() >> (11 + rng() % 50)));
    // Exponents run from -300 to 299, so each power is a normal, finite double. The cast to int
    // comes before the subtraction because rng() is unsigned and would wrap below zero.
    s->power_text.push_back(
        "1e" + std::to_string(static_cast<int>(rng() % 600) - 300));
    // Setting the low bit makes the numerator odd, so the fraction cannot be reduced and needs all
    // j binary places.
    const uint64_t odd = (rng() % 4096) | 1;
    const int j = static_cast<int>(rng() % 20);
    // With j = 0 the value is a plain integer and is written without an exponent. Otherwise, for
    // example, odd = 5 and j = 3 gives 5 x 125 and the text "625e-3", which is 5/8.
    s->dyadic_text.push_back(j == 0 ? std::to_string(odd)
                                    : exact_binary_text(odd, -j));
    // A double's midpoint: an odd 54-bit significand.
    const uint64_t mid = (uint64_t{1} << 53) | (rng() >> 11) | 1;
    // The exponent is -1 to -60, always negative as exact_binary_text needs, and it keeps the
    // value far from overflow and from the subnormals.
    const int e = -static_cast<int>(rng() % 60) - 1;
    // The significand has bit 53 and bit 0 both set. A double keeps 53 bits, so this 54-bit value
    // lies exactly between two neighbouring doubles.
    std::string t = exact_binary_text(mid, e);
    const size_t at = t.find('e');
    // Between 20 and 919 zeros go between the midpoint's digits and the final 1, so a reader that
    // stops early sees an exact tie and may round to the wrong neighbour.
    const int zeros = 20 + static_cast<int>(rng() % 900);
    const std::string digits =
        t.substr(0, at) + std::string(static_cast<size_t>(zeros), '0') + "1";
    // The digits grew by zeros + 1 places, so the exponent falls by as much to keep the value.
    // Example: "75e-2" with 20 zeros becomes 75, twenty zeros and a 1, times 10^-23, just above
    // 0.75.
    s->halfway_text.push_back(digits + "e" + std::to_string(e - zeros - 1));
  }
}

// A double: mostly normals across the whole exponent range, some
// subnormals, some ordinary magnitudes; NEAR, when given, draws an exponent
// within 60 binades of it.
double random_double(std::mt19937_64 &rng, int near = -1) {
  // The result is never zero, infinite or NaN: a biased exponent of 0 always comes with a nonzero
  // fraction, and 2047 is never produced. The division benchmarks and check_against_host depend on
  // this.
  const uint64_t sign = rng() & 1;
  uint64_t frac = rng() & ((uint64_t{1} << 52) - 1);
  int64_t biased;
  // Drawn even when NEAR is given and the value goes unused, so removing or moving this call would
  // change all operands that follow from the same generator.
  const unsigned kind = rng() % 10;
  if (near >= 0) {
    // The offset is -60 to 60. The clamps that follow keep the biased exponent within 1 to 2046,
    // the normal range, even when NEAR is 0 because it came from a subnormal.
    biased = near + static_cast<int64_t>(rng() % 121) - 60;
    if (biased < 1)
      biased = 1;
    if (biased > 2046)
      biased = 2046;
  } else if (kind == 0) {
    biased = 0;
    // A shift of 0 to 51 moves the leading one down, so subnormals of many lengths turn up and not
    // just those near the top. If the shift leaves nothing, the fraction becomes 1, the smallest
    // subnormal.
    frac >>= rng() % 52;
    if (frac == 0)
      frac = 1;
  } else if (kind == 1) {
    // Biased 993 to 1053, that is magnitudes from about 2^-30 to 2^30.
    biased = 1023 + static_cast<int64_t>(rng() % 61) - 30;
  } else {
    biased = 1 + static_cast<int64_t>(rng() % 2046);
  }
  // The three fields do not overlap: sign at bit 63, exponent in bits 52 to 62, fraction below.
  // The implicit leading one of a normal is not stored.
  return bits_double(sign << 63 | static_cast<uint64_t>(biased) << 52 | frac);
}

// Same scheme as random_double with a 15-bit exponent and a 112-bit fraction split into 48 high
// and 64 low bits. NEAR here allows 120 binades either way, clamped to 1 to 32766.
__float128 random_quad(std::mt19937_64 &rng, int near = -1) {
  const uint64_t sign = rng() & 1;
  uint64_t hi = rng() & ((uint64_t{1} << 48) - 1);
  uint64_t lo = rng();
  int64_t biased;
  const unsigned kind = rng() % 10;
  if (near >= 0) {
    biased = near + static_cast<int64_t>(rng() % 241) - 120;
    if (biased < 1)
      biased = 1;
    if (biased > 32766)
      biased = 32766;
  } else if (kind == 0) {
    biased = 0;
    // Only the high part is shifted; the low 64 bits stay random, so these subnormals keep a long
    // significand.
    hi >>= rng() % 48;
  } else if (kind == 1) {
    biased = 16383 + static_cast<int64_t>(rng() % 61) - 30;
  } else {
    biased = 1 + static_cast<int64_t>(rng() % 32766);
  }
  // Guards the one combination that would be zero. The other branches produce a biased exponent of
  // at least 1, so only the subnormal branch can get here with all bits clear.
  if (biased == 0 && hi == 0 && lo == 0)
    lo = 1;
  return bits_to_quad(
      {lo, sign << 63 | static_cast<uint64_t>(biased) << 48 | hi});
}

int biased_exponent(double d) {
  // The mask drops the sign bit. 1.0 gives 1023 and any subnormal gives 0, which random_double
  // still accepts as a NEAR value because only a negative one means that none was given.
  return static_cast<int>((double_bits(d) >> 52) & 0x7ff);
}

int biased_exponent(__float128 q) {
  return static_cast<int>((quad_to_bits(q).hi >> 48) & 0x7fff);
}

// Decimal text: round-trip strings of the operands, short decimals and long
// strings of 30 to 60 digits with an exponent.
std::string random_text(std::mt19937_64 &rng, double d) {
  char buf[128];
  switch (rng() % 5) {
    case 0:
    case 1:
      // Seventeen significant digits are enough for a correctly rounding reader to get the same
      // double back. Two of the five cases lead here, so this is the most frequent form.
      std::snprintf(buf, sizeof(buf), "%.17g", d);
      return buf;
    case 2:
      std::snprintf(buf, sizeof(buf), "%.25e", d);
      return buf;
    case 3: {
      // One to seven digits with the point at any position, ends included: the digits 042 can
      // become ".042", "0.42" or "042.". Leading zeros and a value of zero are both possible, and
      // D is not used.
      const unsigned digits = 1 + rng() % 7;
      std::string s;
      for (unsigned i = 0; i < digits; i++)
        s += static_cast<char>('0' + rng() % 10);
      s.insert(rng() % (digits + 1), ".");
      return s;
    }
    default: {
      // The first digit is 1 to 9 and is already written, so the loop starts at 1 and the total
      // comes to 30 to 60 digits.
      const unsigned digits = 30 + rng() % 31;
      std::string s = std::to_string(1 + rng() % 9) + ".";
      for (unsigned i = 1; i < digits; i++)
        s += static_cast<char>('0' + rng() % 10);
      // An exponent from -300 to 300 with one digit before the point keeps the value below 1e301,
      // inside the range of a double.
      const int exp = static_cast<int>(rng() % 601) - 300;
      return s + "e" + std::to_string(exp);
    }
  }
}

// The significant digits of decimal text: those from the first nonzero one
// to the last nonzero one before any exponent.
int significant_digits(const std::string &t) {
  // Positions count digits only, so the sign and the point do not matter. Example: "0.0105e3" has
  // the digits 0, 0, 1, 0, 5, with first = 2 and last = 4, so the result is 3. Text made up of
  // zeros returns 0.
  int first = -1, last = -1, n = 0;
  for (char c : t) {
    if (c == 'e' || c == 'E')
      break;
    if (c < '0' || c > '9')
      continue;
    if (c != '0') {
      if (first < 0)
        first = n;
      last = n;
    }
    n++;
  }
  return first < 0 ? 0 : last - first + 1;
}

const input_set &inputs() {
  // Built once, on the first call. The benchmarks call inputs() ahead of their timed loop, and
  // main has already done so through check_against_host, so generation is not measured.
  static const input_set set = [] {
    input_set s;
    std::mt19937_64 rng(kSeed);
    for (size_t i = 0; i < kCount; i++) {
      const double x = random_double(rng);
      // Half of the pairs have exponents close together. Two independent draws are usually
      // hundreds of binades apart, where a sum is just the larger operand and the addition does
      // little work.
      const double y = (rng() & 1) ? random_double(rng, biased_exponent(x))
                                   : random_double(rng);
      s.x.push_back(x);
      s.y.push_back(y);
      s.ix.push_back(image_of(x));
      s.iy.push_back(image_of(y));
      const __float128 qx = random_quad(rng);
      const __float128 qy = (rng() & 1) ? random_quad(rng, biased_exponent(qx))
                                        : random_quad(rng);
      s.qx.push_back(qx);
      s.qy.push_back(qy);
      s.iqx.push_back(image_of(qx));
      s.iqy.push_back(image_of(qy));
      s.text.push_back(random_text(rng, x));
      // Half of the quad texts are 36-digit strings, enough to identify a binary128 value exactly;
      // the other half use the forms made for double text, built from x.
      if (rng() & 1) {
        char buf[128];
        strfromf128(buf, sizeof(buf), "%.36g", qx);
        s.qtext.push_back(buf);
      } else {
        s.qtext.push_back(random_text(rng, x));
      }
    }
    // The classes from their own generator, so the inputs above stay as
    // they were.
    std::mt19937_64 by_class(kSeed + 1);
    // Runs until both classes are full. Text for a class that is already full is dropped, but it
    // has still advanced the generator, so the contents depend on the order of the draws. Text
    // with no nonzero digit counts 0 digits and goes to the short class.
    while (s.short_text.size() < kCount || s.long_text.size() < kCount) {
      const std::string t = random_text(by_class, random_double(by_class));
      std::vector<std::string> &to =
          significant_digits(t) <= 19 ? s.short_text : s.long_text;
      if (to.size() < kCount)
        to.push_back(t);
    }
    add_data_sets(&s);
    return s;
  }();
  return set;
}

// ---------------------------------------------------------------------------
// The operations.

enum class op { parse, add, mul, div, narrow, print };

// These words become part of the benchmark names. register_all builds the names and print_table
// looks the results up, both through this function, so a word can change here without breaking the
// match.
const char *op_name(op o) {
  switch (o) {
    case op::parse:
      return "parse";
    case op::add:
      return "add";
    case op::mul:
      return "multiply";
    case op::div:
      return "divide";
    case op::narrow:
      return "convert";
    case op::print:
      return "print";
  }
  return "?";
}

// Meant for add, mul and div only; any other operation would come out as RDIV_EXPR. The callers
// use it only inside those three cases.
tree_code code_of(op o) {
  return o == op::add ? PLUS_EXPR : o == op::mul ? MULT_EXPR : RDIV_EXPR;
}

// This library.

void ours_double(benchmark::State &state, op o) {
  const input_set &in = inputs();
  // The images in input_set hold the low word first, so the option has to be off before the first
  // real_from_target. With the other order the words would be read as a different number.
  set_word_order_option(false);
  size_t i = 0;
  char str[64];
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    long out[2];
    real_value a, b, r, t;
    switch (o) {
      case op::parse:
        real_from_string3(&r, in.text[k].c_str(), DFmode);
        real_to_target(out, &r, DFmode);
        break;
      case op::add:
      case op::mul:
      case op::div:
        real_from_target(&a, in.ix[k].w, DFmode);
        real_from_target(&b, in.iy[k].w, DFmode);
        // Two steps: real_arithmetic leaves its result in t, and real_convert then brings it to
        // DFmode before the image is written. check_against_host uses the same sequence, so what
        // is checked is what is timed.
        real_arithmetic(&t, code_of(o), &a, &b);
        real_convert(&r, DFmode, &t);
        real_to_target(out, &r, DFmode);
        break;
      case op::narrow:
        real_from_target(&a, in.ix[k].w, DFmode);
        real_convert(&r, SFmode, &a);
        real_to_target(out, &r, SFmode);
        break;
      case op::print:
        real_from_target(&a, in.ix[k].w, DFmode);
        real_to_decimal(str, &a, sizeof(str), 17, 0);
        benchmark::DoNotOptimize(str);
        // Printing writes no image, so this skips the use of out below, which would be
        // uninitialised here. Inside the switch, continue still goes on to the next iteration of
        // the loop.
        continue;
    }
    benchmark::DoNotOptimize(out);
  }
}

void ours_quad(benchmark::State &state, op o) {
  const input_set &in = inputs();
  set_word_order_option(false);
  // The quad path names the format directly instead of passing a machine mode, hence the _fmt
  // variants of the image functions.
  const real_format *quad = &ieee_quad_format;
  size_t i = 0;
  char str[64];
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    long out[4];
    real_value a, b, r;
    switch (o) {
      case op::parse:
        real_from_string(&r, in.qtext[k].c_str());
        real_to_target_fmt(out, &r, quad);
        break;
      case op::add:
      case op::mul:
      case op::div:
        real_from_target_fmt(&a, in.iqx[k].w, quad);
        real_from_target_fmt(&b, in.iqy[k].w, quad);
        // Unlike ours_double there is no real_convert here: the result of real_arithmetic goes
        // straight to real_to_target_fmt for the quad image.
        real_arithmetic(&r, code_of(o), &a, &b);
        real_to_target_fmt(out, &r, quad);
        break;
      case op::narrow:
        real_from_target_fmt(&a, in.iqx[k].w, quad);
        // The result is a double, so it is written with DFmode and fills only the first two
        // elements of out.
        real_convert(&r, DFmode, &a);
        real_to_target(out, &r, DFmode);
        break;
      case op::print:
        real_from_target_fmt(&a, in.iqx[k].w, quad);
        real_to_decimal(str, &a, sizeof(str), 36, 0);
        benchmark::DoNotOptimize(str);
        continue;
    }
    benchmark::DoNotOptimize(out);
  }
}

// LLVM's APFloat, through its public interface.

using llvm::APFloat;

// Zero-extends, so it serves for the 32-bit single that narrowing a double produces as well as for
// 64-bit doubles. A quad does not fit and is read through getRawData instead.
uint64_t apfloat_bits64(const APFloat &f) {
  return f.bitcastToAPInt().getZExtValue();
}

void apfloat_double(benchmark::State &state, op o) {
  const input_set &in = inputs();
  const llvm::fltSemantics &sem = APFloat::IEEEdouble();
  const APFloat::roundingMode rm = APFloat::rmNearestTiesToEven;
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    switch (o) {
      case op::parse: {
        APFloat f(sem);
        auto status = f.convertFromString(in.text[k], rm);
        // convertFromString returns an Expected, which must be examined and any error consumed
        // before it is destroyed; LLVM builds with those checks enabled abort otherwise.
        if (!status)
          llvm::consumeError(status.takeError());
        benchmark::DoNotOptimize(apfloat_bits64(f));
        break;
      }
      case op::add:
      case op::mul:
      case op::div: {
        // Built anew in each iteration because add, multiply and divide overwrite their left
        // operand. The cost of loading the bits is timed here, just as ours_double times its
        // real_from_target calls.
        APFloat a(sem, llvm::APInt(64, double_bits(in.x[k])));
        const APFloat b(sem, llvm::APInt(64, double_bits(in.y[k])));
        if (o == op::add)
          a.add(b, rm);
        else if (o == op::mul)
          a.multiply(b, rm);
        else
          a.divide(b, rm);
        benchmark::DoNotOptimize(apfloat_bits64(a));
        break;
      }
      case op::narrow: {
        APFloat a(sem, llvm::APInt(64, double_bits(in.x[k])));
        // convert requires this output argument; whether information was lost is not used.
        bool loses;
        a.convert(APFloat::IEEEsingle(), rm, &loses);
        benchmark::DoNotOptimize(apfloat_bits64(a));
        break;
      }
      case op::print: {
        const APFloat a(sem, llvm::APInt(64, double_bits(in.x[k])));
        llvm::SmallString<64> s;
        // Seventeen significant digits, as in the other libraries' runs. A maximum padding of 0
        // makes APFloat choose scientific notation, and the last argument keeps trailing zeros.
        a.toString(s, 17, 0, false);
        benchmark::DoNotOptimize(s.data());
        break;
      }
    }
  }
}

llvm::APInt quad_apint(__float128 q) {
  const quad_bits b = quad_to_bits(q);
  // APInt takes its words least significant first, so lo comes before hi.
  const uint64_t words[2] = {b.lo, b.hi};
  return llvm::APInt(128, words);
}

void apfloat_quad(benchmark::State &state, op o) {
  const input_set &in = inputs();
  const llvm::fltSemantics &sem = APFloat::IEEEquad();
  const APFloat::roundingMode rm = APFloat::rmNearestTiesToEven;
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    switch (o) {
      case op::parse: {
        APFloat f(sem);
        auto status = f.convertFromString(in.qtext[k], rm);
        if (!status)
          llvm::consumeError(status.takeError());
        // Only the high word is handed to DoNotOptimize. The word is read out before the temporary
        // APInt is destroyed at the end of the statement.
        benchmark::DoNotOptimize(f.bitcastToAPInt().getRawData()[1]);
        break;
      }
      case op::add:
      case op::mul:
      case op::div: {
        APFloat a(sem, quad_apint(in.qx[k]));
        const APFloat b(sem, quad_apint(in.qy[k]));
        if (o == op::add)
          a.add(b, rm);
        else if (o == op::mul)
          a.multiply(b, rm);
        else
          a.divide(b, rm);
        benchmark::DoNotOptimize(a.bitcastToAPInt().getRawData()[1]);
        break;
      }
      case op::narrow: {
        APFloat a(sem, quad_apint(in.qx[k]));
        bool loses;
        a.convert(APFloat::IEEEdouble(), rm, &loses);
        benchmark::DoNotOptimize(apfloat_bits64(a));
        break;
      }
      case op::print: {
        const APFloat a(sem, quad_apint(in.qx[k]));
        llvm::SmallString<64> s;
        a.toString(s, 36, 0, false);
        benchmark::DoNotOptimize(s.data());
        break;
      }
    }
  }
}

// MPFR at the format's precision and exponent range, with subnormals.

struct mpfr_format {
  // MPFR takes significands in [1/2, 1), so its exponents are one more than in the usual 1.f form.
  // emin is the exponent of the smallest subnormal, not of the smallest normal.
  mpfr_prec_t prec;
  mpfr_exp_t emin, emax;
};
// Example for double: the smallest subnormal is 2^-1074 = 1/2 x 2^-1073, hence -1073, and values
// stay below 2^1024, hence 1024. The single and quad rows follow the same way from 2^-149 and
// 2^-16494.
constexpr mpfr_format kMpfrSingle = {24, -148, 128};
constexpr mpfr_format kMpfrDouble = {53, -1073, 1024};
constexpr mpfr_format kMpfrQuad = {113, -16493, 16384};

// Sets the exponent range for the lifetime of the object.
class mpfr_range {
 public:
  // The exponent range is MPFR state shared by all variables, not a property of one. The old range
  // is saved before the change and put back on destruction, so that later benchmarks, such as the
  // printing of internal values, do not run under a format's narrow range.
  explicit mpfr_range(const mpfr_format &f)
      : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(f.emin);
    mpfr_set_emax(f.emax);
  }
  ~mpfr_range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }

 private:
  mpfr_exp_t emin_, emax_;
};

// Brings a result with ternary value T into the format's range and
// subnormals.
void mpfr_fit(mpfr_ptr r, int t) {
  // The order matters: the range check may change the value and its ternary value, and
  // mpfr_subnormalize needs the updated one. T prevents a double rounding: if the first rounding
  // went up and landed on a tie at subnormal precision, a positive t shows that the exact value
  // was below the tie, so the second one rounds down.
  t = mpfr_check_range(r, t, MPFR_RNDN);
  mpfr_subnormalize(r, t, MPFR_RNDN);
}

template <typename T>
void mpfr_set_host(mpfr_ptr r, T v) {
  // Size tells the two host types apart: 8 bytes is double, otherwise __float128. The load is
  // exact when r has the precision of T's format, as a and b do in mpfr_run.
  if constexpr (sizeof(T) == sizeof(double))
    mpfr_set_d(r, v, MPFR_RNDN);
  else
    mpfr_set_float128(r, v, MPFR_RNDN);
}

template <typename T>
void mpfr_run(benchmark::State &state, op o, const mpfr_format &fmt,
              const mpfr_format &narrow, const std::vector<T> &xs,
              const std::vector<T> &ys, const std::vector<std::string> &text,
              int digits) {
  // Declared first so the format's range is in force for the whole run and is restored on return.
  mpfr_range range(fmt);
  mpfr_t a, b, r, n;
  // The variadic list ends at a null pointer of type mpfr_ptr. The cast is needed because a
  // variadic call does not convert the argument, and the callee reads it as that type.
  mpfr_inits2(fmt.prec, a, b, r, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(n, narrow.prec);
  size_t i = 0;
  char str[64];
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    switch (o) {
      case op::parse:
        // The inner call runs before mpfr_fit's body, so r already holds the rounded value when
        // its ternary result is applied. The arithmetic cases below use the same pattern.
        mpfr_fit(r, mpfr_strtofr(r, text[k].c_str(), nullptr, 10, MPFR_RNDN));
        break;
      case op::add:
      case op::mul:
      case op::div:
        mpfr_set_host(a, xs[k]);
        mpfr_set_host(b, ys[k]);
        if (o == op::add)
          mpfr_fit(r, mpfr_add(r, a, b, MPFR_RNDN));
        else if (o == op::mul)
          mpfr_fit(r, mpfr_mul(r, a, b, MPFR_RNDN));
        else
          mpfr_fit(r, mpfr_div(r, a, b, MPFR_RNDN));
        break;
      case op::narrow: {
        mpfr_set_host(a, xs[k]);
        // mpfr_subnormalize works from the current emin, so the narrower format's range has to be
        // set before the conversion. The operand is loaded before that, under the wide range.
        mpfr_set_emin(narrow.emin);
        mpfr_set_emax(narrow.emax);
        mpfr_fit(n, mpfr_set(n, a, MPFR_RNDN));
        benchmark::DoNotOptimize(mpfr_get_d(n, MPFR_RNDN));
        // The wide range must be back before the next iteration loads an operand, which may lie
        // outside the narrow format. This has to happen before the continue.
        mpfr_set_emin(fmt.emin);
        mpfr_set_emax(fmt.emax);
        continue;
      }
      case op::print: {
        mpfr_set_host(a, xs[k]);
        mpfr_exp_t e;
        // Writes bare digits with no point and returns the exponent separately in e. With 36
        // digits plus a sign and the terminator, 38 bytes are needed and str has 64.
        mpfr_get_str(str, &e, 10, digits, a, MPFR_RNDN);
        benchmark::DoNotOptimize(str);
        continue;
      }
    }
    if constexpr (sizeof(T) == sizeof(double))
      benchmark::DoNotOptimize(mpfr_get_d(r, MPFR_RNDN));
    else
      benchmark::DoNotOptimize(mpfr_get_float128(r, MPFR_RNDN));
  }
  mpfr_clears(a, b, r, n, static_cast<mpfr_ptr>(nullptr));
}

void mpfr_double(benchmark::State &state, op o) {
  const input_set &in = inputs();
  // Narrowing goes to single, and 17 digits matches the other double printers; the quad version
  // narrows to double and prints 36.
  mpfr_run(state, o, kMpfrDouble, kMpfrSingle, in.x, in.y, in.text, 17);
}

void mpfr_quad(benchmark::State &state, op o) {
  const input_set &in = inputs();
  mpfr_run(state, o, kMpfrQuad, kMpfrDouble, in.qx, in.qy, in.qtext, 36);
}

// The floor under parsing: MPFR reading the text at 160 bits, as this
// library's parser asks it to, and nothing else.
void mpfr_strtofr_160(benchmark::State &state,
                      const std::vector<std::string> *text) {
  // No mpfr_range and no mpfr_fit here: the text is only read to 160 bits, rounded toward zero,
  // and nothing is rounded to a target format.
  mpfr_t r;
  mpfr_init2(r, 160);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    benchmark::DoNotOptimize(
        mpfr_strtofr(r, (*text)[k].c_str(), nullptr, 10, MPFR_RNDZ));
  }
  mpfr_clear(r);
}

// Double text of one input class through this library, glibc's strtod and
// fast_float (which, like strtod, reads straight to a double).
enum class reader { ours, strtod, fast_float };

void parse_class(benchmark::State &state, reader who,
                 const std::vector<std::string> *text) {
  // Only the case for this library depends on the option, but it is set for each reader, outside
  // the timed loop.
  set_word_order_option(false);
  size_t i = 0;
  for (auto _ : state) {
    const std::string &t = (*text)[i++ & (kCount - 1)];
    switch (who) {
      case reader::ours: {
        real_value r;
        long out[2];
        real_from_string3(&r, t.c_str(), DFmode);
        real_to_target(out, &r, DFmode);
        benchmark::DoNotOptimize(out);
        break;
      }
      case reader::strtod:
        benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
        break;
      // Without REAL_BENCH_FAST_FLOAT this case does nothing and would time an empty loop;
      // register_all registers the reader under the same macro, so it is not run then.
      case reader::fast_float: {
#ifdef REAL_BENCH_FAST_FLOAT
        double d;
        fast_float::from_chars(t.data(), t.data() + t.size(), d);
        benchmark::DoNotOptimize(d);
#endif
        break;
      }
    }
  }
}

// The host: glibc's strtod and snprintf, the CPU's arithmetic (and
// the compiler runtime's soft-float for __float128).

template <typename T>
void host_run(benchmark::State &state, op o, const std::vector<T> &xs,
              const std::vector<T> &ys, const std::vector<std::string> &text) {
  size_t i = 0;
  char str[64];
  for (auto _ : state) {
    const size_t k = i++ & (kCount - 1);
    // Zero-initialised because the narrow and print cases leave it unset; both of them continue
    // before r is used.
    T r{};
    switch (o) {
      case op::parse:
        if constexpr (sizeof(T) == sizeof(double))
          r = std::strtod(text[k].c_str(), nullptr);
        else
          r = strtof128(text[k].c_str(), nullptr);
        break;
      case op::add:
        r = xs[k] + ys[k];
        break;
      case op::mul:
        r = xs[k] * ys[k];
        break;
      case op::div:
        r = xs[k] / ys[k];
        break;
      case op::narrow:
        if constexpr (sizeof(T) == sizeof(double))
          benchmark::DoNotOptimize(static_cast<float>(xs[k]));
        else
          benchmark::DoNotOptimize(static_cast<double>(xs[k]));
        continue;
      case op::print:
        // The precision of %e counts digits after the point, so 16 and 35 give 17 and 36
        // significant digits, the same as the other libraries' runs.
        if constexpr (sizeof(T) == sizeof(double))
          std::snprintf(str, sizeof(str), "%.16e", xs[k]);
        else
          strfromf128(str, sizeof(str), "%.35e", xs[k]);
        benchmark::DoNotOptimize(str);
        continue;
    }
    benchmark::DoNotOptimize(r);
  }
}

void host_double(benchmark::State &state, op o) {
  const input_set &in = inputs();
  host_run(state, o, in.x, in.y, in.text);
}

void host_quad(benchmark::State &state, op o) {
  const input_set &in = inputs();
  host_run(state, o, in.qx, in.qy, in.qtext);
}

// ---------------------------------------------------------------------------
// A check that the harness computes the same thing everywhere: the results
// of this library on the inputs against the host's, for the operations whose
// host result is correctly rounded.  A mismatch means the benchmark compares
// different work, so the program stops.

int check_against_host() {
  const input_set &in = inputs();
  set_word_order_option(false);
  // Counts failed comparisons, not inputs, so one text can add more than one.
  int bad = 0;
  for (size_t k = 0; k < kCount; k++) {
    real_value a, b, r, t;
    // Four elements for the quad image; the double results use the first two.
    long out[4];
    real_from_string3(&r, in.text[k].c_str(), DFmode);
    real_to_target(out, &r, DFmode);
    const double parsed = std::strtod(in.text[k].c_str(), nullptr);
    if (double_bits(double_of(out)) != double_bits(parsed))
      bad++;

    // The input classes, and fast_float, read the same doubles.
    for (const std::string *t :
         {&in.text[k], &in.short_text[k], &in.long_text[k],
          &in.constant_text[k], &in.integer_text[k], &in.power_text[k],
          &in.dyadic_text[k], &in.halfway_text[k]}) {
      real_from_string3(&r, t->c_str(), DFmode);
      real_to_target(out, &r, DFmode);
      const double host = std::strtod(t->c_str(), nullptr);
      if (double_bits(double_of(out)) != double_bits(host))
        bad++;
#ifdef REAL_BENCH_FAST_FLOAT
      // Starts at zero, so if from_chars fails without storing a value, the comparison with the
      // host reports it unless the host also read zero.
      double ff = 0;
      fast_float::from_chars(t->data(), t->data() + t->size(), ff);
      if (double_bits(ff) != double_bits(host))
        bad++;
#endif
    }

    real_from_target(&a, in.ix[k].w, DFmode);
    real_from_target(&b, in.iy[k].w, DFmode);
    // The operands are finite and nonzero, so none of these can be NaN, whose bits could differ
    // between implementations. Overflow to infinity and underflow are possible and must match too.
    const double want[] = {in.x[k] + in.y[k], in.x[k] * in.y[k],
                           in.x[k] / in.y[k]};
    const tree_code codes[] = {PLUS_EXPR, MULT_EXPR, RDIV_EXPR};
    for (int j = 0; j < 3; j++) {
      real_arithmetic(&t, codes[j], &a, &b);
      real_convert(&r, DFmode, &t);
      real_to_target(out, &r, DFmode);
      if (double_bits(double_of(out)) != double_bits(want[j]))
        bad++;
    }

    real_from_target_fmt(&a, in.iqx[k].w, &ieee_quad_format);
    real_from_target_fmt(&b, in.iqy[k].w, &ieee_quad_format);
    // For quad only the product is compared with the host's; quad sums, quotients and text are not
    // covered by the count.
    real_arithmetic(&r, MULT_EXPR, &a, &b);
    real_to_target_fmt(out, &r, &ieee_quad_format);
    const quad_bits got = quad_to_bits(quad_of(out));
    const quad_bits exp = quad_to_bits(in.qx[k] * in.qy[k]);
    if (got.lo != exp.lo || got.hi != exp.hi)
      bad++;
  }
  return bad;
}

// ---------------------------------------------------------------------------
// The slowest values to print: real_internal values with full significands
// at the two ends of the exponent range (where the digits come from 256-bit
// scaling), and anywhere in it (where the long division uses the largest
// powers of ten), at all 48 digits; MPFR's mpfr_get_str on the same values.

enum class span { ends, anywhere };

const std::vector<real_value> &internal_values(span where) {
  // Both sets are made on the first call, whichever one is asked for. The benchmarks call this
  // before their loops, so the cost stays out of the timing.
  static const std::vector<real_value> sets[2] = {
      [] {
        std::vector<real_value> v;
        std::mt19937_64 gen(20261224);
        for (size_t k = 0; k < kCount; k++) {
          real_value r{};
          r.cl = rvc_normal;
          for (uint32_t &w : r.sig)
            w = static_cast<uint32_t>(gen());
          // sig[4] is the most significant word, and its top bit must be set for the value to be
          // normalised. mpfr_internal_print relies on the same word order when it imports sig.
          r.sig[4] |= 0x80000000u;
          // The lowest 320 exponents and the highest 4.
          const int e = k % 2 ? -EXP_LIMIT + static_cast<int>(gen() % 320)
                              : EXP_LIMIT - static_cast<int>(gen() % 4);
          // Odd k takes -EXP_LIMIT to -EXP_LIMIT + 319 and even k takes EXP_LIMIT - 3 to
          // EXP_LIMIT, so the two ends alternate through the set.
          set_exponent(&r, e);
          v.push_back(r);
        }
        return v;
      }(),
      [] {
        std::vector<real_value> v;
        std::mt19937_64 gen(20261225);
        for (size_t k = 0; k < kCount; k++) {
          real_value r{};
          r.cl = rvc_normal;
          for (uint32_t &w : r.sig)
            w = static_cast<uint32_t>(gen());
          r.sig[4] |= 0x80000000u;
          // The remainder covers 2 * EXP_LIMIT + 1 values, so both -EXP_LIMIT and EXP_LIMIT can
          // occur. It is cast to int before the subtraction because gen() is unsigned and would
          // otherwise wrap.
          set_exponent(
              &r, static_cast<int>(gen() % (2 * EXP_LIMIT + 1)) - EXP_LIMIT);
          v.push_back(r);
        }
        return v;
      }()};
  return sets[where == span::ends ? 0 : 1];
}

void ours_internal_print(benchmark::State &state, span where) {
  const std::vector<real_value> &v = internal_values(where);
  size_t i = 0;
  char str[80];
  for (auto _ : state) {
    real_to_decimal(str, &v[i++ & (kCount - 1)], sizeof(str), 48, 0);
    benchmark::DoNotOptimize(str);
  }
}

void mpfr_internal_print(benchmark::State &state, span where) {
  const std::vector<real_value> &v = internal_values(where);
  // mpfr_t is an array type and cannot be copied into a vector, so the vector is created at full
  // size and each element is initialised in place. The conversion happens before the timed loop,
  // leaving only mpfr_get_str in it.
  std::vector<mpfr_t> x(kCount);
  for (size_t k = 0; k < kCount; k++) {
    mpfr_init2(x[k], 160);
    mpz_t z;
    mpz_init(z);
    // Five 32-bit words, least significant first (-1), in native byte order (0) and with no unused
    // bits (0).
    mpz_import(z, 5, -1, sizeof(uint32_t), 0, 0, v[k].sig);
    // The significand is a fraction below 1, so the 160-bit integer is scaled by 2^-160 as well as
    // by the exponent. Example: only the top bit set gives z = 2^159, and with exponent 1 the
    // value is 2^(159 + 1 - 160) = 1. At 160 bits of precision nothing is rounded.
    mpfr_set_z_2exp(x[k], z, exponent_of(&v[k]) - 160, MPFR_RNDN);
    mpz_clear(z);
  }
  size_t i = 0;
  char str[80];
  mpfr_exp_t e;
  for (auto _ : state) {
    mpfr_get_str(str, &e, 10, 48, x[i++ & (kCount - 1)], MPFR_RNDN);
    benchmark::DoNotOptimize(str);
  }
  for (mpfr_t &m : x)
    mpfr_clear(m);
}

// ---------------------------------------------------------------------------
// Registration and the table.

const char *const kLibs[] = {"ours", "apfloat", "mpfr", "host"};
const op kOps[] = {op::parse, op::add, op::mul, op::div, op::narrow, op::print};

using bench_fn = void (*)(benchmark::State &, op);
// The order must match kLibs: register_all uses one index for both the name and the function, so a
// swapped entry would put times in the wrong column. The same holds for kQuadFns.
const bench_fn kDoubleFns[] = {ours_double, apfloat_double, mpfr_double,
                               host_double};
const bench_fn kQuadFns[] = {ours_quad, apfloat_quad, mpfr_quad, host_quad};

// A second build of this program against LLVM 22 (REAL_BENCH_APFLOAT_ONLY)
// runs the APFloat benchmarks under the name apfloat22, and this library's
// under the name ours22, interleaved with them, and prints their medians;
// the main build reads them from the file named by
// REAL_BENCH_APFLOAT22_MEDIANS into its table.  Two LLVMs cannot share one
// process, so the ratio to APFloat 22 is taken within that program, from
// its own runs of this library.
#ifdef REAL_BENCH_APFLOAT_ONLY
void register_all() {
  // Names differ from the main build only in their last part, such as "double/add/apfloat22", so
  // the main program can merge these medians into its own map without a clash.
  for (int f = 0; f < 2; f++) {
    const char *format = f == 0 ? "double" : "quad";
    for (op o : kOps) {
      const std::string base = std::string(format) + "/" + op_name(o) + "/";
      benchmark::RegisterBenchmark((base + "apfloat22").c_str(),
                                   f == 0 ? apfloat_double : apfloat_quad, o);
      benchmark::RegisterBenchmark((base + "ours22").c_str(),
                                   f == 0 ? ours_double : ours_quad, o);
    }
  }
}
#else
void register_all() {
  for (int f = 0; f < 2; f++) {
    const char *format = f == 0 ? "double" : "quad";
    for (op o : kOps) {
      for (int l = 0; l < 4; l++) {
        const std::string name =
            std::string(format) + "/" + op_name(o) + "/" + kLibs[l];
        benchmark::RegisterBenchmark(name.c_str(),
                                     f == 0 ? kDoubleFns[l] : kQuadFns[l], o);
      }
    }
    const std::string name = std::string(format) + "/parse/mpfr_strtofr_160";
    // Pointers into inputs() stay valid for the whole run because the set is a function-local
    // static that is not changed once built.
    benchmark::RegisterBenchmark(name.c_str(), mpfr_strtofr_160,
                                 f == 0 ? &inputs().text : &inputs().qtext);
  }
#ifdef REAL_BENCH_FAST_FLOAT
  benchmark::RegisterBenchmark("double/parse/fast_float", parse_class,
                               reader::fast_float, &inputs().text);
#endif
  // The class names here turn into keys such as "double/parse-short/ours". print_table spells the
  // same names out again, so a class renamed or added in one place only shows dashes or no row at
  // all.
  const std::pair<const char *, const std::vector<std::string> *> classes[] = {
      {"short", &inputs().short_text},
      {"long", &inputs().long_text},
      {"constants", &inputs().constant_text},
      {"integers", &inputs().integer_text},
      {"powers-of-ten", &inputs().power_text},
      {"dyadic", &inputs().dyadic_text},
      {"near-halfway", &inputs().halfway_text}};
  for (const auto &cls : classes) {
    const std::vector<std::string> *text = cls.second;
    const std::string base = std::string("double/parse-") + cls.first + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), parse_class,
                                 reader::ours, text);
    benchmark::RegisterBenchmark((base + "host").c_str(), parse_class,
                                 reader::strtod, text);
#ifdef REAL_BENCH_FAST_FLOAT
    benchmark::RegisterBenchmark((base + "fast_float").c_str(), parse_class,
                                 reader::fast_float, text);
#endif
    benchmark::RegisterBenchmark((base + "mpfr_strtofr_160").c_str(),
                                 mpfr_strtofr_160, text);
  }
  for (span where : {span::ends, span::anywhere}) {
    const std::string base = std::string("internal/print48/") +
                             (where == span::ends ? "ends" : "anywhere") + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), ours_internal_print,
                                 where);
    benchmark::RegisterBenchmark((base + "mpfr").c_str(), mpfr_internal_print,
                                 where);
  }
}
#endif

// Keeps the median real time of every benchmark, in nanoseconds.
class median_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      // A failed run has no usable time; without an entry its cells are printed as "-".
      if (run.error_occurred)
        continue;
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // With a single repetition the library computes no median, so the one measured run stands in
      // for it. With more repetitions the individual runs are skipped and only the median
      // aggregate is kept.
      const bool single =
          run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single)
        continue;
      // The adjusted time is per iteration in the run's own unit, and the multipliers are units
      // per second. Example: 2.5 us gives 2.5 x 1e9 / 1e6 = 2500 ns.
      const double ns =
          run.GetAdjustedRealTime() *
          benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
          benchmark::GetTimeUnitMultiplier(run.time_unit);
      // function_name is the registered name without suffixes for options such as the minimum
      // time, so it equals the keys print_table builds.
      medians[run.run_name.function_name] = ns;
    }
  }
  std::map<std::string, double> medians;
};

// The medians the LLVM 22 build printed, from the file named by
// REAL_BENCH_APFLOAT22_MEDIANS: lines "apfloat22-median NAME NS".
void read_apfloat22_medians(std::map<std::string, double> &t) {
  // The variable is optional: if it is unset, or the file cannot be opened, nothing is added and
  // the APFloat 22 columns show "-".
  const char *path = std::getenv("REAL_BENCH_APFLOAT22_MEDIANS");
  if (!path)
    return;
  std::ifstream in(path);
  const std::string tag = "apfloat22-median ";
  std::string line;
  while (std::getline(in, line)) {
    // The tag may stand anywhere in the line, and lines without it are skipped, so the other
    // program's whole output can serve as the file.
    const size_t at = line.find(tag);
    if (at == std::string::npos)
      continue;
    char name[128];
    double ns;
    // The width 127 leaves room for the terminator in name. %s stops at white space, which works
    // because the benchmark names contain none. A line that does not yield both fields is ignored.
    if (std::sscanf(line.c_str() + at + tag.size(), "%127s %lf", name, &ns) ==
        2)
      t[name] = ns;
  }
}

void print_table(const std::map<std::string, double> &t) {
#ifdef REAL_BENCH_APFLOAT_ONLY
  for (const auto &kv : t)
    std::printf("apfloat22-median %s %.3f\n", kv.first.c_str(), kv.second);
#else
  // A missing benchmark is reported as -1, which cell turns into "-" and ratio treats as no value,
  // so filtered runs still print a well-formed table.
  auto get = [&](const std::string &k) {
    const auto it = t.find(k);
    return it == t.end() ? -1.0 : it->second;
  };
  auto cell = [](double v, const char *fmt) {
    char buf[32];
    if (v < 0)
      return std::string("-");
    std::snprintf(buf, sizeof(buf), fmt, v);
    return std::string(buf);
  };
  auto ratio = [&](double a, double b) {
    // Both times must be positive, which covers missing entries and also avoids dividing by zero.
    // Example: 30 and 100 give "0.30", while 30 and -1 give "-".
    return cell(a > 0 && b > 0 ? a / b : -1, "%.2f");
  };
  std::printf(
      "\n| format | operation | ours (ns) | APFloat 14 (ns) | APFloat 22 (ns) "
      "| MPFR (ns) | host (ns) | ours / APFloat 14 | ours / APFloat 22 | "
      "ours / MPFR | ours / host | target |\n"
      "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  for (const char *format : {"double", "quad"}) {
    const bool quad = std::string(format) == "quad";
    for (op o : kOps) {
      const std::string base = std::string(format) + "/" + op_name(o) + "/";
      const double ours = get(base + "ours"), apf = get(base + "apfloat"),
                   apf22 = get(base + "apfloat22"),
                   ours22 = get(base + "ours22"), mp = get(base + "mpfr"),
                   host = get(base + "host");
      // Rows are left out when this library's benchmark did not run, for example because a filter
      // on the command line excluded it.
      if (ours < 0)
        continue;
      // Only text for the last column: the ratios are not compared with it, and missing a target
      // does not change the exit status.
      const char *target = o == op::div     ? "/ APFloat <= 0.15"
                           : o == op::print ? "/ host <= 1.0"
                           : o != op::parse ? "/ APFloat <= 0.35"
                           : quad           ? "/ host <= 1.0"
                                            : "by class, below";
      // The twelve strings must match the twelve header columns above. The temporary strings
      // behind the c_str() calls live until printf returns. The APFloat 22 ratio takes ours22
      // rather than ours, so both of its times come from the same process.
      std::printf(
          "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | "
          "%s |\n",
          format, op_name(o), cell(ours, "%.1f").c_str(),
          cell(apf, "%.1f").c_str(), cell(apf22, "%.1f").c_str(),
          cell(mp, "%.1f").c_str(), cell(host, "%.1f").c_str(),
          ratio(ours, apf).c_str(), ratio(ours22, apf22).c_str(),
          ratio(ours, mp).c_str(), ratio(ours, host).c_str(), target);
    }
  }
  std::printf(
      "\n| double text | ours (ns) | glibc strtod (ns) | fast_float (ns) | "
      "bare mpfr_strtofr at 160 bits (ns) | ours / strtod | ours / fast_float "
      "| ours / mpfr_strtofr | target |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
  for (const char *cls : {"short", "long", "mixed", "constants", "integers",
                          "powers-of-ten", "dyadic", "near-halfway"}) {
    // "mixed" is not one of the classes in register_all; it stands for the plain "double/parse/"
    // benchmarks, which read inputs().text.
    const std::string c = cls;
    const std::string base =
        c == "mixed" ? "double/parse/" : "double/parse-" + c + "/";
    const double ours = get(base + "ours"), host = get(base + "host"),
                 ff = get(base + "fast_float"),
                 bare = get(base + "mpfr_strtofr_160");
    // Classes without a label of their own fall through to "random " plus the name: integers,
    // powers-of-ten and dyadic.
    const std::string label =
        c == "short"       ? "up to 19 significant digits"
        : c == "long"      ? "30 to 60 digits"
        : c == "mixed"     ? "the parse row's mixture"
        : c == "constants" ? "everyday constants (0.1, 1e-5, 100...)"
        : c == "near-halfway"
            ? "near-halfway (a midpoint in full, zeros, a last 1; 40 to 1000 "
              "digits)"
            : "random " + c;
    const char *target = c == "short"          ? "/ strtod <= 0.5"
                         : c == "long"         ? "/ mpfr_strtofr <= 1.2"
                         : c == "constants"    ? "/ fast_float <= 2"
                         : c == "near-halfway" ? "/ strtod <= 2"
                                               : "-";
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                label.c_str(), cell(ours, "%.1f").c_str(),
                cell(host, "%.1f").c_str(), cell(ff, "%.1f").c_str(),
                cell(bare, "%.1f").c_str(), ratio(ours, host).c_str(),
                ratio(ours, ff).c_str(), ratio(ours, bare).c_str(), target);
  }
  {
    const double ours = get("quad/parse/ours"),
                 bare = get("quad/parse/mpfr_strtofr_160");
    std::printf(
        "\n| quad text | ours (ns) | bare mpfr_strtofr at 160 bits "
        "(ns) | ours / mpfr_strtofr |\n|---|---:|---:|---:|\n"
        "| the parse row's mixture | %s | %s | %s |\n",
        cell(ours, "%.1f").c_str(), cell(bare, "%.1f").c_str(),
        ratio(ours, bare).c_str());
  }
  std::printf(
      "\n| real_internal values, 48 digits | ours (ns) | MPFR (ns) |\n"
      "|---|---:|---:|\n");
  for (const char *where : {"ends", "anywhere"}) {
    const std::string base = std::string("internal/print48/") + where + "/";
    std::printf("| %s | %s | %s |\n",
                std::string(where) == "ends"
                    ? "the lowest 320 and highest 4 exponents"
                    : "any exponent",
                cell(get(base + "ours"), "%.1f").c_str(),
                cell(get(base + "mpfr"), "%.1f").c_str());
  }
#endif
}

}  // namespace

int main(int argc, char **argv) {
  // Runs before any timing, so a disagreement ends the program with status 1 before a table can be
  // printed. It also builds inputs() ahead of the benchmarks.
  const int bad = check_against_host();
  std::printf(
      "harness check: %zu inputs per operation, %d results differ "
      "from the host's\n",
      kCount, bad);
  if (bad)
    return 1;

  // Defaults first, so that flags on the command line override them.
  std::vector<char *> args = {argv[0]};
  // The repetitions of all benchmarks run in random order, so that a change
  // in the machine's load during the run spreads over every column instead
  // of falling on a few neighbouring rows.  Many short repetitions rather
  // than a few long ones: on a shared machine whose speed changes for
  // seconds at a time, a median of 21 keeps a slow stretch out of a row
  // that a median of 9 let in.
  static char reps[] = "--benchmark_repetitions=21";
  // Keeps the individual repetitions out of the report; median_reporter needs only the median
  // aggregate.
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  static char min_time[] = "--benchmark_min_time=0.05";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.push_back(reps);
  args.push_back(aggregates);
  args.push_back(min_time);
  args.push_back(interleave);
  // Appended after the defaults because the last occurrence of a flag wins when they are parsed in
  // order.
  for (int i = 1; i < argc; i++)
    args.push_back(argv[i]);
  // Initialize takes the count by pointer and lowers it as it removes the flags it recognises, so
  // it needs a variable of its own.
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());

  register_all();
  median_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Done after the runs, so the other build's medians join the finished map just before it is
  // printed; an entry with the same name would replace the measured one.
  read_apfloat22_medians(reporter.medians);
  print_table(reporter.medians);
  benchmark::Shutdown();
  return 0;
}
