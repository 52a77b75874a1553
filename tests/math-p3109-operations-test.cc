// The P3109 operations (real/p3109.h) against the exact model's ω-functions
// and projection (tests/p3109-model.h): every operand and every pair of
// operands of every format of at most REAL_P3109_MAX_K bits (6 by default;
// 8 on demand, see docs/p3109.md), in every rounding and saturation mode,
// same-format; mixed formats and the ternary operations sampled.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "p3109-model.h"
#include "real/p3109.h"
#include "test-util.h"

namespace {

using model::xreal;
using real::rounding;
using real::saturation;

// Sanitized builds run the exhaustive loops several times slower.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define REAL_P3109_SANITIZED 1
#endif
#endif

// The environment variable takes precedence over the build's default, so one binary can run at
// different depths. atoi turns text that is not a number into 0, and a bound below 3 leaves
// family() empty. Each further bit doubles the codes and quadruples the pairs: 4096 pairs at 6
// bits, 65536 at 8.
int max_bitwidth() {
  if (const char *s = std::getenv("REAL_P3109_MAX_K"))
    return std::atoi(s);
#ifdef REAL_P3109_SANITIZED
  return 5;
#else
  return 6;
#endif
}

// Lists the formats of 3 to MAX_K bits with and without a sign and with and without the extended
// flag. A signed format needs P below K, an unsigned one may have P equal to K. For K = 3 that is
// P of 1 and 2 signed and 1 to 3 unsigned, each twice for the extended flag, so 10 formats; a
// MAX_K of 6 gives 64.
std::vector<model::format> family(int max_k) {
  std::vector<model::format> out;
  for (int k = 3; k <= max_k; k++)
    for (int p = 1; p <= k; p++)
      for (bool s : {true, false})
        for (bool e : {true, false})
          if (s ? p < k : p <= k)
            out.push_back({k, p, s, e});
  return out;
}

// Builds the library's descriptor from the same four parameters as the model's format, so that a
// code means the same format on both sides of a comparison.
const real_format *descriptor(const model::format &f) {
  return real_format_p3109({f.k, f.p, f.is_signed, f.extended});
}

// Every projection: the nine rounding modes under the three
// saturation modes; the stochastic ones take 3 random bits whose value the
// caller varies with the operands.
std::vector<model::projection> projections() {
  // The R of 0 set here is a placeholder: the tests copy an entry and overwrite m.rb.r before
  // using it.
  std::vector<model::projection> out;
  for (rounding m :
       {rounding::ties_to_even, rounding::ties_to_away, rounding::toward_zero,
        rounding::upward, rounding::downward, rounding::to_odd,
        rounding::stochastic_a, rounding::stochastic_b, rounding::stochastic_c})
    for (saturation s :
         {saturation::none, saturation::finite, saturation::propagate})
      out.push_back({m, s, {3, 0}});
  return out;
}

// Carries the mode, the saturation and the number of random bits over unchanged. R comes
// separately, and callers pass the value they stored in M.rb.r; with different values the two
// sides could round differently in the stochastic modes.
real::projection library(const model::projection &m, uint32_t r) {
  return {m.mode, m.sat, m.rb.n, r};
}

using model_unary = std::function<xreal(const xreal &)>;
using model_binary = std::function<xreal(const xreal &, const xreal &)>;
using library_unary = real_value (*)(const real_format *, const real_value &,
                                     const real::projection &, real::status *);
using library_binary = real_value (*)(const real_format *, const real_value &,
                                      const real_value &,
                                      const real::projection &, real::status *);

// Pairs the exact function with the library routine under test. OMEGA yields an unrounded result
// that model::project then rounds, while OP takes the projection itself and returns a value
// already in the target format.
struct unary_case {
  const char *name;  // the operation and its clause
  model_unary omega;
  library_unary op;
};

struct binary_case {
  const char *name;
  model_binary omega;
  library_binary op;
};

// Turns the run-time selector of extremum_of into a template argument, so that each kind of
// extremum is a plain function of its own whose address fits library_binary, a pointer type that
// leaves no room for a captured K.
template <real::p3109::extremum K>
real_value extremum_op(const real_format *fr, const real_value &x,
                       const real_value &y, const real::projection &rho,
                       real::status *flags) {
  return real::p3109::extremum_of(K, fr, x, y, rho, flags);
}

const std::vector<unary_case> &unary_cases() {
  using namespace real::p3109;
  // A function-local static is built once, on the first call, and the language makes that safe
  // when several pool threads arrive together. Afterwards the table is only read.
  static const std::vector<unary_case> cases = {
      {"Convert §4.9", [](const xreal &x) { return x; }, convert},
      {"Abs §4.10.1", model::omega_abs, abs},
      {"Negate §4.10.1", model::neg, negate},
      {"Sqrt §4.10.8", model::omega_sqrt, real::p3109::sqrt},
      {"Recip §4.10.8", model::omega_recip, recip},
      {"RSqrt §4.10.8", model::omega_rsqrt, rsqrt},
  };
  return cases;
}

const std::vector<binary_case> &binary_cases() {
  using namespace real::p3109;
  using E = extremum;
  static const std::vector<binary_case> cases = {
      {"Add §4.10.3", model::omega_add, add},
      {"Subtract §4.10.3", model::omega_subtract, subtract},
      {"Multiply §4.10.4", model::omega_multiply, multiply},
      {"Divide §4.10.5", model::omega_divide, divide},
      {"Minimum §4.11.1", model::omega_minimum, extremum_op<E::minimum>},
      {"Maximum §4.11.1", model::omega_maximum, extremum_op<E::maximum>},
      {"MinimumNumber §4.11.1",
       [](const xreal &x, const xreal &y) {
         // The Number variants have no ω-function of their own here: number_variant wraps that of
         // the plain operation, so the pair differs only in what the wrapper does.
         return model::number_variant(model::omega_minimum, x, y);
       },
       extremum_op<E::minimum_number>},
      {"MaximumNumber §4.11.1",
       [](const xreal &x, const xreal &y) {
         return model::number_variant(model::omega_maximum, x, y);
       },
       extremum_op<E::maximum_number>},
      {"MinimumMagnitude §4.11.2", model::omega_minimum_magnitude,
       extremum_op<E::minimum_magnitude>},
      {"MaximumMagnitude §4.11.2", model::omega_maximum_magnitude,
       extremum_op<E::maximum_magnitude>},
      {"MinimumMagnitudeNumber §4.11.2",
       [](const xreal &x, const xreal &y) {
         return model::number_variant(model::omega_minimum_magnitude, x, y);
       },
       extremum_op<E::minimum_magnitude_number>},
      {"MaximumMagnitudeNumber §4.11.2",
       [](const xreal &x, const xreal &y) {
         return model::number_variant(model::omega_maximum_magnitude, x, y);
       },
       extremum_op<E::maximum_magnitude_number>},
      {"MinimumFinite §4.11.3", model::omega_minimum_finite,
       extremum_op<E::minimum_finite>},
      {"MaximumFinite §4.11.3", model::omega_maximum_finite,
       extremum_op<E::maximum_finite>},
  };
  return cases;
}

// The double that the record of a binary16 or bfloat16 value is.
double host_double(const real_value &r) {
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &r, &ieee_double_format);
  uint32_t words[2];
  real_image_to_number(&ieee_double_format, buf, words);
  // words[0] holds the sign, the exponent and the top of the fraction, so it becomes the upper
  // half: 1.0 arrives as 0x3ff00000 and 0.
  return test_util::double_of((uint64_t{words[0]} << 32) | words[1]);
}

