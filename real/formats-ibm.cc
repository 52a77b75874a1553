// IBM double-double codec.
// Placeholders until the codecs are built.
#include "real/real-internal.h"

void encode_ibm_extended(const real_format *, long *, const real_value *) {
  gcc_unreachable();
}

void decode_ibm_extended(const real_format *, real_value *, const long *) {
  gcc_unreachable();
}
