// The P3109 family Binary{K,P,Σ,Δ}: descriptors derived from the four
// parameters, their names, and the one codec the whole family shares, which
// reads the parameters back from the descriptor it is given.
#include "real/p3109.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "real/real-primitives.h"
#include "real/src/core/record.h"
#include "real/src/formats/rows.h"

namespace {

constexpr int MIN_K = REAL_P3109_MIN_BITWIDTH;
constexpr int MAX_K = REAL_P3109_MAX_BITWIDTH;

bool valid(const real_p3109_parameters &q) {
  if (q.bitwidth < MIN_K || q.bitwidth > MAX_K || q.precision < 1)
    return false;
  return q.is_signed ? q.precision < q.bitwidth : q.precision <= q.bitwidth;
}

int bias_of(const real_p3109_parameters &q) {
  return 1 << (q.bitwidth - q.precision - (q.is_signed ? 1 : 0));
}

// The codes that the parameters fix.
uint32_t nan_code(const real_p3109_parameters &q) {
  return q.is_signed ? 1u << (q.bitwidth - 1) : (1u << q.bitwidth) - 1;
}
uint32_t positive_inf_code(const real_p3109_parameters &q) {
  return q.is_signed ? (1u << (q.bitwidth - 1)) - 1 : (1u << q.bitwidth) - 2;
}
// The code of the largest finite value: the one below +Inf in an extended
// format, below the NaN in a finite one.
uint32_t max_finite_code(const real_p3109_parameters &q) {
  return positive_inf_code(q) - (q.extended ? 1 : 0);
}

real_p3109_parameters parameters_of(const real_format *fmt) {
  return {fmt->image_bits, fmt->p, fmt->has_sign, fmt->has_inf};
}

// The magnitude code of the finite nonzero value R of FMT (rounded, a
// subnormal in its shifted form: exponent emin, top bit clear): the
// exponent field above the P - 1 trailing bits, the field of 2^emin being 1.
uint32_t magnitude_code(const real_format *fmt, const real_value *r) {
  const int p = fmt->p;
  const uint32_t top_bits = r->sig[SIG_WORD_COUNT - 1] >> (32 - p);
  const uint32_t field_below =
      static_cast<uint32_t>(exponent_of(r) - fmt->emin);
  return (field_below << (p - 1)) + top_bits;
}

void encode_p3109(const real_format *fmt, long *buf, const real_value *r) {
  const real_p3109_parameters q = parameters_of(fmt);
  const uint32_t sign_code = q.is_signed ? 1u << (q.bitwidth - 1) : 0;
  uint32_t code = 0;
  switch (r->cl) {
    case rvc_zero:
      code = 0;
      break;
    case rvc_nan:
      code = nan_code(q);
      break;
    case rvc_inf:
      if (!q.extended || (r->sign && !q.is_signed))
        code = nan_code(q);
      else
        code = positive_inf_code(q) + (r->sign ? sign_code : 0);
      break;
    case rvc_normal:
      code = magnitude_code(fmt, r);
      if (r->sign && !q.is_signed)
        code = nan_code(q);
      else if (code > max_finite_code(q))
        code = nan_code(q);
      else if (r->sign)
        code += sign_code;
      break;
  }
  buf[0] = static_cast<long>(code);
}

// R = the finite nonzero value of magnitude code CODE in FMT.
void decode_magnitude(const real_format *fmt, real_value *r, uint32_t code) {
  const int p = fmt->p;
  const uint32_t field = code >> (p - 1);
  const uint32_t trailing = code & ((1u << (p - 1)) - 1);
  // The significand S = (field ? 2^(P-1) : 0) + T times 2^(Q) with the
  // exponent of its field: normalize brings a subnormal's leading bit up.
  const uint32_t significand = (field != 0 ? 1u << (p - 1) : 0) | trailing;
  r->cl = rvc_normal;
  r->sig[SIG_WORD_COUNT - 1] = significand << (32 - p);
  const int field_exponent = field != 0 ? static_cast<int>(field) : 1;
  set_exponent(r, field_exponent - 1 + fmt->emin);
  normalize(r);
}

void decode_p3109(const real_format *fmt, real_value *r, const long *buf) {
  const real_p3109_parameters q = parameters_of(fmt);
  const uint32_t mask = (1u << q.bitwidth) - 1;
  uint32_t code = static_cast<uint32_t>(buf[0]) & mask;
  get_zero(r, 0);
  if (code == nan_code(q)) {
    get_canonical_qnan(r, q.is_signed ? 1 : 0);
    return;
  }
  const uint32_t sign_code = q.is_signed ? 1u << (q.bitwidth - 1) : 0;
  const int sign = q.is_signed && (code & sign_code) ? 1 : 0;
  code &= ~sign_code;
  if (q.extended && code == positive_inf_code(q)) {
    get_inf(r, sign);
    return;
  }
  if (code == 0)
    return;
  decode_magnitude(fmt, r, code);
  r->sign = sign;
}

// The descriptor of the parameters Q, whose name is NAME (kept alive by
// the caller).
real_format make_descriptor(const real_p3109_parameters &q, const char *name) {
  real_format f = {};
  f.encode = encode_p3109;
  f.decode = decode_p3109;
  f.b = 2;
  f.p = q.precision;
  f.pnan = q.precision;
  const int bias = bias_of(q);
  // The smallest normal value 2^(1-B) is 0.1 (binary) * 2^(2-B).
  f.emin = 2 - bias;
  // The largest finite code fixes the top exponent and how far below the
  // all-ones significand there its significand lies.
  const uint32_t top = max_finite_code(q);
  const uint32_t trailing_bits = (1u << (q.precision - 1)) - 1;
  f.emax = static_cast<int>(top >> (q.precision - 1)) - bias + 1;
  f.max_sig_gap = static_cast<int>(trailing_bits - (top & trailing_bits));
  f.signbit_ro = f.signbit_rw = q.is_signed ? q.bitwidth - 1 : -1;
  f.has_sign_dependent_rounding = true;
  f.has_nans = true;
  f.has_inf = q.extended;
  // Values below 2^(1-B) round on the grid of 2^(2-B-P), as subnormals do
  // (with P = 1 only zero lies below it).
  f.has_denorm = true;
  f.has_signed_zero = false;
  f.qnan_msb_set = true;
  f.name = name;
  f.image_words = 1;
  f.image_bits = q.bitwidth;
  f.nan_encoding = q.is_signed ? real_nan_encoding::negative_zero
                               : real_nan_encoding::all_ones;
  // Under SatNone a finite format saturates; an extended one overflows to
  // its infinity.
  f.overflow = q.extended ? real_overflow::infinity : real_overflow::saturate;
  f.has_sign = q.is_signed;
  f.has_zero = true;
  f.small_image_base = format_rows::format_row::small_image_base(f);
  return f;
}

// Index of a parameter set in the table: K, then P, then Σ, then Δ.
constexpr int PER_K = 2 * 2 * (MAX_K + 1);
int index_of(const real_p3109_parameters &q) {
  return (q.bitwidth - MIN_K) * PER_K + q.precision * 4 +
         (q.is_signed ? 2 : 0) + (q.extended ? 1 : 0);
}

void write_name(char *out, size_t size, const real_p3109_parameters &q) {
  std::snprintf(out, size, "binary%dp%d%c%c", q.bitwidth, q.precision,
                q.is_signed ? 's' : 'u', q.extended ? 'e' : 'f');
}

struct family_table {
  static constexpr int SIZE = (MAX_K - MIN_K + 1) * PER_K;
  real_format formats[SIZE];
  char names[SIZE][16];
  bool present[SIZE];

