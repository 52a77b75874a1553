/*
 * Answers questions about machine modes from tables indexed by mode number, and holds the default
 * binding of float modes to format descriptors. The class table drives both predicates here, while
 * real_mode_format in the header reads the two descriptor tables through an offset. The tables and
 * the enumeration must stay in step, because position alone links an entry to its mode. The class
 * and element tables are constant; the descriptor tables are writable global state, so rebinding
 * an entry changes what later lookups return.
 */
#include "host/machmode.h"

#include "real/real.h"

// The filler rows for unnamed numbers must stay, since dropping one would shift the rows after it:
// HFmode is 50 and needs exactly the rows 0 to 49 before it. A list that is too short still
// compiles and is zero-filled at the end, and zero is MODE_RANDOM, so a lost row shows up as wrong
// classes and not as an error.
const unsigned char mode_class[NUM_MACHINE_MODES] = {
    MODE_RANDOM,         // VOIDmode
    MODE_RANDOM,         // BLKmode
    MODE_INT,            // BImode
    MODE_INT,            // QImode
    MODE_INT,            // HImode
    MODE_INT,            // SImode
    MODE_INT,            // DImode
    MODE_INT,            // TImode
    MODE_INT,            // OImode
    MODE_RANDOM,         // 9
    MODE_RANDOM,         // 10
    MODE_RANDOM,         // 11
    MODE_RANDOM,         // 12
    MODE_RANDOM,         // 13
    MODE_RANDOM,         // 14
    MODE_RANDOM,         // 15
    MODE_RANDOM,         // 16
    MODE_RANDOM,         // 17
    MODE_RANDOM,         // 18
    MODE_RANDOM,         // 19
    MODE_RANDOM,         // 20
    MODE_RANDOM,         // 21
    MODE_RANDOM,         // 22
    MODE_RANDOM,         // 23
    MODE_RANDOM,         // 24
    MODE_RANDOM,         // 25
    MODE_RANDOM,         // 26
    MODE_RANDOM,         // 27
    MODE_RANDOM,         // 28
    MODE_RANDOM,         // 29
    MODE_RANDOM,         // 30
    MODE_RANDOM,         // 31
    MODE_RANDOM,         // 32
    MODE_RANDOM,         // 33
    MODE_RANDOM,         // 34
    MODE_RANDOM,         // 35
    MODE_RANDOM,         // 36
    MODE_RANDOM,         // 37
    MODE_RANDOM,         // 38
    MODE_RANDOM,         // 39
    MODE_RANDOM,         // 40
    MODE_RANDOM,         // 41
    MODE_RANDOM,         // 42
    MODE_RANDOM,         // 43
    MODE_RANDOM,         // 44
    MODE_RANDOM,         // 45
    MODE_RANDOM,         // 46
    MODE_RANDOM,         // 47
    MODE_RANDOM,         // 48
    MODE_RANDOM,         // 49
    MODE_FLOAT,          // HFmode
    MODE_FLOAT,          // SFmode
    MODE_FLOAT,          // DFmode
    MODE_DECIMAL_FLOAT,  // SDmode
    MODE_DECIMAL_FLOAT,  // DDmode
    MODE_DECIMAL_FLOAT,  // TDmode
    MODE_RANDOM,         // 56
    MODE_RANDOM,         // 57
    MODE_RANDOM,         // 58
    MODE_RANDOM,         // 59
    MODE_COMPLEX_FLOAT,  // HCmode
    MODE_COMPLEX_FLOAT,  // SCmode
    MODE_COMPLEX_FLOAT,  // DCmode
    MODE_RANDOM,         // 63
    MODE_RANDOM,         // 64
    MODE_RANDOM,         // 65
    MODE_RANDOM,         // 66
    MODE_RANDOM,         // 67
    MODE_RANDOM,         // 68
    MODE_RANDOM,         // 69
    MODE_VECTOR_FLOAT,   // V4SFmode
    MODE_VECTOR_FLOAT,   // V2DFmode
    MODE_FLOAT,          // BFmode
    MODE_FLOAT,          // TF32mode
    MODE_FLOAT,          // E5M2mode
    MODE_FLOAT,          // E4M3mode
    MODE_FLOAT,          // E3M4mode
    MODE_FLOAT,          // E4M3FNmode
    MODE_FLOAT,          // E4M3FNUZmode
    MODE_FLOAT,          // E5M2FNUZmode
    MODE_FLOAT,          // E4M3B11FNUZmode
    MODE_FLOAT,          // E8M0FNUmode
    MODE_FLOAT,          // E3M2FNmode
    MODE_FLOAT,          // E2M3FNmode
    MODE_FLOAT,          // E2M1FNmode
    MODE_RANDOM,         // 85
    MODE_RANDOM,         // 86
    MODE_RANDOM,         // 87
};