std::string format_name(const model::format &f) { return descriptor(f)->name; }

// Collects the first mismatches from every thread.
struct mismatches {
  // Guards COUNT and keeps the reports of different threads apart. The tests read COUNT without
  // it, but only once the pool has been joined.
  std::mutex lock;
  long count = 0;
  void add(const std::string &what) {
    std::lock_guard<std::mutex> g(lock);
    // Reports the first ten mismatches and goes on counting the rest, so a systematic error does
    // not flood the log while the final check of COUNT still shows its extent.
    if (count++ < 10)
      ADD_FAILURE() << what;
  }
};

// Runs BODY (format) on every format of the family, on a few threads.
void for_every_format(const std::function<void(const model::format &)> &body) {
  // BODY runs on several threads at once, so whatever it shares between formats must be read-only
  // or locked; the callers write to their shared mismatches object and otherwise to locals.
  const std::vector<model::format> formats = family(max_bitwidth());
  // The next format nobody has taken. Handing out formats one by one, instead of in fixed slices,
  // balances the load, since the widest formats cost far more than the narrow ones.
  std::atomic<size_t> next{0};
  // hardware_concurrency may return 0 when the number is unknown; the outer max still leaves one
  // thread to do the work.
  const unsigned n =
      std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; t++)
    pool.emplace_back([&] {
      // The atomic increment gives each index to exactly one thread. A thread stops at its first
      // index past the end, so with 64 formats and 8 threads NEXT finishes at 72.
      for (size_t i; (i = next++) < formats.size();)
        body(formats[i]);
    });
  // The threads hold references to FORMATS, NEXT and BODY, so they must end before this function
  // returns. Destroying a thread that was not joined would also terminate the program.
  for (std::thread &t : pool)
    t.join();
}

