#include "tools/real-tool.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "host/machmode.h"
#include "host/tree.h"

namespace real_tool {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c));
}

// digits [. digits] or . digits, with DIGIT deciding the alphabet; advances I.
bool scan_significand(const std::string &s, size_t &i, bool (*digit)(char)) {
  size_t before = 0;
  while (i < s.size() && digit(s[i])) {
    i++;
    before++;
  }
  size_t after = 0;
  if (i < s.size() && s[i] == '.') {
    i++;
    while (i < s.size() && digit(s[i])) {
      i++;
      after++;
    }
  }
  return before + after > 0;
}

bool scan_exponent(const std::string &s, size_t &i, const char *letters) {
  if (i >= s.size() || !std::strchr(letters, s[i]))
    return true;  // no exponent
  i++;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    i++;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) {
    i++;
    digits++;
  }
  return digits > 0;
}

// Names of the words for special values, mapped to the library's words.
struct special_word {
  const char *name;
  const char *library_word;
};
constexpr special_word special_words[] = {
    {"Inf", "Inf"},      {"inf", "Inf"},   {"Infinity", "Inf"},
    {"infinity", "Inf"}, {"NaN", "QNaN"},  {"nan", "QNaN"},
    {"QNaN", "QNaN"},    {"qnan", "QNaN"}, {"SNaN", "SNaN"},
    {"snan", "SNaN"},
};

const char *library_word(const std::string &name) {
  for (const special_word &w : special_words)
    if (name == w.name)
      return w.library_word;
  return nullptr;
}

// Whether A and B denote the same value in FMT (decimal records of one value
// can differ in representation, so they are compared by value).
bool same_value(const real_format *fmt, const real_value &a,
                const real_value &b) {
  if (real_isnan(&a) || real_isnan(&b))
    return real_isnan(&a) && real_isnan(&b) && a.sign == b.sign;
  if (fmt->b == 10)
    return a.sign == b.sign && real_compare(EQ_EXPR, &a, &b);
  return real_identical(&a, &b);
}

conversion classify_rounding(const real_format *fmt, const real_value &exact,
                             const real_value &rounded) {
  if (real_isinf(&exact) && !fmt->has_inf)
    return conversion::overflow;
  if (real_isnan(&exact) && !fmt->has_nans)
    return conversion::inexact;
  if (same_value(fmt, exact, rounded))
    return conversion::exact;
  if (real_isinf(&rounded) && !real_isinf(&exact))
    return conversion::overflow;
  if (rounded.cl == rvc_zero && exact.cl != rvc_zero)
    return conversion::underflow;
  if (fmt->b == 2 && rounded.cl == rvc_normal &&
      real_exponent(&rounded) < fmt->emin)
    return conversion::underflow;
  return conversion::inexact;
}

// Rounds *R to MODE in place; true when that changed the value.
bool round_in_place(const real_format *fmt, machine_mode mode, real_value *r) {
  const real_value before = *r;
  real_convert(r, mode, r);
  return !same_value(fmt, before, *r);
}

// A value read from text: the words, nan(PAYLOAD), or a number.  EXACT gets
// the value before rounding (for numbers of a binary format, the full
// 160-bit reading; otherwise the widest reading available).
result<real_value> read_value(const std::string &text, const real_format *fmt,
                              machine_mode mode, real_value *exact) {
  std::string body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.erase(0, 1);
  }

  real_value r;
  if (const char *word = library_word(body)) {
    const std::string library_text = (negative ? "-" : "") + std::string(word);
    real_from_string3(&r, library_text.c_str(), mode);
    *exact = r;
    return result<real_value>::success(r);
  }

  const size_t open = body.find('(');
  if (open != std::string::npos && body.back() == ')') {
    const std::string name = body.substr(0, open);
    const std::string payload = body.substr(open + 1, body.size() - open - 2);
    const char *word = library_word(name);
    if (!word || std::strcmp(word, "Inf") == 0)
      return result<real_value>::failure("'" + text + "' is not a number");
    const bool quiet = std::strcmp(word, "QNaN") == 0;
    if (!real_nan(&r, payload.c_str(), quiet, mode))
      return result<real_value>::failure("'" + payload +
                                         "' is not a NaN payload");
    r.sign = negative;
    real_convert(&r, mode, &r);
    *exact = r;
    return result<real_value>::success(r);
  }

  if (!is_number_text(text))
    return result<real_value>::failure("'" + text + "' is not a number");

  real_from_string3(&r, text.c_str(), mode);
  if (fmt->b == 10)
    real_from_string3(exact, text.c_str(), TDmode);
  else
    real_from_string(exact, text.c_str());
  return result<real_value>::success(r);
}

}  // namespace

