// The math functions of real/math.h in binary64, ties to even, beside
// MPFR's own call at 53 bits: exp, sin and pow through real::exp, real::sin
// and real::pow on records read from binary64 images, and mpfr_exp,
// mpfr_sin and mpfr_pow on mpfr_t operands set up beforehand (MPFR's
// default exponent range, so its results are not subnormalized: the
// bare cost of the evaluation).  Each row works through the same 1024
// random operands: exp on [-20, 20], sin on [-10, 10], pow of [0.5, 2] to
// [-40, 40].
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "real/math.h"

namespace {

// Must stay a power of two: the loops below wrap their index with & (kCount - 1), which takes 1023
// on to 0.
constexpr int kCount = 1024;

real_value record_of(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  // The number goes in with its high word first: 1.0, whose bits are 0x3ff0000000000000, becomes
  // {0x3ff00000, 0}. It then turns into a target image and that into a record, with no decimal
  // text on the way.
  const uint32_t number[2] = {static_cast<uint32_t>(bits >> 32),
                              static_cast<uint32_t>(bits)};
  long buf[2];
  real_image_from_number(&ieee_double_format, number, buf);
  real_value r;
  real_from_target_fmt(&r, buf, &ieee_double_format);
  return r;
}

// Plain doubles are the common source: api_operands, mpfr_operands and run_host convert them, so
// the libraries are timed on equal inputs. The sets for functions of one argument hold zeros in y.
struct operands {
  std::vector<double> x, y;
};

// Uniform random doubles: X on [LO, HI], Y on [YLO, YHI].
operands draw(double lo, double hi, double ylo, double yhi) {
  // Reseeded per call, so the sets repeat from run to run. exp and sin therefore get the same
  // random fractions, scaled to their own ranges.
  std::mt19937_64 gen(0x6d617468ull);
  std::uniform_real_distribution<double> dx(lo, hi), dy(ylo, yhi);
  operands o;
  for (int i = 0; i < kCount; i++) {
    o.x.push_back(dx(gen));
    o.y.push_back(dy(gen));
  }
  return o;
}

// Built on the first call and kept. The callers take the reference before their timing loop, so
// the drawing is not measured.
const operands &exp_operands() {
  static const operands o = draw(-20, 20, 0, 0);
  return o;
}
const operands &sin_operands() {
  static const operands o = draw(-10, 10, 0, 0);
  return o;
}
// A positive base keeps pow real for a fractional exponent, and the results stay between 2^-40 and
// 2^40, inside binary32's normal range as well.
const operands &pow_operands() {
  static const operands o = draw(0.5, 2, -40, 40);
  return o;
}

// Uniform in the exponent as well: log over binary64's range, and over
// binary32's.
operands log_draw(int exponents) {
  std::mt19937_64 gen(0x6c6f67ull);
  operands r;
  for (int i = 0; i < kCount; i++) {
    // Uniform on [-exponents, exponents - 1], so 120 gives -120 to 119. That lies inside
    // binary32's normal exponents, so the operands of logf_operands survive the narrowing to float
    // without overflow or underflow.
    const int e = static_cast<int>(gen() % (2 * exponents)) - exponents;
    // The shift leaves 52 random bits, a fraction in [0, 1) once scaled by 2^-52; adding 1 gives a
    // significand in [1, 2) with no rounding.
    r.x.push_back(std::ldexp(1.0 + std::ldexp(double(gen() >> 12), -52), e));
    // api_operands reads y as well as x, so y must have kCount entries too.
    r.y.push_back(0);
  }
  return r;
}
const operands &log_operands() {
  static const operands o = log_draw(1000);
  return o;
}
const operands &logf_operands() {
  static const operands o = log_draw(120);
  return o;
}

const real_format *const kDouble = &ieee_double_format;
// run_api_in and run_api_pow compare their format pointer with this one to decide whether to
// narrow the operands, so the binary32 rows must pass kSingle itself.
const real_format *const kSingle = &ieee_single_format;

// The operands as API values.
struct api_operands {
  std::vector<real::value> x, y;
  explicit api_operands(const operands &o) {
    for (int i = 0; i < kCount; i++) {
      x.emplace_back(record_of(o.x[i]));
      y.emplace_back(record_of(o.y[i]));
    }
  }
};

// The operands as 53-bit MPFR numbers.
struct mpfr_operands {
  // mpfr_t is an array type and cannot be assigned, so the vectors get their full size in the
  // constructor and the elements are initialised in place.
  std::vector<mpfr_t> x, y;
  explicit mpfr_operands(const operands &o) : x(kCount), y(kCount) {
    for (int i = 0; i < kCount; i++) {
      mpfr_init2(x[i], 53);
      mpfr_init2(y[i], 53);
      // 53 bits hold any double in full, so the rounding mode changes nothing here.
      mpfr_set_d(x[i], o.x[i], MPFR_RNDN);
      mpfr_set_d(y[i], o.y[i], MPFR_RNDN);
    }
  }
  ~mpfr_operands() {
    for (int i = 0; i < kCount; i++) {
      mpfr_clear(x[i]);
      mpfr_clear(y[i]);
    }
  }
};

// F is called with both operands, and the functions of one argument ignore the second. The context
// keeps its default direction here, where run_api_in sets one. The records are built before the
// loop and not timed.
template <typename F>
void run_api(benchmark::State &state, const operands &o, F f) {
  const api_operands a(o);
  real::context ctx;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(ctx, a.x[i], a.y[i]));
    i = (i + 1) & (kCount - 1);
  }
}

