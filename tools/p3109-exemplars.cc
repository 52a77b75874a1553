#include "tools/p3109-exemplars.h"

#include <sstream>

#include "real/p3109.h"
#include "real/version.h"

namespace real_tool {
namespace {

// Where the files live in the source tree; a release that publishes them
// elsewhere replaces the location.
const char *const base_uri = "docs/p3109/";

// The metadata section every file starts with.
std::string metadata(const std::string &file) {
  std::ostringstream out;
  out << "---\n"
      << "Metadata:\n"
      << "  conformance: \"IEEE SA P3109\"\n"
      << "  version: \"4.0\"\n"
      << "  provider: \"real\"\n"
      << "  contact:\n"
      << "    email: \"\"\n"
      << "    uri: docs/p3109.md\n"
      << "  implementation:\n"
      << "    name: \"real\"\n"
      << "    version: \"" << REAL_VERSION_STRING << "\"\n"
      << "  " << file.substr(0, file.find('.')) << ":\n"
      << "    uri: " << base_uri << file << "\n";
  return out.str();
}

// The rounding modes real::project takes, as the report names them, and
// the saturation modes.
const char *const rounding_names[] = {"NearestTiesToEven", "NearestTiesToAway",
                                      "TowardPositive",    "TowardNegative",
                                      "TowardZero",        "ToOdd"};
const char *const stochastic_names[] = {"StochasticA", "StochasticB",
                                        "StochasticC"};
const char *const saturation_names[] = {"SatFinite", "SatPropagate", "SatNone"};

std::string configurations() {
  std::ostringstream out;
  out << metadata("Configurations.yaml") << "# reset context\n"
      << "Reference:\n"
      << "  IEEE754:\n"
      << "    - binary16\n    - binary32\n    - binary64\n"
      << "  External:\n    - BFloat16\n"
      << "  Projections:\n    Rounding:\n";
  for (const char *r : rounding_names)
    out << "      - " << r << "\n";
  for (const char *s : stochastic_names)
    out << "      - " << s << ":\n          - bits: ( 1:32 )\n";
  out << "    Saturation:\n";
  for (const char *s : saturation_names)
    out << "      - " << s << "\n";
  out << "  KappaApproximate: []\n";
  return out.str();
}

// The family's formats of bitwidth K as one iterator expression per
// signedness: the precisions real_format_p3109 builds, both domains.
std::string formats_of_bitwidth(int k) {
  std::ostringstream out;
  for (bool is_signed : {true, false}) {
    int low = 0, high = 0;
    for (int p = 1; p <= k; p++)
      if (real_format_p3109({k, p, is_signed, true}) &&
          real_format_p3109({k, p, is_signed, false})) {
        low = low ? low : p;
        high = p;
      }
    out << "    - (' \"Binary" << k << "p$(i)" << (is_signed ? 's' : 'u')
        << "$(d)\" for i in " << low << ":" << high
        << " for d in [\"e\", \"f\"] ')\n";
  }
  return out.str();
}

std::string profiles() {
  std::ostringstream out;
  out << metadata("Profiles.yaml") << "# reset context\n"
      << "Reference:\n  formats:\n";
  for (int k = REAL_P3109_MIN_BITWIDTH; k <= REAL_P3109_MAX_BITWIDTH; k++)
    out << formats_of_bitwidth(k);
  out << "    - binary16\n    - binary32\n    - binary64\n    - BFloat16\n";
  return out.str();
}

// No operation is constrained and none approximate: every operation takes
// any operand and result formats and every projection, exactly.
std::string empty_file(const std::string &file) {
  return metadata(file) + "Empty: true\n";
}

}  // namespace

const std::vector<std::string> &p3109_exemplar_files() {
  static const std::vector<std::string> files = {
      "Configurations.yaml", "Profiles.yaml", "Constraints.yaml",
      "Kappas.yaml"};
  return files;
}

std::string p3109_exemplar(const std::string &file) {
  if (file == "Configurations.yaml")
    return configurations();
  if (file == "Profiles.yaml")
    return profiles();
  if (file == "Constraints.yaml" || file == "Kappas.yaml")
    return empty_file(file);
  return std::string();
}

}  // namespace real_tool
