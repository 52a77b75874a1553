// Helpers the test programs share: records built by hand (independent of the
// codecs), printing and comparing records, scoped word-order and mode
// bindings, and exact readings of records in GMP and MPFR.
#ifndef REAL_TESTS_TEST_UTIL_H
#define REAL_TESTS_TEST_UTIL_H

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/machmode.h"
#include "host/options.h"
#include "host/system.h"
#include "host/wide-int.h"
#include "real/plugin/dfp.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/core/record.h"
#include "real/src/significand/record-pieces.h"

// Whether the host's floating-point types are the x86 ones in little-endian
// memory: float and double, the x87 long double and __float128 as binary128.
// The tests that take those types' bytes as oracles of images run only
// there; the golden corpus (tests/data/golden) pins the images on every
// host.
#if defined(__x86_64__) || defined(__i386__)
#define REAL_TEST_X86_HOST_FLOATS 1
#else
#define REAL_TEST_X86_HOST_FLOATS 0
#endif

namespace test_util {

// Whether the build runs under AddressSanitizer or ThreadSanitizer, or under
// an emulator (a cross build run by qemu-user, REAL_TEST_EMULATED), which
// makes large random sweeps several times slower: such tests run fewer
// cases there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    defined(REAL_TEST_EMULATED)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Whether the tests run under an emulator (REAL_TEST_EMULATED), and the
// death-test style of the tests that need one that is safe with threads:
// gtest's "threadsafe" re-executes the test program, which a program run by
// qemu-user cannot do, so under an emulator they fork only.
#if defined(REAL_TEST_EMULATED)
constexpr bool kEmulated = true;
constexpr const char *kThreadsafeDeathTests = "fast";
#else
constexpr bool kEmulated = false;
constexpr const char *kThreadsafeDeathTests = "threadsafe";
#endif

// ---------------------------------------------------------------------------
// Records built by hand.

inline real_value zero_value(int sign) {
  real_value r;
  get_zero(&r, sign);
  return r;
}

inline real_value inf_value(int sign) {
  real_value r;
  get_inf(&r, sign);
  return r;
}

inline real_value canonical_qnan(int sign) {
  real_value r;
  get_canonical_qnan(&r, sign);
  return r;
}

// (-1)^SIGN * 0.S4 S3 S2 S1 S0 * 2^EXP, the words most significant first,
// taken as they are (not normalized).
inline real_value normal_value(int sign, int exp, uint32_t s4, uint32_t s3 = 0,
                               uint32_t s2 = 0, uint32_t s1 = 0,
                               uint32_t s0 = 0) {
  real_value r;
  get_zero(&r, sign);
  r.cl = rvc_normal;
  set_exponent(&r, exp);
  r.sig[4] = s4;
  r.sig[3] = s3;
  r.sig[2] = s2;
  r.sig[1] = s1;
  r.sig[0] = s0;
  return r;
}

// (-1)^SIGN * M * 2^E exactly, normalized (M nonzero).
inline real_value integer_times_pow2(int sign, uint64_t m, int e) {
  real_value r = normal_value(sign, e + 64, static_cast<uint32_t>(m >> 32),
                              static_cast<uint32_t>(m));
  normalize(&r);
  return r;
}

// (-1)^SIGN * 0.111...1 (N ones) * 2^E: N ones just below 2^E.
inline real_value ones_below(int sign, int n, int e) {
  real_value r = normal_value(sign, e, 0);
  for (int i = 0; i < n; i++)
    set_significand_bit(&r, SIG_TOTAL_BITS - 1 - i);
  return r;
}

// The exact value of a host double other than a NaN, built with the host's
// frexp (its 0.1xxx convention is the module's own): the 53 significand bits
// sit at the top.
inline real_value from_double(double d) {
  if (d == 0)
    return zero_value(std::signbit(d) ? 1 : 0);
  if (std::isinf(d))
    return inf_value(d < 0);
  int e;
  const double m = std::frexp(std::fabs(d), &e);  // in [0.5, 1)
  const uint64_t bits = static_cast<uint64_t>(std::ldexp(m, 64));
  return normal_value(d < 0, e, static_cast<uint32_t>(bits >> 32),
                      static_cast<uint32_t>(bits));
}

// A normal record of random sign with five random significand words, the top
// bit set, and exponent 0 for the caller to set.  GEN gives the sign first,
// then the words from the least significant up.
inline real_value random_full_normal(std::mt19937_64 &gen) {
  real_value r = zero_value(static_cast<int>(gen() & 1));
  r.cl = rvc_normal;
  for (uint32_t &w : r.sig)
    w = static_cast<uint32_t>(gen());
  r.sig[SIG_WORD_COUNT - 1] |= 0x80000000u;
  return r;
}

// ---------------------------------------------------------------------------
// Comparing and printing.

// Bit for bit, padding included: every constructor clears the whole record.
inline bool same_record(const real_value &a, const real_value &b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Every field and word of a record, for failure messages.
inline std::string describe(const real_value &v) {
  uint32_t header;
  std::memcpy(&header, &v, sizeof(header));
  char buf[160];
  std::snprintf(buf, sizeof(buf),
                "{cl=%u sign=%u sig=%u can=%u exp=%d | %08x %08x %08x %08x "
                "%08x | header %08x}",
                v.cl, v.sign, v.signalling, v.canonical, exponent_of(&v),
                v.sig[4], v.sig[3], v.sig[2], v.sig[1], v.sig[0], header);
  return buf;
}

// The N image words of BUF in buffer order, eight digits each, spaced.
inline std::string hex_words(const long *buf, int n) {
  std::string s;
  char w[12];
  for (int i = 0; i < n; i++) {
    std::snprintf(w, sizeof(w), "%s%08x", i ? " " : "", image_word(buf[i]));
    s += w;
  }
  return s;
}

// Host floating values and their bits.
inline uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}
inline uint64_t bits_of(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof(u));
  return u;
}
inline float float_of(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof(f));
  return f;
}
inline double double_of(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof(d));
  return d;
}

