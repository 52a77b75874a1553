#include "tools/folding.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "host/tree.h"
#include "real/api.h"
#include "real/math.h"
#include "tools/names.h"
#include "tools/reading.h"

namespace real_tool {

std::string step_text(const std::string &expression, const fold_step &step) {
  return expression.substr(step.begin, step.end - step.begin);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct evaluated {
  real_value v{};
  bool is_comparison = false;
  bool truth = false;
  size_t start = 0;  // where the operand's text begins
};

// The integral value of a value in the direction each of trunc, floor,
// ceil and round names.
const struct {
  const char *name;
  real::rounding direction;
} integral_functions[] = {{"trunc", real::rounding::toward_zero},
                          {"floor", real::rounding::downward},
                          {"ceil", real::rounding::upward},
                          {"round", real::rounding::ties_to_away}};

// The IEEE operations of the context API that the folder calls by their C
// names.
using unary_op = real::value (*)(real::context &, const real_format *,
                                 const real::value &);
const struct {
  const char *name;
  unary_op op;
} one_operand[] = {{"sqrt", real::sqrt},
                   {"logb", real::logb},
                   {"nextup", real::nextup},
                   {"nextdown", real::nextdown}};

using binary_op = real::value (*)(real::context &, const real_format *,
                                  const real::value &, const real::value &);
const struct {
  const char *name;
  binary_op op;
} two_operands[] = {{"fmod", real::fmod},
                    {"remainder", real::remainder},
                    {"nextafter", real::nextafter},
                    {"fmin", real::fmin},
                    {"fmax", real::fmax},
                    {"fminimum", real::minimum},
                    {"fmaximum", real::maximum},
                    {"fminimum_num", real::minimum_number},
                    {"fmaximum_num", real::maximum_number}};

// The folder's other functions, each with code of its own below, and its
// constants.
const char *const other_functions[] = {"abs", "min",  "max",   "ulp",
                                       "fma", "powi", "ldexp", "scalbn"};
const char *const constants[] = {"e", "third", "sqrt2"};

class folder {
 public:
  folder(const std::string &text, const real_format *fmt,
         real::rounding rounding)
      : text_(text), fmt_(fmt) {
    ctx_.set_rounding(rounding);
  }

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

  real::status flags() const { return flags_; }
  std::vector<fold_step> take_steps() { return std::move(steps_); }

 private:
  // Counts the nesting of the recursive descent; deeper input is refused
  // before it can exhaust the stack.
  class depth_guard {
   public:
    explicit depth_guard(int *depth) : depth_(depth) { ++*depth_; }
    ~depth_guard() { --*depth_; }
    bool too_deep() const { return *depth_ > max_expression_depth; }

   private:
    int *depth_;
  };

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

  // Records the operation whose text runs from START to here with the
  // flags it raised.
  void record(size_t start, const real_value &value, real::status f) {
    flags_ |= f;
    size_t end = pos_;
    while (end > start &&
           std::isspace(static_cast<unsigned char>(text_[end - 1])))
      end--;
    steps_.push_back({start, end, value, f});
  }

  // *R = the result of OP, an operation of the context API, recorded with
  // the flags it raised.
  template <typename F>
  void step(size_t start, real_value *r, F op) {
    ctx_.clear();
    *r = op().record();
    record(start, *r, ctx_.flags());
  }

  // X, a value of the format, as the operand of an operation that returns
  // it or one of its kind unrounded (negation, abs, min, max): a
  // signalling NaN becomes quiet with invalid, as the conversion to the
  // format makes it.
  real::value operand(const real_value &x) {
    return real::convert(ctx_, fmt_, real::value(x));
  }

  // The operations of the folder's own operators: + - * / and unary minus,
  // abs, min and max.
  void arithmetic(size_t start, real_value *r, tree_code code,
                  const real_value *a, const real_value *b) {
    const real::value x(*a), y(b ? *b : real_value{});
    step(start, r, [&] {
      switch (code) {
        case PLUS_EXPR:
          return real::add(ctx_, fmt_, x, y);
        case MINUS_EXPR:
          return real::subtract(ctx_, fmt_, x, y);
        case MULT_EXPR:
          return real::multiply(ctx_, fmt_, x, y);
        case RDIV_EXPR:
          return real::divide(ctx_, fmt_, x, y);
        case NEGATE_EXPR: {
          const real_value v = operand(*a).record();
          return real::convert(ctx_, fmt_, real::value(real_value_negate(&v)));
        }
        case ABS_EXPR: {
          const real_value v = operand(*a).record();
          return real::convert(ctx_, fmt_, real::value(real_value_abs(&v)));
        }
        default: {
          // min and max give one of their operands, a NaN when either is.
          const real_value p = operand(*a).record(), q = operand(*b).record();
          real_value m;
          real_arithmetic(&m, code, &p, &q);
          return real::convert(ctx_, fmt_, real::value(m));
        }
      }
    });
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
        // Ordered comparisons of NaNs signal invalid; == and != only for
        // signalling NaNs.
        ctx_.clear();
        const real::value x(e->v), y(rhs.v);
        const bool ordered = op.code != EQ_EXPR && op.code != NE_EXPR;
        const real::relation rel = ordered
                                       ? real::compare_signalling(ctx_, x, y)
                                       : real::compare_quiet(ctx_, x, y);
        e->truth = holds(op.code, rel);
        e->is_comparison = true;
        flags_ |= ctx_.flags();
        return true;
      }
    }
    return true;
  }

