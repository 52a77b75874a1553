// The digits of real_to_decimal against MPFR, for values of every exponent:
// unrounded 160-bit values (real_internal's) anywhere in the range, often at
// its two ends, and the same values rounded to any binary format.  MPFR holds
// the value exactly and reads the text to 512 bits, so the checks see the
// text's true error:
// - the text has the digits asked for (48 for 0), a nonzero first digit, and
//   cropping only drops trailing zeros;
// - with N digits the text is within half a unit in its last place of the
//   value, plus 1e-43 of the value (rounding to nearest), or is the value
//   rounded away from zero within the same slack (a mode whose format rounds
//   toward zero);
// - the 48-digit text is within 1e-43 of the value, within 2e-44 above the
//   lowest 320 exponents;
// - at the two ends of the range, where the digits come from 256-bit scaling
//   and no value is a tie, the text is MPFR's correctly rounded text;
// - the text is the one the long division alone gives (the fast path for
//   short significands and digit counts must match it character for
//   character).
// Elsewhere the last digits of long texts may differ from the correctly
// rounded ones: the long division keeps its remainders to 160 bits.
// The decimal formats print through the decimal module; fuzz-print reads
// their text back.
#include <cstdio>

#include "fuzz/fuzz-util.h"

namespace {

// Binary exponents: mostly small, often at the two ends, sometimes anywhere.
int pick_exponent(fuzz::bytes &in) {
  const uint32_t raw = in.u32();
  switch (in.u8() % 4) {
    case 0:
      return static_cast<int>(raw % 2001) - 1000;
    case 1:
      return -EXP_LIMIT + static_cast<int>(raw % 1024);
    case 2:
      return EXP_LIMIT - static_cast<int>(raw % 16);
    default:
      return static_cast<int>(raw % (2u * EXP_LIMIT + 1)) - EXP_LIMIT;
  }
}

// The two ends of the range, where the digits come from 256-bit scaling and
// no value is a tie: there they are correctly rounded.
bool at_the_ends(const real_value &r) {
  const int e = exponent_of(&r);
  return e < -EXP_LIMIT + 2 * SIG_TOTAL_BITS || e > EXP_LIMIT - 4;
}

// The digits of TEXT ("-d.ddde+x") without the sign and point, and its
// exponent; false when TEXT has another shape.
bool split_text(const char *text, std::string *digits, long *exp) {
  const char *p = text;
  if (*p == '-')
    p++;
  if (!(*p >= '1' && *p <= '9') || p[1] != '.')
    return false;
  digits->assign(1, *p);
  for (p += 2; *p >= '0' && *p <= '9'; p++)
    *digits += *p;
  if (*p != 'e' || (p[1] != '+' && p[1] != '-'))
    return false;
  char *end;
  *exp = std::strtol(p + 1, &end, 10);
  return *end == '\0';
}

class checker {
 public:
  checker() {
    mpfr_inits2(SIG_TOTAL_BITS, x_, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(512, g_, ulp_, d_, static_cast<mpfr_ptr>(nullptr));
  }
  ~checker() { mpfr_clears(x_, g_, ulp_, d_, static_cast<mpfr_ptr>(nullptr)); }

  // Checks the text of R with DIGITS digits (0: 48) for MODE.
  void check(const real_value &r, size_t digits, machine_mode mode, bool away) {
    char text[80], cropped[80];
    real_to_decimal_for_mode(text, &r, sizeof text, digits, 0, mode);
    real_to_decimal_for_mode(cropped, &r, sizeof cropped, digits, 1, mode);
    const size_t n = digits == 0 ? 48 : digits;
    char by_division[80];
    real_to_decimal_by_division(by_division, &r, sizeof by_division, digits, 0,
                                mode);
    fuzz::check(std::strcmp(text, by_division) == 0,
                "the fast path gives the long division's text");

    std::string d;
    long e;
    fuzz::check(split_text(text, &d, &e) && d.size() == n,
                "the text has the digits asked for");
    fuzz::check(std::string(cropped) == crop(text),
                "cropping drops only trailing zeros");
    fuzz::check((text[0] == '-') == (r.sign != 0), "the text keeps the sign");

    fuzz::to_mpfr(x_, r);
    mpfr_abs(x_, x_, MPFR_RNDN);
    mpfr_set_str(g_, text + (r.sign ? 1 : 0), 10, MPFR_RNDN);
    char unit[32];
    std::snprintf(unit, sizeof unit, "1e%ld", e - static_cast<long>(n) + 1);
    mpfr_set_str(ulp_, unit, 10, MPFR_RNDN);
    // D = |G - X| / X, the text's relative error, and the bound for it.
    mpfr_sub(d_, g_, x_, MPFR_RNDN);
    const bool below = mpfr_sgn(d_) < 0;
    mpfr_abs(d_, d_, MPFR_RNDN);
    mpfr_div(d_, d_, x_, MPFR_RNDN);
    mpfr_div(ulp_, ulp_, x_, MPFR_RNDN);
    // MPFR's reading of the text is off by 2^-512 and the doubles by one
    // rounding: a slack of 1e-12 of the unit keeps a tie within half a unit
    // (a wrong digit is a whole unit off).
    const double err = mpfr_get_d(d_, MPFR_RNDU);
    const double unit_rel = mpfr_get_d(ulp_, MPFR_RNDD) * (1 + 1e-12);
    if (away) {
      fuzz::check(!below || err < 1e-43, "rounded away from zero");
      fuzz::check(err < unit_rel + 1e-43, "within a unit, away from zero");
    } else {
      fuzz::check(err <= unit_rel / 2 + 1e-43, "within half a unit");
    }
    if (n == 48) {
      fuzz::check(err < 1e-43, "48 digits are within 1e-43");
      if (exponent_of(&r) >= -EXP_LIMIT + 2 * SIG_TOTAL_BITS)
        fuzz::check(err < 2e-44, "48 digits are within 2e-44");
    }
    if (at_the_ends(r)) {
      std::string wd;
      long we;
      split_text(mpfr_text(n, away).c_str(), &wd, &we);
      fuzz::check(wd == d && we == e, "correctly rounded at the ends");
    }
  }

 private:
  static std::string crop(std::string t) {
    const size_t e = t.find('e');
    size_t end = e;
    const size_t point = t.find('.');
    while (end > point + 2 && t[end - 1] == '0')
      end--;
    return t.substr(0, end) + t.substr(e);
  }

  // MPFR's text of X_ (the magnitude) with N digits, with the point the
  // printer writes after a single digit too.
  std::string mpfr_text(size_t n, bool away) {
    char want[80];
    mpfr_snprintf(want, sizeof want, away ? "%.*RYe" : "%.*Re",
                  static_cast<int>(n) - 1, x_);
    std::string t = want;
    if (t.find('.') == std::string::npos)
      t.insert(1, ".");
    return t;
  }

  mpfr_t x_, g_, ulp_, d_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::bytes in(data, size);
  real_value r;
  get_zero(&r, in.u8() & 1);
  r.cl = rvc_normal;
  const uint8_t shape = in.u8();
  for (uint32_t &w : r.sig)
    w = in.u32();
  // Short significands reach the ties and the exact cases.
  if (shape & 1)
    r.sig[0] = r.sig[1] = r.sig[2] = 0;
  if (shape & 2)
    r.sig[3] &= 0xffff0000u;
  set_significand_bit(&r, SIG_TOTAL_BITS - 1);
  set_exponent(&r, pick_exponent(in));
  const size_t digits = in.u8() % 49;

  static checker c;
  const real_format *fmt = fuzz::pick_format(in, false);
  if (fmt == &real_internal_format) {
    c.check(r, digits, VOIDmode, false);
    return 0;
  }
  fuzz::format_binding bind(fmt);
  real_value v;
  real_convert(&v, bind.mode(), &r);
  if (v.cl != rvc_normal)
    return 0;
  const bool with_mode = in.u8() & 1;
  c.check(v, digits, with_mode ? bind.mode() : VOIDmode,
          with_mode && fmt->round_towards_zero);
  return 0;
}