bool is_number_text(const std::string &text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    i++;
  if (i + 1 < text.size() && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    if (!scan_significand(text, i, is_hex_digit))
      return false;
    if (!scan_exponent(text, i, "pP"))
      return false;
  } else {
    if (!scan_significand(text, i, is_digit))
      return false;
    if (!scan_exponent(text, i, "eE"))
      return false;
  }
  return i == text.size();
}

format_binding::format_binding(const real_format *fmt)
    : mode_(fmt->b == 10 ? SDmode : DFmode),
      saved_(real_format_for_mode[mode_ - MIN_MODE_FLOAT]) {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = fmt;
}

format_binding::~format_binding() {
  real_format_for_mode[mode_ - MIN_MODE_FLOAT] = saved_;
}

const char *conversion_name(conversion c) {
  switch (c) {
    case conversion::exact:
      return "exact";
    case conversion::inexact:
      return "inexact";
    case conversion::overflow:
      return "overflow";
    case conversion::underflow:
      return "underflow";
  }
  return "?";
}

int identifying_digits(const real_format *fmt) {
  if (fmt->b == 10)
    return fmt->p;
  const int digits = static_cast<int>(std::ceil(fmt->p * std::log10(2.0))) + 1;
  return digits > 48 ? 48 : digits;
}

const char *class_name(const real_format *fmt, const real_value &r) {
  switch (r.cl) {
    case rvc_zero:
      return "zero";
    case rvc_inf:
      return "infinity";
    case rvc_nan:
      return "nan";
    default:
      if (!r.decimal && fmt->b == 2 && real_exponent(&r) < fmt->emin)
        return "subnormal";
      return "normal";
  }
}

format_row describe(const real_format *fmt, const real_value &r,
                    conversion status, int digits) {
  format_binding binding(fmt);
  format_row row;
  row.fmt = fmt;
  row.value = r;
  row.status = status;

  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  real_to_target_fmt(buf, &r, fmt);
  for (int i = 0; i < real_format_image_words(fmt); i++)
    row.image.push_back(static_cast<unsigned long>(buf[i]) & 0xffffffffUL);

  // The texts show what the image holds: in a format without NaNs or
  // infinities those are written as its largest magnitude.
  real_value held;
  real_from_target_fmt(&held, buf, fmt);
  row.value = held;

  char text[128];
  const int wanted = digits > 0 ? digits : identifying_digits(fmt);
  real_to_decimal_for_mode(text, &held, sizeof(text), wanted, 1,
                           binding.mode());
  row.decimal = text;
  real_to_hexadecimal(text, &held, sizeof(text), 0, 1);
  row.hexadecimal = text;
  return row;
}

result<format_row> show_value(const std::string &text, const real_format *fmt,
                              int digits) {
  format_binding binding(fmt);
  real_value exact;
  result<real_value> value = read_value(text, fmt, binding.mode(), &exact);
  if (!value.ok)
    return result<format_row>::failure(value.error.message);
  conversion status = classify_rounding(fmt, exact, value.value);
  if (!real_isnan(&exact) && is_number_text(text)) {
    // The binary reading at full precision sees the range of the text
    // itself: its own overflow and underflow, and for decimal formats the
    // limits that the widest decimal reading already hit.
    real_value binary;
    const int rc = real_from_string(&binary, text.c_str());
    if (rc > 0 || (real_isinf(&value.value) && !real_isinf(&binary)))
      status = conversion::overflow;
    else if (rc < 0 || (value.value.cl == rvc_zero && binary.cl != rvc_zero))
      status = conversion::underflow;
  }
  return result<format_row>::success(
      describe(fmt, value.value, status, digits));
}