template <typename F>
void run_api_in(benchmark::State &state, const operands &o,
                const real_format *fmt, real::rounding d, F f) {
  // A copy, because the operand sets are shared and const. For binary32, x is rounded to float
  // first, so the API gets the inputs that run_host<float> gives to the C library. y is left
  // alone, as F does not receive it.
  operands narrowed = o;
  if (fmt == kSingle)
    for (double &x : narrowed.x)
      x = static_cast<float>(x);
  const api_operands a(narrowed);
  real::context ctx;
  ctx.set_rounding(d);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(ctx, fmt, a.x[i]));
    i = (i + 1) & (kCount - 1);
  }
}

template <typename T, typename F>
void run_host(benchmark::State &state, const operands &o, F f) {
  // The conversion to T happens here, once, so F is timed on values of its own type.
  std::vector<T> x(o.x.begin(), o.x.end());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(x[i]));
    i = (i + 1) & (kCount - 1);
  }
}

// r is allocated once and overwritten by each call. F returns MPFR's ternary value, and handing it
// to DoNotOptimize keeps the call in place.
template <typename F>
void run_mpfr(benchmark::State &state, const operands &o, F f) {
  const mpfr_operands m(o);
  mpfr_t r;
  mpfr_init2(r, 53);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(r, m.x[i], m.y[i]));
    i = (i + 1) & (kCount - 1);
  }
  mpfr_clear(r);
}

void BM_ApiExp(benchmark::State &state) {
  run_api(state, exp_operands(),
          [](real::context &ctx, const real::value &x, const real::value &) {
            return real::exp(ctx, kDouble, x);
          });
}

void BM_MpfrExp(benchmark::State &state) {
  run_mpfr(state, exp_operands(), [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) {
    return mpfr_exp(r, x, MPFR_RNDN);
  });
}

void BM_ApiSin(benchmark::State &state) {
  run_api(state, sin_operands(),
          [](real::context &ctx, const real::value &x, const real::value &) {
            return real::sin(ctx, kDouble, x);
          });
}

void BM_MpfrSin(benchmark::State &state) {
  run_mpfr(state, sin_operands(), [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr) {
    return mpfr_sin(r, x, MPFR_RNDN);
  });
}

void BM_ApiPow(benchmark::State &state) {
  run_api(state, pow_operands(),
          [](real::context &ctx, const real::value &x, const real::value &y) {
            return real::pow(ctx, kDouble, x, y);
          });
}

void BM_MpfrPow(benchmark::State &state) {
  run_mpfr(state, pow_operands(), [](mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) {
    return mpfr_pow(r, x, y, MPFR_RNDN);
  });
}