// Two parallel vectors indexed by the code: model[c] and records[c] are the same encoding read by
// the model and by the library.
struct decoded_format {
  std::vector<xreal> model;
  std::vector<real_value> records;
};

decoded_format decode_all(const model::format &f) {
  decoded_format d;
  const real_format *fmt = descriptor(f);
  // A format of K bits has 2^K codes, all of them decoded, NaN and infinities included; 6 bits
  // give codes 0 to 63.
  for (uint32_t c = 0; c < (1u << f.k); c++) {
    d.model.push_back(model::decode(f, c));
    d.records.push_back(real::p3109::decode(fmt, c));
  }
  return d;
}

TEST(P3109Operations, EveryOperandOfTheUnaryOperationsInEveryMode) {
  mismatches bad;
  const std::vector<model::projection> rhos = projections();
  for_every_format([&](const model::format &f) {
    const real_format *fmt = descriptor(f);
    const decoded_format d = decode_all(f);
    for (const unary_case &op : unary_cases())
      for (uint32_t c = 0; c < d.model.size(); c++) {
        // The exact result does not depend on the projection, so it is computed once and rounded
        // anew for each entry of RHOS.
        const xreal w = op.omega(d.model[c]);
        for (const model::projection &rho : rhos) {
          model::projection m = rho;
          // Three random bits allow R from 0 to 7, so the low bits of the code run through all of
          // them: code 13 gives 5. Deriving R from the operand instead of a generator makes a
          // failure repeatable from its message.
          m.rb.r = c & 7;
          const uint32_t want = model::project(f, m, w);
          // The comparison is between codes, not values, so a NaN result needs no special case and
          // a result that is not the expected member of the format shows up as a different code.
          const uint32_t got = real::p3109::encode(
              fmt, op.op(fmt, d.records[c], library(m, m.rb.r), nullptr));
          if (got != want)
            bad.add(std::string(op.name) + " " + format_name(f) + " code " +
                    std::to_string(c) + " mode " +
                    std::to_string(static_cast<int>(m.mode)) + " sat " +
                    std::to_string(static_cast<int>(m.sat)) + ": got " +
                    std::to_string(got) + " want " + std::to_string(want));
        }
      }
  });
  EXPECT_EQ(bad.count, 0);
}

TEST(P3109Operations, EveryPairOfTheBinaryOperationsInEveryMode) {
  mismatches bad;
  const std::vector<model::projection> rhos = projections();
  for_every_format([&](const model::format &f) {
    const real_format *fmt = descriptor(f);
    const decoded_format d = decode_all(f);
    const uint32_t n = static_cast<uint32_t>(d.model.size());
    for (const binary_case &op : binary_cases())
      for (uint32_t a = 0; a < n; a++)
        for (uint32_t b = 0; b < n; b++) {
          // Kept outside the loop over the projections because the work is large: a 6-bit format
          // has 4096 pairs, which with 14 operations and 27 projections makes 1548288 comparisons.
          const xreal w = op.omega(d.model[a], d.model[b]);
          for (const model::projection &rho : rhos) {
            model::projection m = rho;
            // Both factors are odd, so stepping either operand by one changes R and eight steps
            // visit all its values. For a = 2 and b = 1 the sum is 13, which gives 5.
            m.rb.r = (a * 5 + b * 3) & 7;
            const uint32_t want = model::project(f, m, w);
            const uint32_t got =
                real::p3109::encode(fmt, op.op(fmt, d.records[a], d.records[b],
                                               library(m, m.rb.r), nullptr));
            if (got != want)
              bad.add(std::string(op.name) + " " + format_name(f) + " codes " +
                      std::to_string(a) + ", " + std::to_string(b) + " mode " +
                      std::to_string(static_cast<int>(m.mode)) + " sat " +
                      std::to_string(static_cast<int>(m.sat)) + ": got " +
                      std::to_string(got) + " want " + std::to_string(want));
          }
        }
  });
  EXPECT_EQ(bad.count, 0);
}