result<format_row> decode_words(const real_format *fmt,
                                const std::vector<std::string> &words,
                                int digits) {
  const int count = real_format_image_words(fmt);
  if (static_cast<int>(words.size()) != count)
    return result<format_row>::failure(std::string(fmt->name) +
                                       " images have " + std::to_string(count) +
                                       (count == 1 ? " word" : " words") +
                                       ", got " + std::to_string(words.size()));

  long buf[REAL_MAX_IMAGE_WORDS] = {0};
  for (int i = 0; i < count; i++) {
    std::string w = words[i];
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X'))
      w.erase(0, 2);
    bool ok = !w.empty() && w.size() <= 8;
    for (char c : w)
      ok = ok && is_hex_digit(c);
    if (!ok)
      return result<format_row>::failure("'" + words[i] +
                                         "' is not a 32-bit hexadecimal word");
    buf[i] = static_cast<long>(std::stoul(w, nullptr, 16));
  }

  real_value r;
  real_from_target_fmt(&r, buf, fmt);
  return result<format_row>::success(
      describe(fmt, r, conversion::exact, digits));
}

result<const real_format *> find_format(const std::string &name) {
  if (const real_format *fmt = real_format_by_name(name.c_str()))
    return result<const real_format *>::success(fmt);
  return result<const real_format *>::failure("unknown format '" + name +
                                              "'; 'real formats' lists them");
}

// ---------------------------------------------------------------------------
// Expressions.

namespace {

struct evaluated {
  real_value v{};
  bool is_comparison = false;
  bool truth = false;
};

class folder {
 public:
  folder(const std::string &text, const real_format *fmt)
      : text_(text), fmt_(fmt), binding_(fmt), mode_(binding_.mode()) {}

  result<evaluated> run() {
    evaluated e;
    if (!comparison(&e))
      return result<evaluated>::failure(error_);
    skip_space();
    if (pos_ != text_.size()) {
      fail_at("unexpected '" + text_.substr(pos_, 1) + "'");
      return result<evaluated>::failure(error_);
    }
    return result<evaluated>::success(e);
  }

  bool inexact() const { return inexact_; }

 private:
  bool fail_at(const std::string &what) {
    if (error_.empty())
      error_ = what + " at column " + std::to_string(pos_ + 1) + " of '" +
               text_ + "'";
    return false;
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           std::isspace(static_cast<unsigned char>(text_[pos_])))
      pos_++;
  }

