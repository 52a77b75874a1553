// Many threads folding constants at once, each process starting with every
// cache empty: parsing, printing, the constants, arithmetic and the decimal
// module.  Every thread's results must equal those of one thread alone, also
// in threads that narrowed their MPFR exponent range.
//
// The caches live for the whole process, so each round is a new process: the
// test program runs itself again with REAL_THREAD_STRESS_ROLE set.  The
// parent does not compute them; the expected results come from a child
// that works alone, and every later child starts its threads together on a
// cold cache and prints what each thread computed.  Built with
// ThreadSanitizer (the tsan preset) the same rounds check the memory
// ordering as well.  (Forked children would start as cold, but
// ThreadSanitizer can hang reporting a race in one.)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "real/api.h"
#include "real/math.h"
#include "test-util.h"

namespace {

using test_util::hex_words;

constexpr uint64_t SEED = 20261224;
constexpr int THREADS = 8;
constexpr int ROUNDS = 20;

// One piece of work and the text of everything it computed.
struct work_item {
  std::string name;
  std::function<std::string()> run;
};

std::string decimal_text(const real_value &r, size_t digits = 0) {
  char buf[80];
  real_to_decimal(buf, &r, sizeof buf, digits, 0);
  return buf;
}

std::string hex_text(const real_value &r) {
  char buf[80];
  real_to_hexadecimal(buf, &r, sizeof buf, 0, 0);
  return buf;
}

std::string image_text(const real_value &r, machine_mode mode) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target(buf, &r, mode);
  return hex_words(buf, 4);
}

// Random normal values with exponents across the whole range; the operands
// are built before any thread starts and only read by the threads.
std::vector<real_value> random_operands(uint64_t seed, int count, int max_exp) {
  std::mt19937_64 gen(seed);
  std::vector<real_value> v;
  for (int i = 0; i < count; i++) {
    real_value r = test_util::random_full_normal(gen);
    set_exponent(&r, static_cast<int>(gen() % (2 * max_exp + 1)) - max_exp);
    v.push_back(r);
  }
  return v;
}

std::vector<work_item> make_work() {
  std::vector<work_item> work;

  // Decimal text through MPFR, rounded to double and to every decimal mode.
  static const char *const texts[] = {
      "1e300",
      "1e-300",
      "2.5e-320",
      "0.1",
      "3.14159265358979323846264338327950288419716939937510",
      "1e4000000",
      "7e-5000000",
      "1e33554000",
      "1e-33554000",
      "123456789012345678901234567890e-12345",
      "9.999999999999999e22"};
  for (const char *t : texts) {
    work.push_back({std::string("parse ") + t, [t] {
                      std::string out;
                      real_value r;
                      const int res = real_from_string(&r, t);
                      out += std::to_string(res) + " " + hex_text(r);
                      for (machine_mode m : {DFmode, SDmode, TDmode}) {
                        real_from_string3(&r, t, m);
                        out += " " + image_text(r, m) + " " + decimal_text(r);
                      }
                      return out;
                    }});
  }

  // Printing at every digit count, across the exponent range: the powers of
  // ten and their reciprocals, the digits and the long division.
  const std::vector<real_value> printed =
      random_operands(SEED, 24, EXP_LIMIT / 4);
  for (size_t i = 0; i < printed.size(); i++) {
    const real_value r = printed[i];
    work.push_back({"print #" + std::to_string(i), [r] {
                      std::string out;
                      for (size_t digits : {0, 1, 17, 36})
                        out += decimal_text(r, digits) + " ";
                      return out;
                    }});
  }
  for (const char *t : {"1e300", "1e-300", "1e-4000", "1e100000"}) {
    work.push_back({std::string("print ") + t, [t] {
                      real_value r;
                      real_from_string(&r, t);
                      return decimal_text(r) + " " + decimal_text(r, 17);
                    }});
  }

  work.push_back(
      {"constants", [] {
         std::string out;
         for (const real_value *c :
              {dconst_e_ptr(), dconst_third_ptr(), dconst_sqrt2_ptr()})
           out += hex_text(*c) + " " + decimal_text(*c) + " ";
         return out;
       }});

  // Arithmetic at 160 bits, rounded to double; integers into decimal modes
  // (the digits and powers of ten again) and powers.
  const std::vector<real_value> operands = random_operands(SEED + 1, 16, 4000);
  for (size_t i = 0; i + 1 < operands.size(); i += 2) {
    const real_value a = operands[i], b = operands[i + 1];
    work.push_back(
        {"arith #" + std::to_string(i / 2), [a, b] {
           std::string out;
           for (int code : {PLUS_EXPR, MINUS_EXPR, MULT_EXPR, RDIV_EXPR}) {
             real_value r;
             const bool inexact = real_arithmetic(&r, code, &a, &b);
             real_convert(&r, DFmode, &r);
             out += std::to_string(inexact) + image_text(r, DFmode);
           }
           real_value p;
           real_powi(&p, DFmode, &a, 7);
           return out + " " + image_text(p, DFmode);
         }});
  }
  for (HOST_WIDE_INT n :
       {HOST_WIDE_INT{7}, HOST_WIDE_INT{-123456789}, HOST_WIDE_INT{1} << 62}) {
    work.push_back({"integer " + std::to_string(n), [n] {
                      std::string out;
                      for (machine_mode m : {SDmode, DDmode, TDmode}) {
                        real_value r, q;
                        real_from_integer(&r, m, wi::shwi(n, 64), SIGNED);
                        real_arithmetic(&q, RDIV_EXPR, &r, dconst_third_ptr());
                        out += image_text(r, m) + " " + decimal_text(q) + " ";
                      }
                      return out;
                    }});
  }
  // The math functions: MPFR's constant caches (pi, log 2) are per thread,
  // and each call widens the thread's exponent range and gives it back.
  for (const char *t : {"0.5", "-3.75", "1e22", "700"}) {
    work.push_back({std::string("math ") + t, [t] {
                      real::context ctx;
                      ctx.set_rounding(real::rounding::upward);
                      real::value x, two;
                      real::from_text(ctx, &ieee_double_format, t, &x);
                      real::from_text(ctx, &ieee_double_format, "2.5", &two);
                      std::string out;
                      for (int i = 0; i < real::math_function_count; i++) {
                        const real::value r = real::evaluate(
                            ctx, &ieee_double_format,
                            static_cast<real::math_function>(i), x, two, 3);
                        out += image_text(r.record(), DFmode);
                      }
                      return out + " " + std::to_string(ctx.flags());
                    }});
  }
  return work;
}

