// The P3109 operations (real/p3109.h) against the exact model's ω-functions
// and projection (tests/p3109-model.h): every operand and every pair of
// operands of every format of at most REAL_P3109_MAX_K bits (6 by default;
// 8 on demand, see docs/p3109.md), in every rounding and saturation mode,
// same-format; mixed formats and the ternary operations sampled.
#include <gtest/gtest.h>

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

// The environment is read on each call, so the REAL_P3109_MAX_K set when a test starts decides how
// wide its formats get.
int max_bitwidth() {
  if (const char *s = std::getenv("REAL_P3109_MAX_K"))
    return std::atoi(s);
  return 6;
}

// Lists the formats with at least 3 and at most max_k bits. The precision bound depends on the
// sign: a signed format needs p < k, since one bit goes to the sign, while an unsigned one may use
// p == k. Width k thus gives (k - 1) + k pairs of p and s, doubled by e: 10 formats for k = 3, and
// 10 + 14 + 18 + 22 = 64 for a max_k of 6. A max_k below 3 gives an empty list.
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

// The bridge from the model's description to the library's: the same four parameters select the
// format on both sides, so a code point means the same operand to model::decode and to the
// library's decode.
const real_format *descriptor(const model::format &f) {
  return real_format_p3109({f.k, f.p, f.is_signed, f.extended});
}

