// VAX F, D and G codecs.
// Placeholders until the codecs are built.
#include "real/real-internal.h"

void encode_vax_f(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_vax_f(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

void encode_vax_d(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_vax_d(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

void encode_vax_g(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_vax_g(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