// MPFR's exponent range is per thread; the odd threads narrow theirs, as a
// caller may for its own work, and must find it unchanged after each item.
constexpr mpfr_exp_t NARROW_EMIN = -60, NARROW_EMAX = 60;

// Runs WORK on THREADS threads released together and returns what each
// computed, one line per item in work order.  The odd threads start at item
// T * n / THREADS, so that different threads fill different entries at the
// same time as well as the same ones.
std::vector<std::vector<std::string>> run_threads(
    const std::vector<work_item> &work) {
  // The threads spin until all have started, so that they reach the empty
  // caches together.
  std::atomic<int> started{0};
  std::vector<std::vector<std::string>> results(
      THREADS, std::vector<std::string>(work.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([&, t] {
      const bool narrow = t % 2;
      if (narrow) {
        mpfr_set_emin(NARROW_EMIN);
        mpfr_set_emax(NARROW_EMAX);
      }
      started++;
      while (started.load() < THREADS) {
      }
      const size_t n = work.size();
      const size_t start = narrow ? t * n / THREADS : 0;
      for (size_t k = 0; k < n; k++) {
        const size_t i = (start + k) % n;
        results[t][i] = work[i].run();
        if (narrow &&
            (mpfr_get_emin() != NARROW_EMIN || mpfr_get_emax() != NARROW_EMAX))
          results[t][i] += " [MPFR range changed]";
      }
    });
  }
  for (std::thread &t : threads)
    t.join();
  return results;
}

constexpr const char *ROLE_VARIABLE = "REAL_THREAD_STRESS_ROLE";

// The child's part: "alone" prints the results of one thread, "threads"
// those of every thread, one line per item.
int run_role(const char *role) {
  const std::vector<work_item> work = make_work();
  std::vector<std::vector<std::string>> results;
  if (std::strcmp(role, "alone") == 0) {
    results.emplace_back();
    for (const work_item &w : work)
      results.back().push_back(w.run());
  } else {
    results = run_threads(work);
  }
  for (const std::vector<std::string> &lines : results)
    for (const std::string &line : lines)
      std::printf("%s\n", line.c_str());
  return 0;
}

struct child_result {
  int status;
  std::vector<std::string> lines;
};

// Runs this program again in role ROLE and collects its output lines.
child_result run_child(const char *role) {
  std::vector<std::string> env_text;
  for (char **e = environ; *e; e++)
    if (std::strncmp(*e, ROLE_VARIABLE, std::strlen(ROLE_VARIABLE)) != 0)
      env_text.emplace_back(*e);
  env_text.push_back(std::string(ROLE_VARIABLE) + "=" + role);
  std::vector<char *> env;
  for (std::string &s : env_text)
    env.push_back(&s[0]);
  env.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0)
    return {-1, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  char self[] = "/proc/self/exe";
  char *argv[] = {self, nullptr};
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, self, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);

  child_result result{-1, {}};
  FILE *in = fdopen(fds[0], "r");
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n') {
      result.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  std::fclose(in);
  if (spawned == 0)
    waitpid(pid, &result.status, 0);
  return result;
}

