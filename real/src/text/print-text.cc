// The text that the unlimited decimal printers share: scientific and
// positional forms of a digit string, and the words for zeros, infinities
// and NaNs.
#include <cstring>
#include <string>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"

namespace {

// The positional form is used while the first digit's exponent lies strictly
// between these bounds, as JavaScript prints numbers.
constexpr long POSITIONAL_MIN_EXP = -7;
constexpr long POSITIONAL_MAX_EXP = 21;

// The exponent carries an explicit sign and a lone digit gets no point: "125" with first_exp 2
// gives "1.25e+2", "5" with -7 gives "5e-7".
void append_scientific(std::string *out, const char *digits, size_t n,
                       long first_exp) {
  out->push_back(digits[0]);
  if (n > 1) {
    out->push_back('.');
    out->append(digits + 1, n - 1);
  }
  out->push_back('e');
  out->push_back(first_exp < 0 ? '-' : '+');
  out->append(std::to_string(first_exp < 0 ? -first_exp : first_exp));
}

void append_positional(std::string *out, const char *digits, size_t n,
                       long first_exp) {
  if (first_exp < 0) {
    out->append("0.");
    // The first digit stands -first_exp places after the point, one fewer of them zeros: "25" with
    // first_exp -3 gives "0.0025".
    out->append(static_cast<size_t>(-first_exp - 1), '0');
    out->append(digits, n);
    return;
  }
  const size_t int_digits = static_cast<size_t>(first_exp) + 1;
  if (n <= int_digits) {
    out->append(digits, n);
    // Zeros fill the places up to the units: "12" with first_exp 3 has four integer digits and
    // gives "1200".
    out->append(int_digits - n, '0');
    return;
  }
  // Here n exceeds int_digits, so at least one digit follows the point: "12345" with first_exp 1
  // gives "12.345".
  out->append(digits, int_digits);
  out->push_back('.');
  out->append(digits + int_digits, n - int_digits);
}

}  // namespace

size_t put_text_or_nothing(char *str, size_t buf_size, const char *text,
                           size_t len) {
  // Equality fails because the terminator needs a byte too. The text is never cut short, and the
  // returned length lets a caller retry with len + 1 bytes.
  if (buf_size > len) {
    std::memcpy(str, text, len);
    str[len] = '\0';
  } else if (buf_size > 0) {
    str[0] = '\0';
  }
  return len;
}

size_t put_decimal_number(char *str, size_t buf_size, bool negative,
                          const char *digits, size_t n, long first_exp,
                          real_text_form form) {
  std::string out;
  out.reserve(n + 24);
  if (negative)
    out.push_back('-');
  // Both bounds are exclusive: exponents -6 to 20 print positionally, while 10^21 becomes "1e+21"
  // whatever the number of digits.
  if (form == real_text_positional && first_exp > POSITIONAL_MIN_EXP &&
      first_exp < POSITIONAL_MAX_EXP)
    append_positional(&out, digits, n, first_exp);
  else
    append_scientific(&out, digits, n, first_exp);
  return put_text_or_nothing(str, buf_size, out.data(), out.size());
}

size_t put_nonfinite_or_zero(char *str, size_t buf_size, const real_value *r,
                             real_text_form form) {
  const char *text;
  // Only zeros depend on the form; a normal value must not get here, as it has no fixed word.
  switch (r->cl) {
    case rvc_zero:
      if (form == real_text_scientific)
        text = r->sign ? "-0e+0" : "0e+0";
      else
        text = r->sign ? "-0" : "0";
      break;
    case rvc_inf:
      text = r->sign ? "-Inf" : "+Inf";
      break;
    case rvc_nan:
      if (r->signalling)
        text = r->sign ? "-SNaN" : "+SNaN";
      else
        text = r->sign ? "-QNaN" : "+QNaN";
      break;
    default:
      real_unreachable();
  }
  return put_text_or_nothing(str, buf_size, text, std::strlen(text));
}