// Every projection specification: the nine rounding modes under the three
// saturation modes; the stochastic ones take 3 random bits whose value the
// caller varies with the operands.
std::vector<model::projection> projections() {
  // Nine modes times three saturations make 27 entries. The {3, 0} sets the number of random bits
  // to 3 and their value to 0; the tests overwrite the value in a copy before each use.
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

// Carries mode, saturation and bit count over unchanged and takes the random value from r, not
// from m.rb.r. Callers pass m.rb.r for r, because model and library must round with the same draw
// for their results to be comparable.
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

// Pairs the model's exact function with the library's operation. omega returns the unrounded
// result, which the test still has to project; op takes the result format and projection and
// returns a value already projected.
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

// The library selects the extremum by a run-time argument, which a library_binary pointer has no
// room for. Making K a template parameter gives each extremum its own function with the signature
// the table needs.
template <real::p3109::extremum K>
real_value extremum_op(const real_format *fr, const real_value &x,
                       const real_value &y, const real::projection &rho,
                       real::status *flags) {
  return real::p3109::extremum_of(K, fr, x, y, rho, flags);
}

// Convert has the identity as its exact function, so its rows exercise the projection alone. sqrt
// is written with its full namespace because the using-directive does not hide a sqrt declared
// globally by the C math header.
const std::vector<unary_case> &unary_cases() {
  using namespace real::p3109;
  // A function-local static is initialised once even if several worker threads arrive here
  // together; after that the table is only read.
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
  // The four Number variants are built by passing the matching plain ω-function to number_variant,
  // so a change to a plain one also changes what its variant expects.
  static const std::vector<binary_case> cases = {
      {"Add §4.10.3", model::omega_add, add},
      {"Subtract §4.10.3", model::omega_subtract, subtract},
      {"Multiply §4.10.4", model::omega_multiply, multiply},
      {"Divide §4.10.5", model::omega_divide, divide},
      {"Minimum §4.11.1", model::omega_minimum, extremum_op<E::minimum>},
      {"Maximum §4.11.1", model::omega_maximum, extremum_op<E::maximum>},
      {"MinimumNumber §4.11.1",
       [](const xreal &x, const xreal &y) {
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
  // Both source formats fit in a double exactly, so this conversion loses nothing. The value goes
  // through the target image and then into two 32-bit words.
  long buf[REAL_MAX_IMAGE_WORDS];
  real_to_target_fmt(buf, &r, &ieee_double_format);
  uint32_t words[2];
  real_image_to_number(&ieee_double_format, buf, words);
  // words[0] is the high half: 1.0 is 0x3ff00000 and 0, joined to 0x3ff0000000000000. The widening
  // to uint64_t must come before the shift, as shifting a 32-bit value by 32 is undefined.
  return test_util::double_of((uint64_t{words[0]} << 32) | words[1]);
}

std::string format_name(const model::format &f) { return descriptor(f)->name; }

// Collects the first mismatches from every thread.
struct mismatches {
  // Guards count and the reporting in add(). The tests read count without the lock, which is sound
  // because for_every_format has joined its threads by then.
  std::mutex lock;
  long count = 0;
  void add(const std::string &what) {
    std::lock_guard<std::mutex> g(lock);
    // The first ten mismatches are reported and later ones are only counted, so a broken operation
    // does not flood the log while the final check on count still shows the total.
    if (count++ < 10)
      ADD_FAILURE() << what;
  }
};

// Runs BODY (format) on every format of the family, on a few threads.
void for_every_format(const std::function<void(const model::format &)> &body) {
  // The list is complete before a thread starts and is not changed afterwards, so the workers
  // index it without a lock. body runs on several threads at once and must guard whatever it
  // shares.
  const std::vector<model::format> formats = family(max_bitwidth());
  std::atomic<size_t> next{0};
  // hardware_concurrency() may return 0 when the number is unknown; the outer max then still gives
  // one worker. The inner min caps the pool at 8.
  const unsigned n =
      std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; t++)
    pool.emplace_back([&] {
      // The atomic increment hands each index to exactly one thread, so slow, wide formats balance
      // out without a fixed split. Each worker stops at its first index past the end, which is why
      // next finishes above formats.size().
      for (size_t i; (i = next++) < formats.size();)
        body(formats[i]);
    });
  // The workers hold references to next, formats and body, so they must finish before this
  // function returns. Destroying a std::thread that is still joinable would also terminate the
  // program.
  for (std::thread &t : pool)
    t.join();
}

// Two parallel arrays indexed by code point: model[c] and records[c] are the same code decoded by
// the model and by the library.
struct decoded_format {
  std::vector<xreal> model;
  std::vector<real_value> records;
};

// Decodes all 2^k codes once per format, NaN and infinity codes included, so the operation loops
// look operands up instead of decoding them again for each pair and mode.
decoded_format decode_all(const model::format &f) {
  decoded_format d;
  const real_format *fmt = descriptor(f);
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
        // The exact result does not depend on the projection, so it is computed once and projected
        // 27 times below.
        const xreal w = op.omega(d.model[c]);
        for (const model::projection &rho : rhos) {
          // rhos is shared by all workers, so the random value is set in a local copy.
          model::projection m = rho;
          // The low three bits of the code serve as the draw, matching the 3 random bits: code 13
          // draws 5. With k at least 3, all eight draws occur in every format.
          m.rb.r = c & 7;
          const uint32_t want = model::project(f, m, w);
          // The library's result is encoded and compared as a code, so NaN and infinite results
          // need no special case. The null pointer means that status flags are not checked here.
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
    // For a 6-bit format this is 14 operations on 4096 pairs in 27 projections, about 1.5 million
    // comparisons, and each further bit of width multiplies that by four.
    for (const binary_case &op : binary_cases())
      for (uint32_t a = 0; a < n; a++)
        for (uint32_t b = 0; b < n; b++) {
          const xreal w = op.omega(d.model[a], d.model[b]);
          for (const model::projection &rho : rhos) {
            model::projection m = rho;
            // Both factors are odd, so with one operand fixed, eight consecutive codes of the
            // other run through all eight draws. Codes 2 and 3 give 10 + 9 = 19, which masks to 3.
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
        // With a NaN on either side, ordered is false and so are all five expected answers below.
        // The short circuit also keeps NaN away from model::less.
        const bool ordered = !model::is_nan(x) && !model::is_nan(y);
        const bool lt = ordered && model::less(x, y);
        const bool eq = ordered && x == y;
        using C = real::p3109::comparison;
        // All five answers derive from lt, eq and ordered. For x = 1 and y = 2, lt holds, so less
        // and less_equal are expected true and the other three false.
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
        // In the total order NaN comes before every number and equals itself: (NaN, NaN) and (NaN,
        // 1) are true, (1, NaN) is false. Two numbers compare as with less_equal.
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
  // The fixed seed makes the samples repeat from run to run. Adding, removing or reordering a
  // gen() call changes every operand and mode drawn after it.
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
    for (const model::format &fr : {p4, u4, model::format{6, 2, true, true}}) {
      const real_format *fmt = descriptor(fr);
      const model::projection &rho = rhos[gen() % rhos.size()];
      model::projection m = rho;
      m.rb.r = static_cast<uint32_t>(gen() & 7);
      const real::projection lib = library(m, m.rb.r);
      // Sum and product are both exact here and only model::project rounds, so a library fma that
      // rounded its product first would differ from the expected code.
      const xreal fma_w = model::omega_add(model::omega_multiply(x, y), z);
      // §4.10.6 lists 0 * ±Inf as NaN whatever Z is, and the infinite
      // product against an infinite Z of the other sign as NaN; both are
      // what ωAdd of ωMultiply gives, as the clause's note says.
      EXPECT_EQ(
          real::p3109::encode(fmt, real::p3109::fma(fmt, rx, ry, rz, lib)),
          model::project(fr, m, fma_w))
          << "FMA " << a << " " << b << " " << c;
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
      // Four checks for each of three result formats over 4000 draws add 48000.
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
    const real_value r = real::p3109::multiply(&ieee_single_format, x, y, {});
    // Narrowing to float is exact, since every binary16 and bfloat16 value is also a binary32
    // value.
    const float fx = static_cast<float>(host_double(x));
    const float fy = static_cast<float>(host_double(y));
    // These are the cases whose product is NaN; they are left out because the comparison below is
    // on bit patterns, and a NaN has many.
    if (std::isnan(fx) || std::isnan(fy) || (std::isinf(fx) && fy == 0) ||
        (std::isinf(fy) && fx == 0))
      continue;
    // An 11-bit significand times an 8-bit one has at most 19 bits and fits binary32's 24, so
    // rounding matters only where the product leaves the normal range. Overflow to infinity is
    // still compared.
    const float want = fx * fy;
    // This also skips products of nonzero operands that underflow to zero, and it matches -0.0,
    // whose bits differ from those of +0.0.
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