std::string describe_status(int status) {
  if (status == -1)
    return "not started";
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool exited_cleanly(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ThreadStress, ColdCachesGiveEveryThreadTheSingleThreadedResults) {
  if (test_util::kEmulated)
    GTEST_SKIP() << "the test runs itself as a child, which a program run "
                    "by qemu-user cannot do";
  // The module relies on MPFR keeping its state per thread.
  ASSERT_TRUE(mpfr_buildopt_tls_p());
  const std::vector<work_item> work = make_work();
  const child_result alone = run_child("alone");
  ASSERT_TRUE(exited_cleanly(alone.status)) << describe_status(alone.status);
  ASSERT_EQ(alone.lines.size(), work.size());

  for (int round = 0; round < ROUNDS; round++) {
    const child_result threads = run_child("threads");
    ASSERT_TRUE(exited_cleanly(threads.status))
        << "round " << round << ": " << describe_status(threads.status)
        << " (seed " << SEED << ")";
    ASSERT_EQ(threads.lines.size(), THREADS * work.size());
    for (size_t i = 0; i < threads.lines.size(); i++)
      ASSERT_EQ(threads.lines[i], alone.lines[i % work.size()])
          << "round " << round << ", thread " << i / work.size() << ", "
          << work[i % work.size()].name << " (seed " << SEED << ")";
  }
}

// Two threads write and read images at once through contexts of opposite
// layouts (word order and decimal encoding) while a third flips the
// process's word order and decimal encoding: each must see its own layout
// throughout, so neither may read those options (under ThreadSanitizer such
// a read is a reported race; elsewhere it shows as a wrong image).
TEST(ThreadStress, ContextsOfTwoLayoutsAtOnce) {
  struct Case {
    const real_format *fmt;
    const char *text;
  } cases[] = {{&ieee_quad_format, "1.5"},
               {&ibm_extended_format, "0x1.000000000000001p0"},
               {&ieee_extended_intel_96_format, "-3.25"},
               {&decimal_double_format, "1.5"},
               {&decimal_quad_format, "-0.1"}};
  constexpr int N = sizeof cases / sizeof cases[0];
  constexpr int ITERATIONS = 2000;
  // The images each layout gives, found one thread at a time.
  auto images_in = [&](real::context &ctx) {
    std::vector<std::string> out;
    for (const Case &c : cases) {
      real::value v;
      real::from_text(ctx, c.fmt, c.text, &v);
      long buf[REAL_MAX_IMAGE_WORDS] = {};
      real::to_image(ctx, c.fmt, v, buf);
      const real::value back = real::from_image(ctx, c.fmt, buf);
      out.push_back(hex_words(buf, 4) + " " + decimal_text(back.record()));
    }
    return out;
  };
  real::context contexts[2];
  contexts[0].set_word_order(real::word_order::most_significant_first);
  contexts[0].set_decimal_encoding(real::decimal_encoding::bid);
  contexts[1].set_word_order(real::word_order::least_significant_first);
  contexts[1].set_decimal_encoding(real::decimal_encoding::dpd);
  const std::vector<std::string> want[2] = {images_in(contexts[0]),
                                            images_in(contexts[1])};
  for (int i = 0; i < N; i++)
    ASSERT_NE(want[0][i], want[1][i]) << cases[i].fmt->name;
  std::atomic<int> started{0}, done{0};
  std::string failure[2];
  const int saved_flags = global_options.x_target_flags;
  const int saved_dpd = global_options.x_flag_decimal_dpd;
  std::thread flipper([&] {
    started++;
    for (int k = 0; done.load() < 2; k++) {
      set_word_order_option(k % 2);
      global_options.x_flag_decimal_dpd = (k / 2) % 2;
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; t++) {
    threads.emplace_back([&, t] {
      started++;
      while (started.load() < 3) {
      }
      for (int k = 0; k < ITERATIONS && failure[t].empty(); k++) {
        const std::vector<std::string> got = images_in(contexts[t]);
        for (int i = 0; i < N; i++)
          if (got[i] != want[t][i])
            failure[t] = std::string(cases[i].fmt->name) + ": " + got[i] +
                         ", want " + want[t][i];
      }
      done++;
    });
  }
  for (std::thread &t : threads)
    t.join();
  flipper.join();
  global_options.x_target_flags = saved_flags;
  global_options.x_flag_decimal_dpd = saved_dpd;
  EXPECT_EQ(failure[0], "");
  EXPECT_EQ(failure[1], "");
}

}  // namespace

// The test program's own main: a child runs its role and nothing else.
int main(int argc, char **argv) {
  if (const char *role = std::getenv(ROLE_VARIABLE))
    return run_role(role);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
