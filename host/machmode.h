// Machine modes of the host compiler: the enumeration, the per-mode tables and
// the binding of float modes to target format descriptors.
#ifndef REAL_HOST_MACHMODE_H
#define REAL_HOST_MACHMODE_H

struct real_format;

// A fixed underlying type: every mode number a host table or an rtx field
// holds is a valid value, also those beyond the named modes.
enum machine_mode : int {
  VOIDmode = 0,
  BLKmode = 1,
  BImode = 2,
  QImode = 3,
  HImode = 4,
  SImode = 5,
  DImode = 6,
  TImode = 7,
  OImode = 8,
  HFmode = 50,
  SFmode = 51,
  DFmode = 52,
  SDmode = 53,
  DDmode = 54,
  TDmode = 55,
  HCmode = 60,
  SCmode = 61,
  DCmode = 62,
  V4SFmode = 70,
  V2DFmode = 71,
  // The formats of machine-learning accelerators, numbered after the others.
  BFmode = 72,
  TF32mode = 73,
  E5M2mode = 74,
  E4M3mode = 75,
  E3M4mode = 76,
  E4M3FNmode = 77,
  E4M3FNUZmode = 78,
  E5M2FNUZmode = 79,
  E4M3B11FNUZmode = 80,
  E8M0FNUmode = 81,
  E3M2FNmode = 82,
  E2M3FNmode = 83,
  E2M1FNmode = 84,
  NUM_MACHINE_MODES = 88
};

constexpr int MIN_MODE_FLOAT = HFmode;
constexpr int MAX_MODE_FLOAT = DFmode;
constexpr int MIN_MODE_DECIMAL_FLOAT = SDmode;
constexpr int MAX_MODE_DECIMAL_FLOAT = TDmode;

// Number of entries of real_format_for_mode: the binary float modes followed
// directly by the decimal float modes.
constexpr int NUM_FLOAT_FORMAT_MODES =
    MAX_MODE_DECIMAL_FLOAT - MIN_MODE_FLOAT + 1;

// The accelerator float modes, bound in their own table (optional in a host:
// every format also works by descriptor, without a mode).
constexpr int MIN_MODE_SMALL_FLOAT = BFmode;
constexpr int MAX_MODE_SMALL_FLOAT = E2M1FNmode;
constexpr int NUM_SMALL_FLOAT_MODES =
    MAX_MODE_SMALL_FLOAT - MIN_MODE_SMALL_FLOAT + 1;

enum mode_class {
  MODE_RANDOM = 0,
  MODE_CC = 1,
  MODE_INT = 2,
  MODE_PARTIAL_INT = 3,
  MODE_FRACT = 4,
  MODE_UFRACT = 5,
  MODE_ACCUM = 6,
  MODE_UACCUM = 7,
  MODE_POINTER_BOUNDS = 8,
  MODE_FLOAT = 9,
  MODE_DECIMAL_FLOAT = 10,
  MODE_COMPLEX_INT = 11,
  MODE_COMPLEX_FLOAT = 12,
  MODE_VECTOR_BOOL = 13,
  MODE_VECTOR_INT = 14,
  MODE_VECTOR_FRACT = 15,
  MODE_VECTOR_UFRACT = 16,
  MODE_VECTOR_ACCUM = 17,
  MODE_VECTOR_FLOAT = 18,
  MAX_MODE_CLASS = 19
};

// The class of each mode (an enum mode_class value).  The table shares its
// name with the enumeration, as in the compiler that hosts this module.
extern const unsigned char mode_class[NUM_MACHINE_MODES];

// For a complex or vector mode, the mode of one element; otherwise the mode.
extern const unsigned char mode_inner[NUM_MACHINE_MODES];

// Descriptor of each binary and decimal float mode, indexed by mode - HFmode.
// Users may rebind entries; a null entry means the target has no format.
extern const real_format *real_format_for_mode[NUM_FLOAT_FORMAT_MODES];
// Descriptor of each accelerator float mode, indexed by mode - BFmode.
// Optional: a host that does not define the table (a weak reference) has no
// such modes, and those formats are used by descriptor alone.  A compiler
// without weak references needs the table defined (the stand-ins define it).
// Public header: it keeps its own guard rather than the library's
// portability macros, which are not installed.
#if defined(__GNUC__) || defined(__clang__)
extern const real_format *real_format_for_small_mode[NUM_SMALL_FLOAT_MODES]
    __attribute__((weak));
#else
extern const real_format *real_format_for_small_mode[NUM_SMALL_FLOAT_MODES];
#endif

// The descriptor bound to MODE, or null when MODE is not a binary or decimal
// float mode or has no descriptor.  Every lookup goes through here, so no
// caller indexes the tables out of bounds.
inline const real_format *real_mode_format(int mode) {
  if (mode >= MIN_MODE_FLOAT && mode <= MAX_MODE_DECIMAL_FLOAT)
    return real_format_for_mode[mode - MIN_MODE_FLOAT];
  // Through a variable: the address of a weak table may be null, which a
  // compiler that forgets the weakness would warn is never so.
  const real_format *const *small_table = real_format_for_small_mode;
  if (mode >= MIN_MODE_SMALL_FLOAT && mode <= MAX_MODE_SMALL_FLOAT &&
      small_table != nullptr)
    return small_table[mode - MIN_MODE_SMALL_FLOAT];
  return nullptr;
}

// True for the four floating classes: scalar, decimal, complex and vector.
bool float_mode_p(int mode);

// True when MODE is a decimal float mode.
bool decimal_float_mode_p(int mode);

// A printable name of MODE ("SFmode"), or "unknown".
const char *mode_name(int mode);

#endif
