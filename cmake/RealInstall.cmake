# Installation: the static library, the public headers, the real tool, a CMake
# package (find_package (real CONFIG) gives real::real) and real.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS real EXPORT realTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES real/real.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/real)
file(GLOB REAL_HOST_HEADERS ${PROJECT_SOURCE_DIR}/host/*.h)
# The decimal module's glue to Intel's library is private to it.
list(FILTER REAL_HOST_HEADERS EXCLUDE REGEX "/dfp-[^/]*\\.h$")
install(FILES ${REAL_HOST_HEADERS}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/host)
if(TARGET real-cli)
  install(TARGETS real-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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

# pkg-config: the dependencies are static archives or system libraries, so
# they go on the Libs line itself.
set(REAL_PC_LIBS "-lreal")
foreach(lib ${REAL_BID_LIBRARY} ${REAL_MPFR_LIBRARY} ${REAL_GMP_LIBRARY})
  string(APPEND REAL_PC_LIBS " ${lib}")
endforeach()
# The file finds its prefix from where it is installed, so an install with
# --prefix (or a moved tree) stays usable.
file(RELATIVE_PATH REAL_PC_TO_PREFIX
     /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" REAL_PC_TO_PREFIX "${REAL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/real.pc.in
               ${PROJECT_BINARY_DIR}/real.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/real.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