// ---------------------------------------------------------------------------
// Scoped changes of global state, put back when the object dies.

// Sets the word order for the lifetime of the object.
class WordOrder {
 public:
  explicit WordOrder(bool on) : saved_(word_order_option()) {
    set_word_order_option(on);
  }
  ~WordOrder() { set_word_order_option(saved_); }
  WordOrder(const WordOrder &) = delete;
  WordOrder &operator=(const WordOrder &) = delete;

 private:
  bool saved_;
};

// Binds MODE to FMT (null unbinds it) for the lifetime of the object.
class ModeBinding {
 public:
  ModeBinding(machine_mode mode, const real_format *fmt)
      : slot_(&real_format_for_mode[mode - MIN_MODE_FLOAT]), saved_(*slot_) {
    *slot_ = fmt;
  }
  ~ModeBinding() { *slot_ = saved_; }
  ModeBinding(const ModeBinding &) = delete;
  ModeBinding &operator=(const ModeBinding &) = delete;

 private:
  const real_format **slot_;
  const real_format *saved_;
};

// ---------------------------------------------------------------------------
// Exact readings in GMP and MPFR.

// An mpz_t that clears itself.
struct Mpz {
  mpz_t v;
  Mpz() { mpz_init(v); }
  explicit Mpz(unsigned long x) { mpz_init_set_ui(v, x); }
  ~Mpz() { mpz_clear(v); }
  Mpz(const Mpz &) = delete;
  Mpz &operator=(const Mpz &) = delete;
  std::string hex() const {
    char buf[400];
    gmp_snprintf(buf, sizeof buf, "%Zx", v);
    return buf;
  }
};

// The 160-bit significand of R as an integer.
inline void significand_of(mpz_t out, const real_value &r) {
  mpz_set_ui(out, 0);
  for (int i = SIG_WORD_COUNT - 1; i >= 0; i--) {
    mpz_mul_2exp(out, out, 32);
    mpz_add_ui(out, out, r.sig[i]);
  }
}

// The value of a binary record (zero, infinity or normal) in M, rounded once
// to M's precision: exact from SIG_TOTAL_BITS up.  A NaN is a test failure.
inline void to_mpfr(mpfr_t m, const real_value &r) {
  switch (r.cl) {
    case rvc_zero:
      mpfr_set_zero(m, r.sign ? -1 : 1);
      return;
    case rvc_inf:
      mpfr_set_inf(m, r.sign ? -1 : 1);
      return;
    case rvc_normal: {
      Mpz z;
      mpz_import(z.v, SIG_WORD_COUNT, -1, sizeof(uint32_t), 0, 0, r.sig);
      mpfr_set_z_2exp(m, z.v, exponent_of(&r) - SIG_TOTAL_BITS, MPFR_RNDN);
      if (r.sign)
        mpfr_neg(m, m, MPFR_RNDN);
      return;
    }
    default:
      mpfr_set_nan(m);
      ADD_FAILURE() << "unexpected NaN";
  }
}

// The largest finite value of the binary format FMT in X:
// (1 - 2^-p) * 2^emax, less 2^(emax - pnan - 1) for the double-double
// formats, whose low part cannot carry the bit after the high part's.
inline void largest_finite(mpfr_t x, const real_format *fmt) {
  mpfr_t ulp;
  mpfr_init2(ulp, 2);  // powers of two only
  mpfr_set_ui_2exp(x, 1, fmt->emax, MPFR_RNDN);
  mpfr_set_ui_2exp(ulp, 1, fmt->emax - fmt->p, MPFR_RNDN);
  mpfr_sub(x, x, ulp, MPFR_RNDN);
  // Where the all-ones significand is the NaN (float8_e4m3fn).
  for (int i = 0; i < fmt->max_sig_gap; i++)
    mpfr_sub(x, x, ulp, MPFR_RNDN);
  if (fmt->pnan < fmt->p) {
    mpfr_set_ui_2exp(ulp, 1, fmt->emax - fmt->pnan - 1, MPFR_RNDN);
    mpfr_sub(x, x, ulp, MPFR_RNDN);
  }
  mpfr_clear(ulp);
}