  // Whether the relation REL satisfies the comparison CODE.
  static bool holds(tree_code code, real::relation rel) {
    switch (code) {
      case LT_EXPR:
        return rel == real::relation::less;
      case LE_EXPR:
        return rel == real::relation::less || rel == real::relation::equal;
      case GT_EXPR:
        return rel == real::relation::greater;
      case GE_EXPR:
        return rel == real::relation::greater || rel == real::relation::equal;
      case EQ_EXPR:
        return rel == real::relation::equal;
      default:
        return rel != real::relation::equal;
    }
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
      arithmetic(e->start, &e->v, code, &e->v, &rhs.v);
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
      arithmetic(e->start, &e->v, code, &e->v, &rhs.v);
    }
  }

  bool unary(evaluated *e) {
    depth_guard guard(&depth_);
    skip_space();
    if (guard.too_deep())
      return fail_at("more than " + std::to_string(max_expression_depth) +
                     " nested signs, parentheses or calls");
    const size_t start = pos_;
    if (accept("-")) {
      if (!unary(e) || !number_value(*e, "after '-'"))
        return false;
      e->start = start;
      arithmetic(start, &e->v, NEGATE_EXPR, &e->v, nullptr);
      return true;
    }
    if (accept("+")) {
      if (!unary(e) || !number_value(*e, "after '+'"))
        return false;
      e->start = start;
      return true;
    }
    e->start = start;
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

  // The integer V as a 64-bit count; beyond the int64 range it saturates
  // to the extreme of the same sign and parity (the parity decides the sign
  // of a power), and *SATURATED says so.
  bool integer_argument(const real_value &v, const std::string &name,
                        long long *n, bool *saturated) {
    if (!real_isfinite(&v))
      return fail_at("the second argument of '" + name +
                     "' is not a finite integer");
    if (!real_isinteger(&v, VOIDmode))
      return fail_at("the second argument of '" + name + "' is not an integer");
    real_value limit, negative_limit;
    real_ldexp(&limit, &dconst1, 63);
    negative_limit = real_value_negate(&limit);
    *saturated = !real_compare(LT_EXPR, &v, &limit) ||
                 real_compare(LT_EXPR, &v, &negative_limit);
    if (!*saturated) {
      bool fail = false;
      *n = real_to_integer(&v, &fail, 128).elt(0);
      return true;
    }
    real_value half;
    real_arithmetic(&half, MULT_EXPR, &v, &dconsthalf);
    const bool odd = !real_isinteger(&half, VOIDmode);
    if (!real_isneg(&v))
      *n = odd ? INT64_MAX : INT64_MAX - 1;
    else
      *n = odd ? INT64_MIN + 1 : INT64_MIN;
    return true;
  }

  bool function(size_t start, const std::string &name, evaluated *e) {
    for (const auto &f : integral_functions) {
      if (name == f.name) {
        if (!arguments(e, 1, name))
          return false;
        // The integral value of a value of the format is a value of the
        // format: these never lose anything.
        const real::value x(e->v);
        step(start, &e->v, [&] {
          real::context directed = ctx_;
          directed.set_rounding(f.direction);
          const real::value v = real::round_to_integral(directed, fmt_, x);
          ctx_.raise(directed.flags());
          return v;
        });
        return true;
      }
    }
    if (name == "ulp") {
      if (!arguments(e, 1, name))
        return false;
      const real_value x = e->v;
      step(start, &e->v, [&] {
        // The unit in the last place is a power of the radix, exact in
        // the record; rounding it to the format raises what it loses.
        const real_value v = operand(x).record();
        const real_value unit = unit_in_last_place(fmt_, v);
        return real::convert(ctx_, fmt_, real::value(unit));
      });
      return true;
    }
    // The IEEE operations fold through the context API, in its direction
    // and with its flags.
    for (const auto &f : one_operand) {
      if (name == f.name) {
        if (!arguments(e, 1, name))
          return false;
        const real::value x(e->v);
        step(start, &e->v, [&] { return f.op(ctx_, fmt_, x); });
        return true;
      }
    }
    if (name == "fma") {
      evaluated args[3];
      if (!arguments(args, 3, name))
        return false;
      const real::value a(args[0].v), b(args[1].v), c(args[2].v);
      step(start, &e->v, [&] { return real::fma(ctx_, fmt_, a, b, c); });
      return true;
    }
    for (const auto &f : two_operands) {
      if (name == f.name) {
        evaluated args[2];
        if (!arguments(args, 2, name))
          return false;
        const real::value a(args[0].v), b(args[1].v);
        step(start, &e->v, [&] { return f.op(ctx_, fmt_, a, b); });
        return true;
      }
    }
    if (name == "abs") {
      if (!arguments(e, 1, name))
        return false;
      arithmetic(start, &e->v, ABS_EXPR, &e->v, nullptr);
      return true;
    }
    if (name == "min" || name == "max") {
      evaluated args[2];
      if (!arguments(args, 2, name))
        return false;
      arithmetic(start, &e->v, name == "min" ? MIN_EXPR : MAX_EXPR, &args[0].v,
                 &args[1].v);
      return true;
    }
    if (name == "powi" || name == "ldexp" || name == "scalbn") {
      if (name == "ldexp" && fmt_->b == 10 &&
          ctx_.rounding() != real::rounding::ties_to_even)
        return fail_at(
            "'ldexp' of a decimal value rounds to nearest only: "
            "--rounding " +
            std::string(rounding_name(ctx_.rounding())) +
            " is not supported for it (scalbn scales by 10)");
      evaluated args[2];
      long long n;
      bool saturated;
      if (!arguments(args, 2, name) ||
          !integer_argument(args[1].v, name, &n, &saturated))
        return false;
      if (name == "powi")
        return powi(start, &e->v, args[0].v, n, saturated);
      if (name == "ldexp" && fmt_->b == 10)
        return decimal_ldexp(start, &e->v, args[0].v, n);
      // ldexp of a binary value is scalbn.  A count past the long range
      // scales past every format's range.
      const real::value x(args[0].v);
      step(start, &e->v,
           [&] { return real::scalbn(ctx_, fmt_, x, static_cast<long>(n)); });
      return true;
    }
    real::math_function f;
    if (real::math_function_by_name(name.c_str(), &f))
      return math_function(start, f, name, e);
    return fail_at("unknown function '" + name + "'" +
                   did_you_mean(name, function_names()));
  }

  // The math functions of real/math.h by their C names, through the
  // context API: one value, two (atan2 (y, x) in C's order) or a value and
  // an integer (pown, rootn, compound).
  bool math_function(size_t start, real::math_function f,
                     const std::string &name, evaluated *e) {
    evaluated args[2];
    long long n = 0;
    bool saturated = false;
    switch (real::math_function_arity(f)) {
      case real::math_arity::one_value:
        if (!arguments(args, 1, name))
          return false;
        break;
      case real::math_arity::two_values:
        if (!arguments(args, 2, name))
          return false;
        break;
      case real::math_arity::value_and_integer:
        // Near 1 the result depends on every bit of the count, so a count
        // past the int64 range cannot stand for itself.
        if (!arguments(args, 2, name) ||
            !integer_argument(args[1].v, name, &n, &saturated))
          return false;
        if (saturated)
          return fail_at("the second argument of '" + name +
                         "' is outside the int64 range");
        args[1].v = real::value().record();
        break;
    }
    const real::value x(args[0].v), y(args[1].v);
    step(start, &e->v, [&] { return real::evaluate(ctx_, fmt_, f, x, y, n); });
    return true;
  }

  // x * 2^n in a decimal format, to nearest: the product of x and the
  // power of two, which is exact where the format holds 2^n and otherwise
  // rounded to it first.  Counts beyond 2^16 scale past every decimal
  // format's range whatever x is.
  bool decimal_ldexp(size_t start, real_value *r, const real_value &x,
                     long long n) {
    const int clamped = n > 1 << 16      ? 1 << 16
                        : n < -(1 << 16) ? -(1 << 16)
                                         : static_cast<int>(n);
    real_value power;
    real_ldexp(&power, &dconst1, clamped);
    const real::value a(x);
    step(start, r, [&] {
      // Zeros, infinities and NaNs scale to themselves.
      if (x.cl != rvc_normal)
        return operand(x);
      const real::value b = real::convert(ctx_, fmt_, real::value(power));
      return real::multiply(ctx_, fmt_, a, b);
    });
    return true;
  }

  // x^n (pown) rounded once to the format.  A count that saturated gives
  // the right infinity or zero, and any other result would be wrong: that
  // is an error.
  bool powi(size_t start, real_value *r, const real_value &x, long long n,
            bool saturated) {
    ctx_.clear();
    const real::value p = real::pown(ctx_, fmt_, real::value(x), n);
    const real_value magnitude = real_value_abs(&x);
    const bool decided =
        !real_isfinite(&p.record()) || p.is_zero() ||
        ctx_.test(real::status_overflow | real::status_underflow) ||
        real_compare(EQ_EXPR, &magnitude, &dconst1);
    if (saturated && !decided)
      return fail_at("the exponent of 'powi' is too large");
    *r = p.record();
    record(start, *r, ctx_.flags());
    return true;
  }

  // e, 1/3 and the square root of 2, each rounded once in the context's
  // direction.
  bool constant(size_t start, const std::string &name, evaluated *e) {
    if (name == "e")
      step(start, &e->v, [&] { return real::exp(ctx_, fmt_, integer(1)); });
    else if (name == "third")
      step(start, &e->v,
           [&] { return real::divide(ctx_, fmt_, integer(1), integer(3)); });
    else if (name == "sqrt2")
      step(start, &e->v, [&] { return real::sqrt(ctx_, fmt_, integer(2)); });
    else
      return false;
    return true;
  }

  // The small integer N as an exact operand (in real_internal, which
  // holds it whatever the format is).
  real::value integer(int n) {
    real::context exact;
    return real::from_int64(exact, &real_internal_format, n);
  }

  bool literal(size_t start, const std::string &word, evaluated *e) {
    ctx_.clear();
    const result<real::value> v = read_value(ctx_, fmt_, word);
    if (!v.ok)
      return fail_at(v.error.message);
    e->v = v.value.record();
    // Literals the format holds exactly are not steps.
    if (ctx_.test(real::status_inexact | real::status_invalid))
      record(start, e->v, ctx_.flags());
    return true;
  }

  bool primary(evaluated *e) {
    skip_space();
    if (pos_ >= text_.size())
      return fail_at("unexpected end");
    const size_t start = pos_;
    const char c = text_[pos_];
    if (c == '(') {
      pos_++;
      if (!comparison(e))
        return false;
      if (!accept(")"))
        return fail_at("expected ')'");
      e->start = start;
      return true;
    }
    if (is_digit(c) || c == '.')
      return number(e);
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (pos_ < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
              text_[pos_] == '_'))
        pos_++;
      const std::string name = text_.substr(start, pos_ - start);
      if (const char *word = special_word(name)) {
        skip_space();
        if (std::strcmp(word, "Inf") != 0 && pos_ < text_.size() &&
            text_[pos_] == '(') {
          const size_t close = text_.find(')', pos_);
          if (close == std::string::npos)
            return fail_at("expected ')' after the NaN payload");
          const std::string nan_text =
              name + text_.substr(pos_, close + 1 - pos_);
          pos_ = close + 1;
          return literal(start, nan_text, e);
        }
        return literal(start, name, e);
      }
      if (constant(start, name, e))
        return true;
      return function(start, name, e);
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
    return literal(start, word, e);
  }

  const std::string &text_;
  const real_format *fmt_;
  size_t pos_ = 0;
  int depth_ = 0;
  real::status flags_ = 0;
  std::vector<fold_step> steps_;
  std::string error_;
  real::context ctx_;
};

}  // namespace

std::vector<std::string> function_names() {
  std::vector<std::string> out;
  for (const auto &f : integral_functions)
    out.push_back(f.name);
  for (const char *name : other_functions)
    out.push_back(name);
  for (const auto &f : one_operand)
    out.push_back(f.name);
  for (const auto &f : two_operands)
    out.push_back(f.name);
  for (int i = 0; i < real::math_function_count; i++)
    out.push_back(
        real::math_function_name(static_cast<real::math_function>(i)));
  return out;
}

std::vector<std::string> constant_names() {
  return std::vector<std::string>(std::begin(constants), std::end(constants));
}

result<fold_result> fold_expression(const std::string &text,
                                    const real_format *fmt,
                                    const text_style &style,
                                    real::rounding rounding) {
  folder f(text, fmt, rounding);
  result<evaluated> e = f.run();
  if (!e.ok)
    return result<fold_result>::failure(e.error.message);
  fold_result out;
  out.is_comparison = e.value.is_comparison;
  out.truth = e.value.truth;
  out.flags = f.flags();
  out.steps = f.take_steps();
  out.row = describe(fmt, e.value.v, out.flags, style);
  return result<fold_result>::success(std::move(out));
}

}  // namespace real_tool
