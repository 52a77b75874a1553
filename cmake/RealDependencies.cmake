# MPFR and GMP ship no CMake package on Debian: find them by hand and expose
# them as imported targets.
find_path(REAL_MPFR_INCLUDE_DIR mpfr.h REQUIRED)
find_library(REAL_MPFR_LIBRARY mpfr REQUIRED)
find_path(REAL_GMP_INCLUDE_DIR gmp.h REQUIRED)
find_library(REAL_GMP_LIBRARY gmp REQUIRED)

if(NOT TARGET real::gmp)
  add_library(real::gmp UNKNOWN IMPORTED)
  set_target_properties(real::gmp PROPERTIES
    IMPORTED_LOCATION ${REAL_GMP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${REAL_GMP_INCLUDE_DIR})
endif()

if(NOT TARGET real::mpfr)
  add_library(real::mpfr UNKNOWN IMPORTED)
  set_target_properties(real::mpfr PROPERTIES
    IMPORTED_LOCATION ${REAL_MPFR_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${REAL_MPFR_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES real::gmp)
endif()

# Intel's decimal floating-point library, in its variant that passes
# arguments and results by value and keeps no global rounding mode or status
# flags (libbidgcc000: call by value, rounding mode and flags as arguments).
# It must come before MPFR on the link line: Debian's libmpfr.so exports
# another build of the same __bid* functions, made with a global rounding
# mode and global flags, and a call bound to those reads its arguments wrongly.
# Only the decimal module needs it (REAL_DECIMAL).
if(DEFINED REAL_DECIMAL AND NOT REAL_DECIMAL)
  return()
endif()
find_path(REAL_BID_INCLUDE_DIR bid_functions.h REQUIRED)
find_library(REAL_BID_LIBRARY NAMES libbidgcc000.a bidgcc000 REQUIRED)

if(NOT TARGET real::bid)
  add_library(real::bid STATIC IMPORTED)
  set_target_properties(real::bid PROPERTIES
    IMPORTED_LOCATION ${REAL_BID_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${REAL_BID_INCLUDE_DIR})
endif()
