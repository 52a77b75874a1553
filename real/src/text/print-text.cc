// The text that the unlimited decimal printers share: scientific and
// positional forms of a digit string, and the words for zeros, infinities
// and NaNs.
#include <cstring>
#include <vector>

#include "host/system.h"
#include "real/real-primitives.h"
#include "real/rounding.h"
#include "real/src/text/text.h"

namespace {

// The positional form is used while the first digit's exponent lies strictly
// between these bounds, as JavaScript prints numbers.
constexpr long POSITIONAL_MIN_EXP = -7;
constexpr long POSITIONAL_MAX_EXP = 21;

// The text is built in a buffer that grows only for long digit strings.
class text_builder {
 public:
  // Into STR of BUF_SIZE bytes directly when the text and its terminator
  // are sure to fit.
  text_builder(size_t capacity, char *str, size_t buf_size) {
    if (buf_size > capacity) {
      p_ = begin_ = str;
      direct_ = true;
    } else if (capacity > sizeof local_) {
      heap_.resize(capacity);
      p_ = begin_ = heap_.data();
    }
  }
  void put(char c) { *p_++ = c; }
  void put(const char *s, size_t n) {
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void put_zeros(size_t n) {
    std::memset(p_, '0', n);
    p_ += n;
  }
  // The decimal digits of N.
  void put_unsigned(unsigned long n) {
    char tmp[24];
    char *t = tmp + sizeof tmp;
    do {
      *--t = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    put(t, static_cast<size_t>(tmp + sizeof tmp - t));
  }
  // Writes the text to STR as put_text_or_nothing does; returns its length.
  size_t finish(char *str, size_t buf_size) {
    const size_t len = static_cast<size_t>(p_ - begin_);
    if (direct_) {
      *p_ = '\0';
      return len;
    }
    return put_text_or_nothing(str, buf_size, begin_, len);
  }

 private:
  bool direct_ = false;
  char local_[128];
  std::vector<char> heap_;
  char *begin_ = local_;
  char *p_ = local_;
};

void append_scientific(text_builder *out, const char *digits, size_t n,
                       long first_exp) {
  out->put(digits[0]);
  if (n > 1) {
    out->put('.');
    out->put(digits + 1, n - 1);
  }
  out->put('e');
  out->put(first_exp < 0 ? '-' : '+');
  out->put_unsigned(
      static_cast<unsigned long>(first_exp < 0 ? -first_exp : first_exp));
}

void append_positional(text_builder *out, const char *digits, size_t n,
                       long first_exp) {
  if (first_exp < 0) {
    out->put("0.", 2);
    out->put_zeros(static_cast<size_t>(-first_exp - 1));
    out->put(digits, n);
    return;
  }
  const size_t int_digits = static_cast<size_t>(first_exp) + 1;
  if (n <= int_digits) {
    out->put(digits, n);
    out->put_zeros(int_digits - n);
    return;
  }
  out->put(digits, int_digits);
  out->put('.');
  out->put(digits + int_digits, n - int_digits);
}

}  // namespace

size_t put_text_or_nothing(char *str, size_t buf_size, const char *text,
                           size_t len) {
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
  // The sign, the point, the exponent's marker, sign and digits, and in
  // the positional form up to POSITIONAL_MAX_EXP zeros.
  text_builder out(n + 48, str, buf_size);
  if (negative)
    out.put('-');
  if (form == real_text_positional && first_exp > POSITIONAL_MIN_EXP &&
      first_exp < POSITIONAL_MAX_EXP)
    append_positional(&out, digits, n, first_exp);
  else
    append_scientific(&out, digits, n, first_exp);
  return out.finish(str, buf_size);
}

size_t put_nonfinite_or_zero(char *str, size_t buf_size, const real_value *r,
                             real_text_form form) {
  const char *text;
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
