# Installation: libreal, the headers, the real tool, a CMake package
# (find_package (real CONFIG) gives real::real) and real.pc.  Every header
# goes under one directory of ours, include/real, which is the include root:
# programs write #include "real/real.h" and "host/tree.h" as in the tree.
include(CMakePackageConfigHelpers)

set(REAL_INCLUDE_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/real)

install(TARGETS real EXPORT realTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Every public header: the top level of real/ holds exactly the public
# headers and real/plugin/ the interfaces a replacement decimal module or
# MPFR glue implements, so the glob is the list.  Everything below real/src/
# is private and stays in the tree, as does the decimal module's glue to
# Intel's library.
file(GLOB REAL_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/real/*.h)
file(GLOB REAL_PLUGIN_HEADERS ${PROJECT_SOURCE_DIR}/real/plugin/*.h)
install(FILES ${REAL_PUBLIC_HEADERS} DESTINATION ${REAL_INCLUDE_ROOT}/real)
install(FILES ${REAL_PLUGIN_HEADERS}
        DESTINATION ${REAL_INCLUDE_ROOT}/real/plugin)
# A header replaced through REAL_HOST_INCLUDE_DIR is installed in place of
# the library's, since the library was compiled against it.
file(GLOB REAL_HOST_HEADERS ${PROJECT_SOURCE_DIR}/host/*.h)
foreach(header ${REAL_HOST_HEADERS})
  get_filename_component(name ${header} NAME)
  if(REAL_HOST_INCLUDE_DIR AND EXISTS ${REAL_HOST_INCLUDE_DIR}/host/${name})
    set(header ${REAL_HOST_INCLUDE_DIR}/host/${name})
  endif()
  install(FILES ${header} DESTINATION ${REAL_INCLUDE_ROOT}/host)
endforeach()
if(TARGET real-cli)
  install(TARGETS real-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET real-serve)
  install(TARGETS real-serve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(REAL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/real)
install(EXPORT realTargets NAMESPACE real:: DESTINATION ${REAL_CMAKE_DIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/realConfig.cmake.in
  ${PROJECT_BINARY_DIR}/realConfig.cmake
  INSTALL_DESTINATION ${REAL_CMAKE_DIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/realConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/realConfig.cmake
              ${PROJECT_BINARY_DIR}/realConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/RealDependencies.cmake
        DESTINATION ${REAL_CMAKE_DIR})

# pkg-config: MPFR and GMP have .pc files of their own; Intel's decimal
# library has none and is named by -l.  They are private: a shared libreal
# links them itself, a static one needs pkg-config --static.
set(REAL_PC_LIBS_PRIVATE "")
if(REAL_DECIMAL)
  get_filename_component(real_bid_name ${REAL_BID_LIBRARY} NAME_WE)
  string(REGEX REPLACE "^lib" "" real_bid_name ${real_bid_name})
  string(APPEND REAL_PC_LIBS_PRIVATE "-l${real_bid_name} ")
endif()
string(APPEND REAL_PC_LIBS_PRIVATE "-lstdc++ -lm")
# The file finds its prefix from where it is installed, so an install with
# --prefix (or a moved tree) stays usable.
file(RELATIVE_PATH REAL_PC_TO_PREFIX
     /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" REAL_PC_TO_PREFIX "${REAL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/real.pc.in
               ${PROJECT_BINARY_DIR}/real.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/real.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
