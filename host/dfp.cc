// Placeholder decimal module: every entry point is an internal error until
// the decimal module is built.
#include "host/dfp.h"

#include "host/system.h"

// Gives callers of the basic decimal operations and the image codecs something to link against,
// while each body stops in gcc_unreachable() before reading an operand or writing a result. A
// binary-only run works as long as no call arrives here.
bool decimal_real_arithmetic(real_value *, enum tree_code, const real_value *,
                             const real_value *) {
  // Control does not come back from here, so the functions with a result need no return statement.
  gcc_unreachable();
}
int decimal_do_compare(const real_value *, const real_value *, int) {
  gcc_unreachable();
}
void decimal_do_fix_trunc(real_value *, const real_value *) {
  gcc_unreachable();
}
void decimal_real_convert(real_value *, machine_mode, const real_value *) {
  gcc_unreachable();
}
void decimal_round_for_format(const real_format *, real_value *) {
  gcc_unreachable();
}
int64_t decimal_real_to_integer(const real_value *) { gcc_unreachable(); }
// Differs from the overload above by its parameters; FAIL is left unset.
wide_int decimal_real_to_integer(const real_value *, bool *, int) {
  gcc_unreachable();
}
void decimal_real_maxval(real_value *, int, machine_mode) { gcc_unreachable(); }
void decimal_real_from_string(real_value *, const char *) { gcc_unreachable(); }
void decimal_real_to_decimal(char *, const real_value *, size_t, size_t, int) {
  gcc_unreachable();
}
// The codecs take the format, then the destination, then the source.
void encode_decimal32(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}
void decode_decimal32(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
void encode_decimal64(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}
void decode_decimal64(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
void encode_decimal128(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}
void decode_decimal128(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