// §4.12 and §4.12.1 on every pair.
TEST(P3109Operations, EveryPairOfTheComparisons) {
  mismatches bad;
  for_every_format([&](const model::format &f) {
    const decoded_format d = decode_all(f);
    for (size_t a = 0; a < d.model.size(); a++)
      for (size_t b = 0; b < d.model.size(); b++) {
        const xreal &x = d.model[a], &y = d.model[b];
        // Guards the model's comparisons: less and == are evaluated only when neither operand is
        // NaN.
        const bool ordered = !model::is_nan(x) && !model::is_nan(y);
        const bool lt = ordered && model::less(x, y);
        const bool eq = ordered && x == y;
        using C = real::p3109::comparison;
        // With a NaN operand all five expected answers are false, which is why greater and
        // greater_equal include ORDERED instead of being plain negations of the others. For x = 1
        // and y = 2, less and less_equal are true and the other three false.
        const struct {
          C op;
          bool want;
        } rows[] = {{C::less, lt},
                    {C::less_equal, lt || eq},
                    {C::equal, eq},
                    {C::greater, ordered && !lt && !eq},
                    {C::greater_equal, ordered && !lt}};
        for (const auto &r : rows)
          if (real::p3109::compare(r.op, d.records[a], d.records[b]) != r.want)
            bad.add(format_name(f) + " compare " +
                    std::to_string(static_cast<int>(r.op)) + " codes " +
                    std::to_string(a) + ", " + std::to_string(b));
        // Total order means "x comes before y or ties with it", with NaN below all numbers. A NaN
        // x is therefore true against anything, another NaN included, and a number against a NaN y
        // is false.
        const bool total =
            model::is_nan(x) || (!model::is_nan(y) && (lt || eq));
        if (real::p3109::total_order(d.records[a], d.records[b]) != total)
          bad.add(format_name(f) + " TotalOrder codes " + std::to_string(a) +
                  ", " + std::to_string(b));
      }
  });
  EXPECT_EQ(bad.count, 0);
}

