// The names the tool reads besides numbers: formats with their aliases,
// and rounding directions.
#ifndef REAL_TOOLS_NAMES_H
#define REAL_TOOLS_NAMES_H

#include <string>
#include <vector>

#include "real/p3109.h"
#include "real/real.h"
#include "real/rounding.h"
#include "tools/result.h"

namespace real_tool {

// The descriptor named NAME or one of its aliases (any case), or an error
// that says how to list them.
result<const real_format *> find_format(const std::string &name);

// The aliases of FMT ("double", "binary64" for ieee_double), lowercase.
std::vector<std::string> format_aliases(const real_format *fmt);

// The formats named in LISTS, each a list of names separated by commas
// and/or spaces, in order.
result<std::vector<const real_format *>> find_formats(
    const std::vector<std::string> &lists);

// Every format name of the catalogue, then every alias.
std::vector<std::string> format_and_alias_names();

// " (did you mean 'NAME'?)" naming the CANDIDATES closest to NAME (at most
// three, by edit distance, within a third of NAME's length), or "" when
// none is close.
std::string did_you_mean(const std::string &name,
                         const std::vector<std::string> &candidates);

// The names --rounding takes ("even", "away", "zero", "up", "down") and
// back; false for any other name.
bool rounding_by_name(const std::string &name, real::rounding *out);
const char *rounding_name(real::rounding r);
// The names --saturation takes ("none", "finite", "propagate") and back.
bool saturation_by_name(const std::string &name, real::saturation *out);
const char *saturation_name(real::saturation s);
// Reads --random-bits N:R (1 <= N <= 32, R < 2^N, decimal or 0x hex).
bool random_bits_by_text(const std::string &text, real::projection *out);
// Those names, ties to even's first.
const std::vector<std::string> &rounding_direction_names();

}  // namespace real_tool

#endif