  family_table() : formats(), names(), present() {
    for (int k = MIN_K; k <= MAX_K; k++)
      for (int p = 1; p <= k; p++)
        for (int s = 0; s < 2; s++)
          for (int e = 0; e < 2; e++) {
            const real_p3109_parameters q = {k, p, s != 0, e != 0};
            if (!valid(q))
              continue;
            const int i = index_of(q);
            write_name(names[i], sizeof names[i], q);
            formats[i] = make_descriptor(q, names[i]);
            present[i] = true;
          }
  }
};

// Built on first use; C++ makes that safe from any thread.
const family_table &table() {
  static const family_table t;
  return t;
}

// Reads a decimal number of one or two digits at *S, advancing it.
bool read_number(const char *&s, int *out) {
  if (!std::isdigit(static_cast<unsigned char>(*s)))
    return false;
  int n = 0;
  for (int digits = 0; std::isdigit(static_cast<unsigned char>(*s)); s++) {
    if (++digits > 2)
      return false;
    n = n * 10 + (*s - '0');
  }
  *out = n;
  return true;
}

bool matches_lower(const char *&s, const char *word) {
  for (; *word; word++, s++)
    if (std::tolower(static_cast<unsigned char>(*s)) != *word)
      return false;
  return true;
}

}  // namespace

const real_format *real_format_p3109(const real_p3109_parameters &params) {
  if (!valid(params))
    return nullptr;
  return &table().formats[index_of(params)];
}

const real_format *real_format_p3109_by_name(const char *name) {
  real_p3109_parameters q = {};
  const char *s = name;
  if (!matches_lower(s, "binary") || !read_number(s, &q.bitwidth))
    return nullptr;
  if (!matches_lower(s, "p") || !read_number(s, &q.precision))
    return nullptr;
  const char sigma =
      static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  if (sigma != 's' && sigma != 'u')
    return nullptr;
  const char delta =
      static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
  if ((delta != 'e' && delta != 'f') || s[2] != '\0')
    return nullptr;
  q.is_signed = sigma == 's';
  q.extended = delta == 'e';
  return real_format_p3109(q);
}

bool real_format_is_p3109(const real_format *fmt, real_p3109_parameters *out) {
  if (fmt == nullptr || fmt->encode != encode_p3109)
    return false;
  if (out)
    *out = parameters_of(fmt);
  return true;
}

int real_format_p3109_bias(const real_format *fmt) {
  return bias_of(parameters_of(fmt));
}