// Mixed formats (operands of Binary8p3se and Binary8p4se, or of IEEE half
// and bfloat16 as external formats, results in the family and in IEEE
// single), FMA and FAA (§4.10.6-§4.10.7) sampled in every mode.
TEST(P3109Operations, MixedFormatsAndTernaryOperationsSampled) {
  // The fixed seed makes the sample the same in each run. Adding, removing or reordering a call of
  // gen() changes all the operands drawn after it.
  std::mt19937_64 gen(3109);
  const model::format p3 = {8, 3, true, true}, p4 = {8, 4, true, true},
                      u4 = {8, 4, false, false};
  const std::vector<model::projection> rhos = projections();
  long checked = 0;
  for (int i = 0; i < 4000; i++) {
    const uint32_t a = gen() & 255, b = gen() & 255, c = gen() & 255;
    const xreal x = model::decode(p3, a), y = model::decode(p4, b),
                z = model::decode(u4, c);
    const real_value rx = real::p3109::decode(descriptor(p3), a),
                     ry = real::p3109::decode(descriptor(p4), b),
                     rz = real::p3109::decode(descriptor(u4), c);
    // The result formats differ from most of the operand formats, so an operation that took its
    // precision or range from an operand instead of from FR would show here.
    for (const model::format &fr : {p4, u4, model::format{6, 2, true, true}}) {
      const real_format *fmt = descriptor(fr);
      const model::projection &rho = rhos[gen() % rhos.size()];
      model::projection m = rho;
      m.rb.r = static_cast<uint32_t>(gen() & 7);
      const real::projection lib = library(m, m.rb.r);
      // The model's product and sum are exact, and project rounds once at the end. A library FMA
      // that rounded the product before adding Z could differ in the last place.
      const xreal fma_w = model::omega_add(model::omega_multiply(x, y), z);
      // §4.10.6 lists 0 * ±Inf as NaN whatever Z is, and the infinite
      // product against an infinite Z of the other sign as NaN; both are
      // what ωAdd of ωMultiply gives, as the clause's note says.
      EXPECT_EQ(
          real::p3109::encode(fmt, real::p3109::fma(fmt, rx, ry, rz, lib)),
          model::project(fr, m, fma_w))
          << "FMA " << a << " " << b << " " << c;
      // Here too the first sum stays exact, so this checks for a single rounding of x + y + z,
      // which two rounded additions would not give in general.
      const xreal faa_w = model::omega_add(model::omega_add(x, y), z);
      EXPECT_EQ(
          real::p3109::encode(fmt, real::p3109::faa(fmt, rx, ry, rz, lib)),
          model::project(fr, m, faa_w))
          << "FAA " << a << " " << b << " " << c;
      EXPECT_EQ(real::p3109::encode(fmt, real::p3109::add(fmt, rx, ry, lib)),
                model::project(fr, m, model::omega_add(x, y)))
          << "Add mixed " << a << " " << b;
      EXPECT_EQ(real::p3109::encode(fmt, real::p3109::divide(fmt, rz, rx, lib)),
                model::project(fr, m, model::omega_divide(z, x)))
          << "Divide mixed " << c << " " << a;
      checked += 4;
    }
  }
  // External formats in and out: binary16 and bfloat16 operands, a
  // binary32 result, against IEEE arithmetic on the host (every product
  // and sum of two binary16 values is exact in binary32 or rounds once).
  for (int i = 0; i < 20000; i++) {
    const uint32_t h = gen() & 0xffff, bf = gen() & 0xffff;
    const real_value x = real::p3109::decode(&ieee_half_format, h);
    const real_value y = real::p3109::decode(&bfloat16_format, bf);
    // For the bits to agree below, the default projection has to round as the host's
    // multiplication does, to nearest even, and to overflow to infinity.
    const real_value r = real::p3109::multiply(&ieee_single_format, x, y, {});
    // Each binary16 and bfloat16 value is also a binary32 value, so the casts lose nothing and the
    // multiplication below is the only step that can round.
    const float fx = static_cast<float>(host_double(x));
    const float fy = static_cast<float>(host_double(y));
    // These are the operands whose product is NaN: a NaN itself, or an infinity times a zero. They
    // are skipped because the bits of a host NaN need not match those the library encodes.
    if (std::isnan(fx) || std::isnan(fy) || (std::isinf(fx) && fy == 0) ||
        (std::isinf(fy) && fx == 0))
      continue;
    const float want = fx * fy;
    // Negative zero equals 0 too, so both signs are skipped. So are products that underflow: 2^-24
    // times 2^-133 is 2^-157, less than half of 2^-149, the least binary32 subnormal.
    if (want == 0)
      continue;  // the report's zero has no sign
    EXPECT_EQ(real::p3109::encode(&ieee_single_format, r),
              test_util::bits_of(want))
        << h << " " << bf;
    checked++;
  }
  EXPECT_GT(checked, 20000);
}

}  // namespace

