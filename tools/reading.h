// Reading the values the tool is given: numbers, the words for infinities
// and NaNs, and NaNs with a payload.
#ifndef REAL_TOOLS_READING_H
#define REAL_TOOLS_READING_H

#include <string>

#include "real/api.h"
#include "tools/describing.h"
#include "tools/result.h"

namespace real_tool {

// True when TEXT is a decimal or hexadecimal number the library reads as
// written: [+-] digits [. digits] [e [+-] digits], or 0x hex digits with an
// optional point and p exponent.
bool is_number_text(const std::string &text);

// The kind of value a word names (Inf, Infinity, NaN, QNaN, SNaN in the
// spellings the tool takes): "Inf", "QNaN" or "SNaN"; null for any other
// text.
const char *special_word(const std::string &name);

// Reads one VALUE (a number, Inf, QNaN, SNaN, nan(PAYLOAD), snan(PAYLOAD),
// with an optional sign) rounded once to FMT in CTX's direction, the flags
// of the reading raised in CTX.
result<real::value> read_value(real::context &ctx, const real_format *fmt,
                               const std::string &text);

// Reads one VALUE argument and rounds it to FMT in the direction ROUNDING;
// the row's flags are the context API's (real/api.h).
result<format_row> show_value(
    const std::string &text, const real_format *fmt, const text_style &style,
    real::rounding rounding = real::rounding::ties_to_even);
// The same under a rounding and saturation projection (real/p3109.h): the value
// projected once into FMT, as the context API reads text under one.
result<format_row> show_projected(const std::string &text,
                                  const real_format *fmt,
                                  const text_style &style,
                                  const real::projection &rho);

}  // namespace real_tool

#endif