  bool accept(const char *token) {
    skip_space();
    const size_t n = std::strlen(token);
    if (text_.compare(pos_, n, token) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }

  bool number_value(const evaluated &e, const char *where) {
    if (e.is_comparison)
      return fail_at(std::string("a comparison result used as a number ") +
                     where);
    return true;
  }

  void arithmetic(real_value *r, tree_code code, const real_value *a,
                  const real_value *b) {
    inexact_ |= real_arithmetic(r, code, a, b);
    inexact_ |= round_in_place(fmt_, mode_, r);
  }

  bool comparison(evaluated *e) {
    if (!sum(e))
      return false;
    static const struct {
      const char *token;
      tree_code code;
    } ops[] = {{"<=", LE_EXPR}, {">=", GE_EXPR}, {"==", EQ_EXPR},
               {"!=", NE_EXPR}, {"<", LT_EXPR},  {">", GT_EXPR}};
    for (const auto &op : ops) {
      if (accept(op.token)) {
        evaluated rhs;
        if (!number_value(*e, "before a comparison") || !sum(&rhs) ||
            !number_value(rhs, "after a comparison"))
          return false;
        e->truth = real_compare(op.code, &e->v, &rhs.v);
        e->is_comparison = true;
        return true;
      }
    }
    return true;
  }

  bool sum(evaluated *e) {
    if (!term(e))
      return false;
    for (;;) {
      tree_code code;
      if (accept("+"))
        code = PLUS_EXPR;
      else if (accept("-"))
        code = MINUS_EXPR;
      else
        return true;
      evaluated rhs;
      if (!number_value(*e, "in a sum") || !term(&rhs) ||
          !number_value(rhs, "in a sum"))
        return false;
      arithmetic(&e->v, code, &e->v, &rhs.v);
    }
  }

  bool term(evaluated *e) {
    if (!unary(e))
      return false;
    for (;;) {
      tree_code code;
      if (accept("*"))
        code = MULT_EXPR;
      else if (accept("/"))
        code = RDIV_EXPR;
      else
        return true;
      evaluated rhs;
      if (!number_value(*e, "in a product") || !unary(&rhs) ||
          !number_value(rhs, "in a product"))
        return false;
      arithmetic(&e->v, code, &e->v, &rhs.v);
    }
  }

  bool unary(evaluated *e) {
    if (accept("-")) {
      if (!unary(e) || !number_value(*e, "after '-'"))
        return false;
      arithmetic(&e->v, NEGATE_EXPR, &e->v, nullptr);
      return true;
    }
    if (accept("+"))
      return unary(e) && number_value(*e, "after '+'");
    return primary(e);
  }

  bool arguments(evaluated *args, int count, const std::string &name) {
    if (!accept("("))
      return fail_at("'" + name + "' needs '('");
    for (int i = 0; i < count; i++) {
      if (i > 0 && !accept(","))
        return fail_at("'" + name + "' takes " + std::to_string(count) +
                       " arguments");
      if (!comparison(&args[i]) || !number_value(args[i], "as an argument"))
        return false;
    }
    if (!accept(")"))
      return fail_at("expected ')' after the arguments of '" + name + "'");
    return true;
  }

  bool integer_argument(const real_value &v, const std::string &name,
                        long long *n) {
    if (!real_isfinite(&v) || !real_isinteger(&v, VOIDmode))
      return fail_at("the second argument of '" + name + "' is not an integer");
    bool overflow = false;
    wide_int w = real_to_integer(&v, &overflow, 64);
    if (overflow)
      return fail_at("the second argument of '" + name + "' is too large");
    *n = w.elt(0);
    return true;
  }

  bool function(const std::string &name, evaluated *e) {
    static const struct {
      const char *name;
      void (*round)(real_value *, machine_mode, const real_value *);
    } rounding[] = {{"trunc", real_trunc},
                    {"floor", real_floor},
                    {"ceil", real_ceil},
                    {"round", real_round}};
    for (const auto &f : rounding) {
      if (name == f.name) {
        if (!arguments(e, 1, name))
          return false;
        // The integral value of a value of the format is a value of the
        // format: these never lose anything.
        const real_value x = e->v;
        f.round(&e->v, mode_, &x);
        return true;
      }
    }
    if (name == "abs") {
      if (!arguments(e, 1, name))
        return false;
      arithmetic(&e->v, ABS_EXPR, &e->v, nullptr);
      return true;
    }
    if (name == "min" || name == "max") {
      evaluated args[2];
      if (!arguments(args, 2, name))
        return false;
      arithmetic(&e->v, name == "min" ? MIN_EXPR : MAX_EXPR, &args[0].v,
                 &args[1].v);
      return true;
    }
    if (name == "powi" || name == "ldexp") {
      evaluated args[2];
      long long n;
      if (!arguments(args, 2, name) || !integer_argument(args[1].v, name, &n))
        return false;
      if (name == "ldexp") {
        const int clamped = n > 1 << 30      ? 1 << 30
                            : n < -(1 << 30) ? -(1 << 30)
                                             : int(n);
        real_ldexp(&e->v, &args[0].v, clamped);
        inexact_ |= round_in_place(fmt_, mode_, &e->v);
        return true;
      }
      powi(&e->v, args[0].v, n);
      return true;
    }
    return fail_at("unknown function '" + name + "'");
  }

  // x^n rounded to the format; for binary formats the rounding of the exact
  // 158-bit power decides whether the result is inexact.
  void powi(real_value *r, const real_value &x, long long n) {
    if (fmt_->b == 2) {
      real_value wide;
      {
        format_binding internal(&real_internal_format);
        inexact_ |= real_powi(&wide, internal.mode(), &x, n);
      }
      *r = wide;
      inexact_ |= round_in_place(fmt_, mode_, r);
      return;
    }
    inexact_ |= real_powi(r, mode_, &x, n);
  }

  bool constant(const std::string &name, evaluated *e) {
    const real_value *(*get)(void) = nullptr;
    if (name == "e")
      get = dconst_e_ptr;
    else if (name == "third")
      get = dconst_third_ptr;
    else if (name == "sqrt2")
      get = dconst_sqrt2_ptr;
    if (!get)
      return false;
    e->v = *get();
    real_convert(&e->v, mode_, &e->v);
    inexact_ = true;  // all three are irrational or non-terminating
    return true;
  }

  bool literal(const std::string &word, evaluated *e) {
    real_value exact;
    result<real_value> v = read_value(word, fmt_, mode_, &exact);
    if (!v.ok)
      return fail_at(v.error.message);
    e->v = v.value;
    inexact_ |= !same_value(fmt_, exact, v.value);
    return true;
  }

  bool primary(evaluated *e) {
    skip_space();
    if (pos_ >= text_.size())
      return fail_at("unexpected end");
    const char c = text_[pos_];
    if (c == '(') {
      pos_++;
      if (!comparison(e))
        return false;
      if (!accept(")"))
        return fail_at("expected ')'");
      return true;
    }
    if (is_digit(c) || c == '.')
      return number(e);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = pos_;
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
              text_[pos_] == '_'))
        pos_++;
      const std::string name = text_.substr(start, pos_ - start);
      if (const char *word = library_word(name)) {
        skip_space();
        if (std::strcmp(word, "Inf") != 0 && pos_ < text_.size() &&
            text_[pos_] == '(') {
          const size_t close = text_.find(')', pos_);
          if (close == std::string::npos)
            return fail_at("expected ')' after the NaN payload");
          const std::string nan_text =
              name + text_.substr(pos_, close + 1 - pos_);
          pos_ = close + 1;
          return literal(nan_text, e);
        }
        return literal(name, e);
      }
      if (constant(name, e))
        return true;
      return function(name, e);
    }
    return fail_at("unexpected '" + std::string(1, c) + "'");
  }

  bool number(evaluated *e) {
    const size_t start = pos_;
    const bool hex =
        text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0;
    const char *exponent_letters = hex ? "pP" : "eE";
    if (hex)
      pos_ += 2;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '.') {
        pos_++;
      } else if ((ch == '+' || ch == '-') &&
                 std::strchr(exponent_letters, text_[pos_ - 1])) {
        pos_++;
      } else {
        break;
      }
    }
    const std::string word = text_.substr(start, pos_ - start);
    if (!is_number_text(word)) {
      pos_ = start;
      return fail_at("'" + word + "' is not a number");
    }
    return literal(word, e);
  }

  const std::string &text_;
  const real_format *fmt_;
  format_binding binding_;
  machine_mode mode_;
  size_t pos_ = 0;
  bool inexact_ = false;
  std::string error_;
};

}  // namespace

result<fold_result> fold_expression(const std::string &text,
                                    const real_format *fmt, int digits) {
  folder f(text, fmt);
  result<evaluated> e = f.run();
  if (!e.ok)
    return result<fold_result>::failure(e.error.message);
  fold_result out;
  out.is_comparison = e.value.is_comparison;
  out.truth = e.value.truth;
  out.inexact = f.inexact();
  out.row =
      describe(fmt, e.value.v,
               out.inexact ? conversion::inexact : conversion::exact, digits);
  return result<fold_result>::success(out);
}

}  // namespace real_tool