namespace {

// The report's functions (§4.10.9-§4.10.16) on every code of a few 8-bit
// formats in every projection, against MPFR at 300 bits (rounded toward
// zero, a lost remainder kept as half a unit below its last bit) and the
// model's projection; the special operands as the clauses' tables give
// them, written out here.
using mpfr_unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using real::math_function;

// RULE is asked first, and MPFR only when it returns false. RULE does not handle NaN, so the
// caller must deal with a NaN operand before calling it.
struct function_case {
  const char *name;
  math_function f;
  mpfr_unary mpfr;
  // The table's result for the non-NaN X (true, *W set), or false for the
  // X whose value MPFR gives.
  std::function<bool(const xreal &, xreal *)> rule;
};

// M is exactly z * 2^e. TERNARY is MPFR's report on the rounding, negative when M is below the
// true value, so an inexact M is moved a quarter of its last unit towards that value. This keeps a
// result that was cut off from passing for an exact value or a tie: at 300 bits, 1 with a ternary
// of -1 becomes 1 + 2^-301.
xreal from_mpfr(mpfr_srcptr m, int ternary) {
  mpz_class z;
  const long e = mpfr_get_z_2exp(z.get_mpz_t(), m);
  mpq_class q = mpq_class(z) * model::pow2(e);
  if (ternary != 0)
    q += (ternary < 0 ? 1 : -1) * model::pow2(e - 2);
  return xreal::of(q);
}

// W with a magnitude past 2^(4B) brought to 2^(4B), and one below
// 2^(-2B-64) to that: every projection into a format of bias B treats the
// two alike (past twice the largest finite value, or below a 2^-40 part of
// the least subnormal's unit), and the model computes without
// 80000-bit rationals for exp(57344).
xreal tamed(const model::format &f, const xreal &w) {
  // Infinities, NaN and an exact zero must reach the projection as they are; zero in particular
  // must not be raised to TINY.
  if (w.kind != xreal::finite || w.v == 0)
    return w;
  const long b = f.bias();
  // For a bias of 7 the limits are 2^28 and 2^-78. The sign is put back in the returns below,
  // since directed modes treat the two signs differently.
  const mpq_class big = model::pow2(4 * b), tiny = model::pow2(-2 * b - 64);
  if (abs(w.v) > big)
    return xreal::of(w.v < 0 ? -big : big);
  if (abs(w.v) < tiny)
    return xreal::of(w.v < 0 ? -tiny : tiny);
  return w;
}

// Returns true so that a rule can be written as "condition && nan_rule(w)": *W is set only when
// the condition holds, and otherwise the false result sends the operand to MPFR.
bool nan_rule(xreal *w) {
  *w = xreal::not_a_number();
  return true;
}

const std::vector<function_case> &function_cases() {
  using model::inf;
  // The rules stored in CASES run long after this call has returned, so what they refer to must
  // outlive it. ONE is static for that reason, and the rules that use outside_one hold a copy of
  // it through [=].
  static const mpq_class one = 1;
  auto outside_one = [](const xreal &x) { return !inf(x) && abs(x.v) > one; };
  static const std::vector<function_case> cases = {
      {"Exp §4.10.9", math_function::exp, mpfr_exp,
       [](const xreal &x, xreal *w) {
         if (!inf(x))
           return false;
         *w = x.kind == xreal::plus_inf ? x : xreal::of(0);
         return true;
       }},
      {"Log2 §4.10.9", math_function::log2, mpfr_log2,
       [](const xreal &x, xreal *w) {
         // The infinity tests come before any use of x.v, which counts only for a finite X.
         // Negative operands give NaN, plus infinity gives itself and zero gives minus infinity.
         if (x.kind == xreal::minus_inf || (!inf(x) && x.v < 0))
           return nan_rule(w);
         if (x.kind == xreal::plus_inf)
           return *w = x, true;
         if (x.v == 0)
           return *w = xreal::inf(true), true;
         return false;
       }},
      {"ExpMinusOne §4.10.9", math_function::expm1, mpfr_expm1,
       [](const xreal &x, xreal *w) {
         if (!inf(x))
           return false;
         *w = x.kind == xreal::plus_inf ? x : xreal::of(-1);
         return true;
       }},
      {"LogOnePlus §4.10.9", math_function::log1p, mpfr_log1p,
       [](const xreal &x, xreal *w) {
         // The same cases as for Log2 moved down by one: below -1 the result is NaN, and at -1
         // exactly it is minus infinity.
         if (x.kind == xreal::minus_inf || (!inf(x) && x.v < -1))
           return nan_rule(w);
         if (x.kind == xreal::plus_inf)
           return *w = x, true;
         if (x.v == -1)
           return *w = xreal::inf(true), true;
         return false;
       }},
      {"Sin §4.10.10", math_function::sin, mpfr_sin,
       [](const xreal &x, xreal *w) { return inf(x) && nan_rule(w); }},
      {"ArcCos §4.10.10", math_function::acos, mpfr_acos,
       [=](const xreal &x, xreal *w) {
         return (inf(x) || outside_one(x)) && nan_rule(w);
       }},
      {"Tanh §4.10.11", math_function::tanh, mpfr_tanh,
       [](const xreal &x, xreal *w) {
         if (!inf(x))
           return false;
         *w = xreal::of(x.kind == xreal::plus_inf ? 1 : -1);
         return true;
       }},
      {"ArcTanh §4.10.11", math_function::atanh, mpfr_atanh,
       [=](const xreal &x, xreal *w) {
         if (inf(x) || outside_one(x))
           return nan_rule(w);
         // The ends of the domain are poles, not errors: 1 gives plus infinity and -1 minus
         // infinity. Anything beyond them was turned into NaN above.
         if (abs(x.v) == 1)
           return *w = xreal::inf(x.v < 0), true;
         return false;
       }},
      {"CosPi §4.10.12", math_function::cospi, mpfr_cospi,
       [](const xreal &x, xreal *w) { return inf(x) && nan_rule(w); }},
      {"TanPi §4.10.12", math_function::tanpi, mpfr_tanpi,
       [](const xreal &x, xreal *w) {
         if (inf(x))
           return nan_rule(w);
         // The poles lie at odd multiples of 1/2, found exactly on the rational: 3/2 doubles to 3,
         // an odd integer, and gives NaN. 1 doubles to 2 and 1/4 to 1/2, so both go to MPFR.
         const mpq_class twice = x.v * 2;
         if (twice.get_den() == 1 && mpz_odd_p(twice.get_num_mpz_t()))
           return nan_rule(w);
         return false;
       }},
      {"ArcTanPi §4.10.12", math_function::atanpi, mpfr_atanpi,
       [](const xreal &x, xreal *w) {
         if (!inf(x))
           return false;
         *w = xreal::of(mpq_class(x.kind == xreal::plus_inf ? 1 : -1, 2));
         return true;
       }},
  };
  return cases;
}

TEST(P3109Functions, EveryCodeOfSmallFormatsInEveryModeAgainstMpfr) {
  mismatches bad;
  const std::vector<model::projection> rhos = projections();
  mpfr_t in, out;
  // The list of variables is variadic and ends at a null pointer, which has to be passed as an
  // mpfr_ptr; hence the cast here and in mpfr_clears.
  mpfr_inits2(300, in, out, static_cast<mpfr_ptr>(nullptr));
  for (const model::format &f :
       {model::format{8, 3, true, true}, model::format{8, 4, true, false},
        model::format{7, 2, false, true}}) {
    const real_format *fmt = descriptor(f);
    const decoded_format d = decode_all(f);
    for (const function_case &fc : function_cases())
      for (uint32_t c = 0; c < d.model.size(); c++) {
        const xreal &x = d.model[c];
        xreal w;
        if (model::is_nan(x)) {
          w = x;
        } else if (!fc.rule(x, &w)) {
          // A code of these small formats has only a few significant bits, so the conversion to
          // 300 bits is exact and the rounding mode does not matter.
          mpfr_set_q(in, x.v.get_mpq_t(), MPFR_RNDN);
          // The inner call writes OUT and returns its ternary value; from_mpfr reads OUT only
          // after its arguments have been evaluated, so it sees the new result. MPFR_RNDZ makes
          // the correction in from_mpfr point away from zero.
          w = tamed(f, from_mpfr(out, fc.mpfr(out, in, MPFR_RNDZ)));
        }
        for (const model::projection &rho : rhos) {
          model::projection m = rho;
          m.rb.r = c & 7;
          const uint32_t want = model::project(f, m, w);
          const uint32_t got = real::p3109::encode(
              fmt, real::p3109::function(fc.f, fmt, d.records[c],
                                         library(m, m.rb.r)));
          if (got != want)
            bad.add(std::string(fc.name) + " " + format_name(f) + " code " +
                    std::to_string(c) + " mode " +
                    std::to_string(static_cast<int>(m.mode)) + " sat " +
                    std::to_string(static_cast<int>(m.sat)) + ": got " +
                    std::to_string(got) + " want " + std::to_string(want));
        }
      }
  }
  mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr));
  EXPECT_EQ(bad.count, 0);
}

