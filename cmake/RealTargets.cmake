# The library and its pieces.  Each piece is an object library of its own;
# libreal (real::real) holds the module and every piece that is switched on,
# so a program links one library whichever pieces it brings itself.
#
#   real_module     real/src/**.cc: the module
#   real::host      host/*.cc: the stand-ins of the host compiler  REAL_HOST
#   real::mpfr_glue mpfr/*.cc: real_from_mpfr, mpfr_from_real     REAL_MPFR_GLUE
#   real::decimal   decimal/*.cc: the decimal module              REAL_DECIMAL

include(GNUInstallDirs)

# An embedding compiler whose own records do not have the stand-ins' layout
# (its option record is called global_options too, say) compiles the library
# against headers of its own: host/*.h found in this directory come before
# the library's.
set(REAL_HOST_INCLUDE_DIR "" CACHE PATH
    "A directory whose host/*.h replace the library's headers of that name")
if(REAL_HOST_INCLUDE_DIR AND REAL_HOST)
  message(FATAL_ERROR "REAL_HOST_INCLUDE_DIR replaces host headers: the \
stand-ins would not match them, so it needs REAL_HOST=OFF")
endif()
set(real_include_dirs ${PROJECT_SOURCE_DIR})
if(REAL_HOST_INCLUDE_DIR)
  get_filename_component(REAL_HOST_INCLUDE_DIR ${REAL_HOST_INCLUDE_DIR}
                         ABSOLUTE)
  list(PREPEND real_include_dirs ${REAL_HOST_INCLUDE_DIR})
endif()

# Options and warnings shared by every piece.
function(real_piece name)
  add_library(${name} OBJECT ${ARGN})
  foreach(dir ${real_include_dirs})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${dir}>)
  endforeach()
  target_link_libraries(${name} PRIVATE $<BUILD_INTERFACE:real_warnings>)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ${REAL_POSITION_INDEPENDENT_CODE})
endfunction()

# New files in these folders join their piece without an edit here.
file(GLOB_RECURSE REAL_MODULE_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/real/src/*.cc)
file(GLOB REAL_HOST_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/host/*.cc)
file(GLOB REAL_MPFR_GLUE_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/mpfr/*.cc)
file(GLOB REAL_DECIMAL_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/decimal/*.cc)

real_piece(real_module ${REAL_MODULE_SOURCES})
# The module and the decimal module export only what the public headers
# declare (real/export.h); their kernels, their glue to Intel's library and
# the std:: code they instantiate stay inside a shared libreal.  The host
# stand-ins and the MPFR glue define only what their installed headers
# declare, so they keep the default.
set_target_properties(real_module PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
# The module computes its cached constants and reads long decimal text with
# MPFR itself; only the conversion to and from real_value is glue.
target_link_libraries(real_module PUBLIC real::mpfr real::gmp)

# A piece that is switched off is not built at all.
if(REAL_HOST)
  real_piece(real_host ${REAL_HOST_SOURCES})
  add_library(real::host ALIAS real_host)
endif()
if(REAL_MPFR_GLUE)
  real_piece(real_mpfr_glue ${REAL_MPFR_GLUE_SOURCES})
  target_link_libraries(real_mpfr_glue PUBLIC real::mpfr real::gmp)
  add_library(real::mpfr_glue ALIAS real_mpfr_glue)
endif()
if(REAL_DECIMAL)
  real_piece(real_decimal ${REAL_DECIMAL_SOURCES})
  set_target_properties(real_decimal PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(real_decimal PUBLIC real::bid real::mpfr real::gmp)
  add_library(real::decimal ALIAS real_decimal)
endif()

add_library(real $<TARGET_OBJECTS:real_module>)
add_library(real::real ALIAS real)
if(BUILD_SHARED_LIBS)
  target_link_options(real PRIVATE
    LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/real-exports.map)
  set_property(TARGET real APPEND PROPERTY LINK_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/real-exports.map)
endif()
foreach(dir ${real_include_dirs})
  target_include_directories(real PUBLIC $<BUILD_INTERFACE:${dir}>)
endforeach()
target_include_directories(real PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/real>)
set_target_properties(real PROPERTIES
  POSITION_INDEPENDENT_CODE ${REAL_POSITION_INDEPENDENT_CODE}
  VERSION ${PROJECT_VERSION})
# Before 1.0 every minor release may change the ABI.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set_target_properties(real PROPERTIES
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set_target_properties(real PROPERTIES SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# The decimal library comes before MPFR on the link line (see
# RealDependencies.cmake).
if(REAL_HOST)
  target_sources(real PRIVATE $<TARGET_OBJECTS:real_host>)
endif()
if(REAL_DECIMAL)
  target_sources(real PRIVATE $<TARGET_OBJECTS:real_decimal>)
  target_link_libraries(real PRIVATE real::bid)
  # A shared libreal keeps the decimal library's functions to itself: its
  # calls then bind to them and not to the other build of the same names
  # that libmpfr.so exports, whatever the order of the program's libraries.
  if(BUILD_SHARED_LIBS)
    get_filename_component(real_bid_archive ${REAL_BID_LIBRARY} NAME)
    target_link_options(real PRIVATE LINKER:--exclude-libs,${real_bid_archive})
  endif()
endif()
if(REAL_MPFR_GLUE)
  target_sources(real PRIVATE $<TARGET_OBJECTS:real_mpfr_glue>)
endif()
target_link_libraries(real PUBLIC real::mpfr real::gmp)
