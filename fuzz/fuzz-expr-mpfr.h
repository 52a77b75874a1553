// Expressions for the real tool generated from fuzz input, with their value
// computed beside them by MPFR in the precision and exponent range of an
// IEEE-like format with subnormals: literals (hexadecimal, reaching past
// both ends of the range, and decimal), + - * /, negation, abs, trunc,
// floor, ceil, round and ldexp, every step rounded to nearest with
// mpfr_check_range and mpfr_subnormalize.  check_generated folds one with
// the tool and checks that the folded value is MPFR's, its sign included
// (NaNs by class).
#ifndef REAL_FUZZ_FUZZ_EXPR_MPFR_H
#define REAL_FUZZ_FUZZ_EXPR_MPFR_H

#include <string>
#include <vector>

#include "fuzz/fuzz-util.h"
#include "tools/real-tool.h"

namespace fuzz {

// The formats whose arithmetic MPFR emulates: binary, IEEE-like, with
// subnormals, infinities and NaNs, rounding to nearest.
inline const real_format *const emulated_formats[] = {
    &ieee_half_format,
    &ieee_single_format,
    &mips_single_format,
    &motorola_single_format,
    &ieee_double_format,
    &mips_double_format,
    &motorola_double_format,
    &ieee_extended_motorola_format,
    &ieee_extended_intel_96_format,
    &ieee_extended_intel_128_format,
    &ieee_quad_format,
    &mips_quad_format,
};

// An expression of FMT made from the bytes, as text, and its value, in the
// MPFR numbers this pool gives out (all of the format's precision).
class generator {
 public:
  generator(fuzz::bytes &in, const real_format *fmt) : in_(in), fmt_(fmt) {}
  ~generator() {
    for (mpfr_ptr x : pool_) {
      mpfr_clear(x);
      delete x;
    }
  }

  std::string expression(mpfr_ptr out, int depth) {
    const int kind = depth >= 12 || budget_-- <= 0 ? 0 : in_.u8() % 12;
    switch (kind) {
      case 0:
      case 1:
      case 2:
        return literal(out);
      case 3:
      case 4:
      case 5:
      case 6: {
        static const struct {
          const char *token;
          int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
        } ops[] = {{" + ", mpfr_add},
                   {" - ", mpfr_sub},
                   {" * ", mpfr_mul},
                   {" / ", mpfr_div}};
        const auto &o = ops[kind - 3];
        mpfr_ptr a = number(), b = number();
        const std::string text = "(" + expression(a, depth + 1) + o.token +
                                 expression(b, depth + 1) + ")";
        round(out, o.op(out, a, b, MPFR_RNDN));
        return text;
      }
      case 7: {
        const std::string text = "-(" + expression(out, depth + 1) + ")";
        mpfr_neg(out, out, MPFR_RNDN);
        return text;
      }
      case 8:
      case 9: {
        static const struct {
          const char *name;
          int (*op)(mpfr_ptr, mpfr_srcptr);
        } fns[] = {{"trunc", mpfr_trunc},
                   {"floor", mpfr_floor},
                   {"ceil", mpfr_ceil},
                   {"round", mpfr_round}};
        const auto &f = fns[in_.u8() % 4];
        const std::string text =
            std::string(f.name) + "(" + expression(out, depth + 1) + ")";
        f.op(out, out);
        return text;
      }
      case 10: {
        const std::string text = "abs(" + expression(out, depth + 1) + ")";
        mpfr_abs(out, out, MPFR_RNDN);
        return text;
      }
      default: {
        const int n = static_cast<int>(in_.u8() % 81) - 40;
        const std::string text = "ldexp(" + expression(out, depth + 1) + ", " +
                                 std::to_string(n) + ")";
        round(out, mpfr_mul_2si(out, out, n, MPFR_RNDN));
        return text;
      }
    }
  }

  // A fresh number of the format's precision.
  mpfr_ptr number() {
    mpfr_ptr x = new __mpfr_struct;
    mpfr_init2(x, fmt_->p);
    pool_.push_back(x);
    return x;
  }

 private:
  // Rounds X, which the operation rounded to the precision with ternary
  // value T, to the exponent range and subnormals of the format.
  static void round(mpfr_ptr x, int t) {
    t = mpfr_check_range(x, t, MPFR_RNDN);
    mpfr_subnormalize(x, t, MPFR_RNDN);
  }

  // An unsigned literal, hexadecimal or decimal, rounded by MPFR as the tool
  // reads it.
  std::string literal(mpfr_ptr out) {
    char text[64];
    const uint8_t kind = in_.u8();
    if (kind & 1) {
      const uint64_t m = uint64_t{in_.u32()} << 32 | in_.u32();
      // Exponents reaching past both ends of the format's range.
      const int span = fmt_->emax - fmt_->emin + 2 * fmt_->p + 8;
      const int e = fmt_->emin - fmt_->p - 4 +
                    static_cast<int>(in_.u32() % static_cast<unsigned>(span));
      std::snprintf(text, sizeof text, "0x%llxp%d",
                    static_cast<unsigned long long>(m), e - 64);
    } else {
      const int e = static_cast<int>(in_.u8()) - 128;
      std::snprintf(text, sizeof text, "%ue%d", in_.u32() % 100000000u, e);
    }
    round(out, mpfr_strtofr(out, text, nullptr, 0, MPFR_RNDN));
    return text;
  }

  fuzz::bytes &in_;
  const real_format *fmt_;
  int budget_ = 200;
  std::vector<mpfr_ptr> pool_;
};

inline void check_generated(fuzz::bytes &in) {
  const size_t count = sizeof emulated_formats / sizeof emulated_formats[0];
  const real_format *fmt = emulated_formats[in.u8() % count];
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(fmt->emin - fmt->p + 1);
  mpfr_set_emax(fmt->emax);
  std::string text;
  bool same = false;
  {
    generator gen(in, fmt);
    mpfr_ptr want = gen.number();
    text = gen.expression(want, 0);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);

    auto folded =
        real_tool::fold_expression(text, fmt, real_tool::text_style{});
    fuzz::check(folded.ok && !folded.value.is_comparison,
                "a generated expression folds");
    const real_value &v = folded.value.row.value;
    if (mpfr_nan_p(want)) {
      same = v.cl == rvc_nan;
    } else {
      mpfr_t got;
      mpfr_init2(got, SIG_TOTAL_BITS);
      if (v.cl == rvc_inf)
        mpfr_set_inf(got, v.sign ? -1 : 1);
      else if (v.cl == rvc_normal || v.cl == rvc_zero)
        fuzz::to_mpfr(got, v);
      else
        mpfr_set_nan(got);
      same = mpfr_equal_p(got, want) && mpfr_signbit(got) == mpfr_signbit(want);
      if (!same)
        mpfr_fprintf(stderr, "%s: folded %.40Rg, MPFR %.40Rg\n", fmt->name, got,
                     want);
      mpfr_clear(got);
    }
  }
  if (!same)
    std::fprintf(stderr, "expression: %s\n", text.c_str());
  fuzz::check(same, "generated expressions fold to MPFR's value");
}

}  // namespace fuzz

#endif
