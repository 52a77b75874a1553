// IEEE single, double, quad and half codecs.
// Placeholders until the codecs are built.
#include "real/real-internal.h"

// Gives the single, double, quad and half rows of the format catalogue their encode and decode
// pointers; each body is only gcc_unreachable(), so no image is written or read here.
void encode_ieee_single(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_single(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

void encode_ieee_double(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_double(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

void encode_ieee_quad(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_quad(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

// Shared by ieee_half (emax 16) and arm_half (emax 17, no infinities or NaNs), which only the
// descriptor argument tells apart.
void encode_ieee_half(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_half(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
