# The warning flags of every target of the project, in one place.  CI builds
# with REAL_WERROR=ON, so a warning fails the build there.
option(REAL_WERROR "Treat compiler warnings as errors" OFF)
add_library(real_warnings INTERFACE)
target_compile_options(real_warnings INTERFACE
  -Wall -Wextra $<$<BOOL:${REAL_WERROR}>:-Werror>)