// The fast path: binary64 and binary32 in ties to even and upward, beside
// glibc's functions in double and float (not correctly rounded) on the
// same operands: exp, exp2, exp10, expm1, sinh, cosh and tanh on [-20,
// 20], the logarithms with a uniform exponent over binary64's and
// binary32's ranges, sin, cos and tan on [-10, 10], pow of [0.5, 2] to
// [-40, 40].
#define REAL_FAST_BENCH(name, ops, ops32, host64, host32)                     \
  void BM_Api##name##Double(benchmark::State &state) {                        \
    run_api_in(state, ops(), kDouble, real::rounding::ties_to_even,           \
               [](real::context &ctx, const real_format *fmt,                 \
                  const real::value &x) { return real::name(ctx, fmt, x); }); \
  }                                                                           \
  void BM_Api##name##DoubleUpward(benchmark::State &state) {                  \
    run_api_in(state, ops(), kDouble, real::rounding::upward,                 \
               [](real::context &ctx, const real_format *fmt,                 \
                  const real::value &x) { return real::name(ctx, fmt, x); }); \
  }                                                                           \
  void BM_Api##name##Single(benchmark::State &state) {                        \
    run_api_in(state, ops32(), kSingle, real::rounding::ties_to_even,         \
               [](real::context &ctx, const real_format *fmt,                 \
                  const real::value &x) { return real::name(ctx, fmt, x); }); \
  }                                                                           \
  void BM_Api##name##SingleUpward(benchmark::State &state) {                  \
    run_api_in(state, ops32(), kSingle, real::rounding::upward,               \
               [](real::context &ctx, const real_format *fmt,                 \
                  const real::value &x) { return real::name(ctx, fmt, x); }); \
  }                                                                           \
  void BM_Glibc##name##Double(benchmark::State &state) {                      \
    run_host<double>(state, ops(), [](double x) { return host64(x); });       \
  }                                                                           \
  void BM_Glibc##name##Single(benchmark::State &state) {                      \
    run_host<float>(state, ops32(), [](float x) { return host32(x); });       \
  }                                                                           \
  BENCHMARK(BM_Api##name##Double);                                            \
  BENCHMARK(BM_Api##name##DoubleUpward);                                      \
  BENCHMARK(BM_Glibc##name##Double);                                          \
  BENCHMARK(BM_Api##name##Single);                                            \
  BENCHMARK(BM_Api##name##SingleUpward);                                      \
  BENCHMARK(BM_Glibc##name##Single);

// Each line defines and registers six functions: the API in two formats and two directions, and
// the host in two formats. The logarithms take logf_operands for binary32, because exponents from
// -1000 to 999 would turn many operands into zero or infinity as floats. The std functions pick
// their overload from the lambda's argument; exp10 has none in std, so glibc's ::exp10 and
// ::exp10f are named. pow, with two operands, is written out below.
REAL_FAST_BENCH(exp, exp_operands, exp_operands, std::exp, std::exp)
REAL_FAST_BENCH(exp2, exp_operands, exp_operands, std::exp2, std::exp2)
REAL_FAST_BENCH(exp10, exp_operands, exp_operands, ::exp10, ::exp10f)
REAL_FAST_BENCH(log, log_operands, logf_operands, std::log, std::log)
REAL_FAST_BENCH(log2, log_operands, logf_operands, std::log2, std::log2)
REAL_FAST_BENCH(log10, log_operands, logf_operands, std::log10, std::log10)
REAL_FAST_BENCH(expm1, exp_operands, exp_operands, std::expm1, std::expm1)
REAL_FAST_BENCH(log1p, log_operands, logf_operands, std::log1p, std::log1p)
REAL_FAST_BENCH(sinh, exp_operands, exp_operands, std::sinh, std::sinh)
REAL_FAST_BENCH(cosh, exp_operands, exp_operands, std::cosh, std::cosh)
REAL_FAST_BENCH(tanh, exp_operands, exp_operands, std::tanh, std::tanh)
REAL_FAST_BENCH(tan, sin_operands, sin_operands, std::tan, std::tan)
REAL_FAST_BENCH(sin, sin_operands, sin_operands, std::sin, std::sin)
REAL_FAST_BENCH(cos, sin_operands, sin_operands, std::cos, std::cos)

template <typename T>
void run_api_pow(benchmark::State &state, const real_format *fmt,
                 real::rounding d) {
  // T must be float when fmt is kSingle: the casts below are what round both operands to binary32,
  // so that they equal those of run_host_pow<float>.
  operands o = pow_operands();
  if (fmt == kSingle)
    for (int i = 0; i < kCount; i++) {
      o.x[i] = static_cast<T>(o.x[i]);
      o.y[i] = static_cast<T>(o.y[i]);
    }
  const api_operands a(o);
  real::context ctx;
  ctx.set_rounding(d);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(real::pow(ctx, fmt, a.x[i], a.y[i]));
    i = (i + 1) & (kCount - 1);
  }
}

template <typename T>
void run_host_pow(benchmark::State &state) {
  const operands &o = pow_operands();
  // x and y share the type T, so std::pow picks its float overload for float and does not widen to
  // double.
  std::vector<T> x(o.x.begin(), o.x.end()), y(o.y.begin(), o.y.end());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::pow(x[i], y[i]));
    i = (i + 1) & (kCount - 1);
  }
}

void BM_ApipowDouble(benchmark::State &state) {
  run_api_pow<double>(state, kDouble, real::rounding::ties_to_even);
}
void BM_ApipowDoubleUpward(benchmark::State &state) {
  run_api_pow<double>(state, kDouble, real::rounding::upward);
}
void BM_GlibcpowDouble(benchmark::State &state) { run_host_pow<double>(state); }
void BM_ApipowSingle(benchmark::State &state) {
  run_api_pow<float>(state, kSingle, real::rounding::ties_to_even);
}
void BM_ApipowSingleUpward(benchmark::State &state) {
  run_api_pow<float>(state, kSingle, real::rounding::upward);
}
void BM_GlibcpowSingle(benchmark::State &state) { run_host_pow<float>(state); }
BENCHMARK(BM_ApipowDouble);
BENCHMARK(BM_ApipowDoubleUpward);
BENCHMARK(BM_GlibcpowDouble);
BENCHMARK(BM_ApipowSingle);
BENCHMARK(BM_ApipowSingleUpward);
BENCHMARK(BM_GlibcpowSingle);

}  // namespace

// Google Benchmark by default runs in order of registration, so these rows come after those of the
// macro and of pow above.
BENCHMARK(BM_ApiExp);
BENCHMARK(BM_MpfrExp);
BENCHMARK(BM_ApiSin);
BENCHMARK(BM_MpfrSin);
BENCHMARK(BM_ApiPow);
BENCHMARK(BM_MpfrPow);

BENCHMARK_MAIN();