// Modes that are neither complex nor vector map to themselves, so applying the table twice changes
// nothing. SCmode (61) gives SFmode (51) and V2DFmode (71) gives DFmode (52). The step matters for
// formats: real_mode_format(61) is null, while 51 lies in the range that has descriptors.
const unsigned char mode_inner[NUM_MACHINE_MODES] = {
    VOIDmode,  // VOIDmode
    BLKmode,   // BLKmode
    BImode,    // BImode
    QImode,    // QImode
    HImode,    // HImode
    SImode,    // SImode
    DImode,    // DImode
    TImode,    // TImode
    OImode,    // OImode
    9,         // 9
    10,        // 10
    11,        // 11
    12,        // 12
    13,        // 13
    14,        // 14
    15,        // 15
    16,        // 16
    17,        // 17
    18,        // 18
    19,        // 19
    20,        // 20
    21,        // 21
    22,        // 22
    23,        // 23
    24,        // 24
    25,        // 25
    26,        // 26
    27,        // 27
    28,        // 28
    29,        // 29
    30,        // 30
    31,        // 31
    32,        // 32
    33,        // 33
    34,        // 34
    35,        // 35
    36,        // 36
    37,        // 37
    38,        // 38
    39,        // 39
    40,        // 40
    41,        // 41
    42,        // 42
    43,        // 43
    44,        // 44
    45,        // 45
    46,        // 46
    47,        // 47
    48,        // 48
    49,        // 49
    HFmode,    // HFmode
    SFmode,    // SFmode
    DFmode,    // DFmode
    SDmode,    // SDmode
    DDmode,    // DDmode
    TDmode,    // TDmode
    56,        // 56
    57,        // 57
    58,        // 58
    59,        // 59
    HFmode,    // HCmode
    SFmode,    // SCmode
    DFmode,    // DCmode
    63,        // 63
    64,        // 64
    65,        // 65
    66,        // 66
    67,        // 67
    68,        // 68
    69,        // 69
    SFmode,    // V4SFmode
    DFmode,    // V2DFmode
    72,        // 72
    73,        // 73
    74,        // 74
    75,        // 75
    76,        // 76
    77,        // 77
    78,        // 78
    79,        // 79
    80,        // 80
    81,        // 81
    82,        // 82
    83,        // 83
    84,        // 84
    85,        // 85
    86,        // 86
    87,        // 87
};

// The order must follow the mode numbers from HFmode on: SDmode is 53, so its descriptor sits at
// index 53 - 50 = 3. The pointers themselves are not const, which is what lets an entry be rebound
// or set to null.
const real_format *real_format_for_mode[NUM_FLOAT_FORMAT_MODES] = {
    &ieee_half_format,      &ieee_single_format,    &ieee_double_format,
    &decimal_single_format, &decimal_double_format, &decimal_quad_format,
};

// Thirteen entries, BFmode (72) to E2M1FNmode (84), in mode order: E3M2FNmode is 82 and uses index
// 82 - 72 = 10. The weak attribute on the header's declaration also applies to this definition, so
// a strong definition elsewhere in the program takes its place at link time.
const real_format *real_format_for_small_mode[NUM_SMALL_FLOAT_MODES] = {
    &bfloat16_format,           &tf32_format,
    &float8_e5m2_format,        &float8_e4m3_format,
    &float8_e3m4_format,        &float8_e4m3fn_format,
    &float8_e4m3fnuz_format,    &float8_e5m2fnuz_format,
    &float8_e4m3b11fnuz_format, &float8_e8m0fnu_format,
    &float6_e3m2fn_format,      &float6_e2m3fn_format,
    &float4_e2m1fn_format,
};

// The range check must come before the table read, because MODE is a plain int and an rtx mode
// field can hold values up to 255, past the 88 rows. A true result does not promise a descriptor:
// complex and vector modes pass here but have none of their own.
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

// The short-circuit order keeps an out-of-range MODE from reaching the table. Only 53 to 55 carry
// this class.
bool decimal_float_mode_p(int mode) {
  return mode >= 0 && mode < NUM_MACHINE_MODES &&
         mode_class[mode] == MODE_DECIMAL_FLOAT;
}

// Uses no table, so it needs no range check and accepts any int. The results are string literals,
// which the caller must not free. A newly named mode needs its own case here as well as its table
// rows.
const char *mode_name(int mode) {
  switch (mode) {
    case VOIDmode:
      return "VOIDmode";
    case BLKmode:
      return "BLKmode";
    case BImode:
      return "BImode";
    case QImode:
      return "QImode";
    case HImode:
      return "HImode";
    case SImode:
      return "SImode";
    case DImode:
      return "DImode";
    case TImode:
      return "TImode";
    case OImode:
      return "OImode";
    case HFmode:
      return "HFmode";
    case SFmode:
      return "SFmode";
    case DFmode:
      return "DFmode";
    case SDmode:
      return "SDmode";
    case DDmode:
      return "DDmode";
    case TDmode:
      return "TDmode";
    case HCmode:
      return "HCmode";
    case SCmode:
      return "SCmode";
    case DCmode:
      return "DCmode";
    case V4SFmode:
      return "V4SFmode";
    case V2DFmode:
      return "V2DFmode";
    case BFmode:
      return "BFmode";
    case TF32mode:
      return "TF32mode";
    case E5M2mode:
      return "E5M2mode";
    case E4M3mode:
      return "E4M3mode";
    case E3M4mode:
      return "E3M4mode";
    case E4M3FNmode:
      return "E4M3FNmode";
    case E4M3FNUZmode:
      return "E4M3FNUZmode";
    case E5M2FNUZmode:
      return "E5M2FNUZmode";
    case E4M3B11FNUZmode:
      return "E4M3B11FNUZmode";
    case E8M0FNUmode:
      return "E8M0FNUmode";
    case E3M2FNmode:
      return "E3M2FNmode";
    case E2M3FNmode:
      return "E2M3FNmode";
    case E2M1FNmode:
      return "E2M1FNmode";
    // Reached by the unnamed numbers inside the range, such as 9 or 85, as well as by values
    // outside it.
    default:
      return "unknown";
  }
}
