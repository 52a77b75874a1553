// Host services: the internal-error report and the character tables.
#ifndef REAL_HOST_SYSTEM_H
#define REAL_HOST_SYSTEM_H

// Reports a broken internal invariant (file, line, function) on stderr and
// aborts.  It never returns.
[[noreturn]] void fancy_abort(const char *file, int line, const char *function);

#define real_unreachable() fancy_abort(__FILE__, __LINE__, __func__)
#define real_assert(EXPR) \
  ((void)(!(EXPR) ? fancy_abort(__FILE__, __LINE__, __func__), 0 : 0))

// Character classes, one 16-bit word per unsigned byte.
extern const unsigned short _sch_istable[256];
constexpr unsigned short _sch_isdigit = 0x0004;
constexpr unsigned short _sch_isspace = 0x0040;

// Value of each hexadecimal digit character, 99 for every other character.
extern const unsigned char _hex_value[256];
constexpr unsigned char hex_value_none = 99;

inline bool ISDIGIT(int c) {
  return (_sch_istable[c & 0xff] & _sch_isdigit) != 0;
}
inline bool ISSPACE(int c) {
  return (_sch_istable[c & 0xff] & _sch_isspace) != 0;
}
inline unsigned hex_value(int c) { return _hex_value[c & 0xff]; }

#endif