// ArcTan2 and ArcTan2Pi (§4.10.15-§4.10.16) and Hypot (§4.10.14) on every
// pair of Binary6p3se in every projection: the table's special operands,
// MPFR for the rest.
TEST(P3109Functions, ArcTan2AndHypotOnEveryPair) {
  mismatches bad;
  const std::vector<model::projection> rhos = projections();
  const model::format f = {6, 3, true, true};
  const real_format *fmt = descriptor(f);
  const decoded_format d = decode_all(f);
  mpfr_t y, x, out;
  mpfr_inits2(300, y, x, out, static_cast<mpfr_ptr>(nullptr));
  mpfr_t pi;
  mpfr_init2(pi, 300);
  const int pi_t = mpfr_const_pi(pi, MPFR_RNDZ);
  for (uint32_t a = 0; a < d.model.size(); a++)
    for (uint32_t b = 0; b < d.model.size(); b++)
      for (bool pi_units : {false, true}) {
        // The first index is y and the second x, the order in which atan2 and the library's
        // two-operand function take them.
        const xreal &yv = d.model[a], &xv = d.model[b];
        using model::inf;
        auto angle = [&](int halves) {
          // HALVES times π/2.
          if (halves == 0)
            return xreal::of(0);
          // In units of π the angle is a plain rational: 1 gives 1/2, 2 gives 1 and -1 gives -1/2.
          if (pi_units)
            return xreal::of(mpq_class(halves, 2));
          mpfr_t t;
          mpfr_init2(t, 300);
          mpfr_mul_si(t, pi, halves, MPFR_RNDZ);
          mpfr_div_2ui(t, t, 1, MPFR_RNDZ);
          const xreal r = from_mpfr(t, halves > 0 ? -pi_t : pi_t);
          mpfr_clear(t);
          return r;
        };
        const int sy = model::sign_of(yv), sx = model::sign_of(xv);
        xreal w;
        // The order of the branches matters. Once NaN, two zeros and two infinities are gone, an
        // infinite operand has a finite partner and a zero one a nonzero partner, so each later
        // test can look at one operand's kind or sign. An x of minus infinity gives +π for either
        // sign of y, where C's atan2 would give -π for a negative y.
        if (model::is_nan(yv) || model::is_nan(xv) || (sy == 0 && sx == 0) ||
            (inf(yv) && inf(xv)))
          w = xreal::not_a_number();
        else if (xv.kind == xreal::plus_inf || (sy == 0 && sx > 0))
          w = angle(0);
        else if (yv.kind == xreal::plus_inf || (sx == 0 && sy > 0))
          w = angle(1);
        else if (xv.kind == xreal::minus_inf || (sy == 0 && sx < 0))
          w = angle(2);
        else if (yv.kind == xreal::minus_inf || (sx == 0 && sy < 0))
          w = angle(-1);
        else {
          // Only finite, nonzero operands get here, so MPFR's own conventions for signed zeros and
          // infinities never enter the expected value.
          mpfr_set_q(y, yv.v.get_mpq_t(), MPFR_RNDN);
          mpfr_set_q(x, xv.v.get_mpq_t(), MPFR_RNDN);
          w = from_mpfr(out, pi_units ? mpfr_atan2pi(out, y, x, MPFR_RNDZ)
                                      : mpfr_atan2(out, y, x, MPFR_RNDZ));
        }
        xreal h;
        // NaN is tested before infinity, so a NaN paired with an infinity expects NaN, whereas C's
        // hypot returns infinity for that pair.
        if (model::is_nan(yv) || model::is_nan(xv))
          h = xreal::not_a_number();
        else if (inf(yv) || inf(xv))
          h = xreal::inf(false);
        else {
          mpfr_set_q(y, yv.v.get_mpq_t(), MPFR_RNDN);
          mpfr_set_q(x, xv.v.get_mpq_t(), MPFR_RNDN);
          h = from_mpfr(out, mpfr_hypot(out, y, x, MPFR_RNDZ));
        }
        for (const model::projection &rho : rhos) {
          model::projection m = rho;
          m.rb.r = (a + b) & 7;
          const real::projection lib = library(m, m.rb.r);
          const math_function fa =
              pi_units ? math_function::atan2pi : math_function::atan2;
          const uint32_t got = real::p3109::encode(
              fmt,
              real::p3109::function(fa, fmt, d.records[a], d.records[b], lib));
          if (got != model::project(f, m, w))
            bad.add(std::string(pi_units ? "ArcTan2Pi" : "ArcTan2") +
                    " codes " + std::to_string(a) + ", " + std::to_string(b) +
                    " mode " + std::to_string(static_cast<int>(m.mode)));
          // Hypot has no variant in units of π, so it is compared only in the first of the two
          // passes; the second would repeat the same check.
          if (!pi_units &&
              real::p3109::encode(
                  fmt, real::p3109::function(math_function::hypot, fmt,
                                             d.records[a], d.records[b],
                                             lib)) != model::project(f, m, h))
            bad.add("Hypot codes " + std::to_string(a) + ", " +
                    std::to_string(b));
        }
      }
  mpfr_clears(y, x, out, pi, static_cast<mpfr_ptr>(nullptr));
  EXPECT_EQ(bad.count, 0);
}

}  // namespace