// ---------------------------------------------------------------------------
// Random wide integers.

inline unsigned blocks_for(unsigned prec) { return (prec + 63) / 64; }

// Random blocks rich in the patterns that canonical form trims and that
// conversions round at: whole zero or all-ones blocks, single bits and runs.
// Precisions favour the block boundaries and those up to SMALL_PRECISIONS.
struct BlockGen {
  BlockGen(uint64_t seed, unsigned small_precisions)
      : rng(seed), small_precisions_(small_precisions) {}

  std::mt19937_64 rng;

  uint64_t block() {
    switch (rng() % 6) {
      case 0:
        return 0;
      case 1:
        return ~uint64_t{0};
      case 2:
        return uint64_t{1} << (rng() % 64);
      case 3:
        return ~uint64_t{0} << (rng() % 64);
      default:
        return rng();
    }
  }
  unsigned precision() {
    switch (rng() % 4) {
      case 0:
        return 64 * (1 + rng() % 9);
      case 1:
        return 1 + rng() % small_precisions_;
      default:
        return 1 + rng() % 576;
    }
  }
  wide_int value(unsigned prec) {
    HOST_WIDE_INT b[WIDE_INT_MAX_ELTS];
    const unsigned n = 1 + rng() % blocks_for(prec);
    for (unsigned i = 0; i < n; i++)
      b[i] = static_cast<HOST_WIDE_INT>(block());
    return wide_int::from_array(b, n, prec);
  }

 private:
  unsigned small_precisions_;
};

// The binary formats of the catalogue.
inline std::vector<const real_format *> binary_formats() {
  std::vector<const real_format *> v;
  for (int i = 0; i < real_format_catalogue_size; i++)
    if (real_format_catalogue[i]->b == 2)
      v.push_back(real_format_catalogue[i]);
  return v;
}

// A normal record of random sign and 160-bit significand (one in four
// with only its top 40 bits set), its exponent drawn from FMT's boundary
// classes: around the subnormal range, the top of the range, within two of
// PIVOT (an exponent operands share), or anywhere in the range.  Not yet
// rounded to FMT.
inline real_value random_boundary_normal(std::mt19937_64 &gen,
                                         const real_format *fmt, int pivot) {
  int e;
  switch (gen() % 4) {
    case 0:
      e = fmt->emin - fmt->p + static_cast<int>(gen() % (2 * fmt->p + 2));
      break;
    case 1:
      e = fmt->emax - static_cast<int>(gen() % 4);
      break;
    case 2:
      e = pivot + static_cast<int>(gen() % 5) - 2;
      break;
    default:
      e = fmt->emin - fmt->p +
          static_cast<int>(gen() % (fmt->emax - fmt->emin + fmt->p + 1));
      break;
  }
  sig160 x = {gen(), gen(), (gen() & SIG_TOP_LIMB_MASK) | SIG_TOP_WORD_MSB};
  if (gen() % 4 == 0)
    x.l0 = x.l1 = 0, x.l2 &= ~uint64_t{0xffffff};
  real_value r;
  store_normal(&r, static_cast<int>(gen() % 2), e, x);
  return r;
}

// ---------------------------------------------------------------------------
// Oracle programs.

// The lines the shell command COMMAND writes, INPUT (when given) fed to it
// line by line; empty when the command fails.  The streams go through
// temporary files, so that a long answer never blocks a pipe.
inline std::vector<std::string> command_lines(
    const std::string &command,
    const std::vector<std::string> *input = nullptr) {
  char in[] = "/tmp/real-test-in-XXXXXX";
  char out[] = "/tmp/real-test-out-XXXXXX";
  const int fd_in = mkstemp(in), fd_out = mkstemp(out);
  if (fd_in >= 0)
    close(fd_in);
  if (fd_out >= 0)
    close(fd_out);
  std::vector<std::string> lines;
  if (fd_in >= 0 && fd_out >= 0) {
    {
      std::ofstream f(in);
      if (input)
        for (const std::string &l : *input)
          f << l << '\n';
    }
    const std::string cmd = command + " < " + in + " > " + out;
    if (std::system(cmd.c_str()) == 0) {
      std::ifstream f(out);
      for (std::string line; std::getline(f, line);)
        lines.push_back(line);
    }
  }
  if (fd_in >= 0)
    std::remove(in);
  if (fd_out >= 0)
    std::remove(out);
  return lines;
}

// A decimal result as the oracle scripts print it: "nan", "inf:SIGN", or
// SIGN:COEFFICIENT:EXPONENT with the coefficient's digits as they stand.
inline std::string decimal_result_text(const real_value &r) {
  if (r.cl == rvc_nan)
    return "nan";
  if (r.cl == rvc_inf)
    return std::string("inf:") + (r.sign ? "1" : "0");
  char digits[64];
  int exp = 0;
  decimal_real_coefficient(&r, digits, &exp);
  return std::string(r.sign ? "1" : "0") + ":" + digits + ":" +
         std::to_string(exp);
}

}  // namespace test_util

#endif  // REAL_TESTS_TEST_UTIL_H
