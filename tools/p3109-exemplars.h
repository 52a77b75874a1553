// The implementation files that the P3109 report asks of a conforming
// implementation (Configurations.yaml, Profiles.yaml, Constraints.yaml and
// Kappas.yaml, laid out as the report's exemplars are), generated from the
// library's own tables: the family formats it builds, the projection
// modes real::project takes.  docs/p3109/ holds them; a test checks that
// they are what this generator writes.
#ifndef REAL_TOOLS_P3109_EXEMPLARS_H
#define REAL_TOOLS_P3109_EXEMPLARS_H

#include <string>
#include <vector>

namespace real_tool {

// The file names, in the order the report lists them.
const std::vector<std::string> &p3109_exemplar_files();
// The text of FILE ("Profiles.yaml"...); empty for any other name.
std::string p3109_exemplar(const std::string &file);

}  // namespace real_tool

#endif
