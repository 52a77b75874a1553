// A minimal host layer of an imaginary compiler, written against
// docs/host-layer.md alone: it defines what the module, the decimal module
// and the MPFR glue read, and nothing else.  Its choices differ from the
// stand-ins' on purpose (no half-precision format, words least significant
// first, DPD decimal images, no signed zeros, an internal-error report that
// throws), so a program that still reached the stand-ins would show it.
// The option record is defined beside it: options.cc for the library's own
// host/options.h, own-options.cc for the compiler's (own-headers/).
#include "host-error.h"
#include "host/machmode.h"
#include "host/system.h"
#include "host/tree.h"
#include "real/real.h"

// Only the modes this compiler has are classified; every other number is
// MODE_RANDOM, and mode_inner is read for complex and vector modes only.
// clang-format off
#define Z5 0, 0, 0, 0, 0
#define Z10 Z5, Z5
const unsigned char mode_class[NUM_MACHINE_MODES] = {
    Z10, Z10, Z10, Z10, Z10, 0,                                  // 0 to 50
    MODE_FLOAT, MODE_FLOAT,                                      // SF, DF
    MODE_DECIMAL_FLOAT, MODE_DECIMAL_FLOAT, MODE_DECIMAL_FLOAT,  // SD to TD
    Z5, MODE_COMPLEX_FLOAT,                                      // 56 to SC
    Z5, 0, 0, 0, 0, MODE_VECTOR_FLOAT,                           // 62 to V2DF
};
const unsigned char mode_inner[NUM_MACHINE_MODES] = {
    Z10, Z10, Z10, Z10, Z10, Z10, 0,  // 0 to 60
    SFmode,                           // SCmode
    Z5, 0, 0, 0, 0,                   // 62 to 70
    DFmode,                           // V2DFmode
};
#undef Z10
#undef Z5
// clang-format on

// Indexed by mode - HFmode; this target has no half-precision format.
const real_format *real_format_for_mode[NUM_FLOAT_FORMAT_MODES] = {
    nullptr,
    &ieee_single_format,
    &ieee_double_format,
    &decimal_single_format,
    &decimal_double_format,
    &decimal_quad_format,
};

bool float_mode_p(int mode) {
  if (mode < 0 || mode >= NUM_MACHINE_MODES)
    return false;
  switch (mode_class[mode]) {
    case MODE_FLOAT:
    case MODE_DECIMAL_FLOAT:
    case MODE_COMPLEX_FLOAT:
    case MODE_VECTOR_FLOAT:
      return true;
    default:
      return false;
  }
}

bool decimal_float_mode_p(int mode) {
  return mode >= 0 && mode < NUM_MACHINE_MODES &&
         mode_class[mode] == MODE_DECIMAL_FLOAT;
}

void fancy_abort(const char *file, int line, const char *function) {
  throw host_error{file, line, function};
}

// The digit and space classes are the only ones read; the other bits of
// the table are this compiler's business.
constexpr unsigned short D = _sch_isdigit, S = _sch_isspace;
const unsigned short _sch_istable[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, S, S, S, S, S, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    S, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x20
    D, D, D, D, D, D, D, D, D, D, 0, 0, 0, 0, 0, 0,  // 0x30
                                                     // 0x40 to 0xff: no class
};

// clang-format off
#define N16 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99
const unsigned char _hex_value[256] = {
    N16, N16, N16,                                                   // 0x00
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  99, 99, 99, 99, 99, 99,  // 0x30
    99, 10, 11, 12, 13, 14, 15, 99, 99, 99, 99, 99, 99, 99, 99, 99,  // 0x40
    N16,                                                             // 0x50
    99, 10, 11, 12, 13, 14, 15, 99, 99, 99, 99, 99, 99, 99, 99, 99,  // 0x60
    N16, N16, N16, N16, N16, N16, N16, N16, N16,                     // 0x70
};
#undef N16
// clang-format on

machine_mode element_mode(const_tree t) { return t->mode; }

// 1, 0.5 and -1: bit 159 of the significand set, exponents 1, 0 and 1.
const real_value dconst1 = {rvc_normal, 0, 0, 0, 0, 1, {0, 0, 0, 0, 1u << 31}};
const real_value dconsthalf = {
    rvc_normal, 0, 0, 0, 0, 0, {0, 0, 0, 0, 1u << 31}};
const real_value dconstm1 = {rvc_normal, 0, 1, 0, 0, 1, {0, 0, 0, 0, 1u << 31}};
