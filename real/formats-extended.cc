// IEEE extended codecs.
// Placeholders until the codecs are built.
#include "real/real-internal.h"

// Gives the extended rows of the format catalogue their encode and decode pointers; each body is
// only gcc_unreachable(), so no image is written or read here.
void encode_ieee_extended_motorola(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_extended_motorola(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

// Two catalogue rows point here, with precision 64 and 53; real_to_target_fmt rounds to the row's
// precision before it calls the encoder.
void encode_ieee_extended_intel_96(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_extended_intel_96(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}

void encode_ieee_extended_intel_128(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ieee_extended_intel_128(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
