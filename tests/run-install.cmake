# Installs the library into a temporary prefix, checks the installed tree,
# then builds the consumer example against it (find_package and pkg-config,
# each also from inside a shared object, and the guide's plain compiler
# command) and runs every program.
#
#   WORK_DIR     scratch directory, emptied first
#   SOURCE_DIR   the consumer example
#   BUILD_DIR    a built tree of the library to install; or
#   REAL_DIR     the library's sources, configured and built here with
#                CONFIGURE_ARGS (|-separated) into WORK_DIR/build
#   CXX, CC, VERSION, LIBDIR (CMAKE_INSTALL_LIBDIR), SHARED (libreal is shared)
#   PYTHON       runs scripts/check-exports.py on a shared libreal
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# Fails with MESSAGE unless CONDITION, the text of an if() condition, holds.
function(check condition message)
  cmake_language(EVAL CODE "
    if(NOT (${condition}))
      message(FATAL_ERROR [==[${message}]==])
    endif()")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
if(REAL_DIR)
  set(BUILD_DIR ${WORK_DIR}/build)
  string(REPLACE "|" ";" CONFIGURE_ARGS "${CONFIGURE_ARGS}")
  run(${CMAKE_COMMAND} -S ${REAL_DIR} -B ${BUILD_DIR} -G Ninja
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release ${CONFIGURE_ARGS})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 4)
endif()
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# One directory of ours under include, which is the include root.
foreach(header real/real.h real/value.h real/host-binding.h real/math.h
       real/api.h real/real_c.h real/version.h real/real-primitives.h host/tree.h
       host/options.h real/plugin/dfp.h)
  check("EXISTS ${prefix}/include/real/${header}" "no include/real/${header}")
endforeach()
file(GLOB top_level RELATIVE ${prefix}/include ${prefix}/include/*)
check("top_level STREQUAL \"real\"" "include/ holds ${top_level}")
check("NOT EXISTS ${prefix}/include/real/real/src"
      "the private header was installed")

# Every installed header compiles on its own, as the first include of a
# file, warning-free in C++17 and C++20; the C headers also in C99 and C11.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include/real
     ${prefix}/include/real/*.h)
set(header_dir ${WORK_DIR}/headers)
file(MAKE_DIRECTORY ${header_dir})
set(strict -Wall -Wextra -pedantic -Werror -fsyntax-only
    -I${prefix}/include/real)
foreach(header ${installed_headers})
  string(MAKE_C_IDENTIFIER ${header} stem)
  file(WRITE ${header_dir}/${stem}.cc "#include \"${header}\"\n")
  foreach(standard c++17 c++20)
    run(${CXX} -std=${standard} ${strict} ${header_dir}/${stem}.cc)
  endforeach()
endforeach()
foreach(header real/real_c.h real/export.h)
  string(MAKE_C_IDENTIFIER ${header} stem)
  # A declaration of its own, since a header of macros alone is an empty
  # translation unit to ISO C.
  file(WRITE ${header_dir}/${stem}.c
       "#include \"${header}\"\ntypedef int header_compiles_alone;\n")
  foreach(standard c99 c11)
    run(${CC} -std=${standard} ${strict} ${header_dir}/${stem}.c)
  endforeach()
endforeach()

# real.pc names no path of this machine: its prefix is where it lies.
set(pc_file ${prefix}/${LIBDIR}/pkgconfig/real.pc)
file(READ ${pc_file} pc_text)
foreach(machine_path ${BUILD_DIR} ${prefix} /usr/)
  string(FIND "${pc_text}" "${machine_path}" at)
  check("at EQUAL -1" "real.pc names ${machine_path}:\n${pc_text}")
endforeach()
check("pc_text MATCHES \"Requires.private: mpfr gmp\""
      "real.pc requires no MPFR and GMP:\n${pc_text}")
check("pc_text MATCHES \"Libs.private: -lbidgcc000\""
      "real.pc names no decimal library:\n${pc_text}")

if(SHARED)
  file(GLOB libs ${prefix}/${LIBDIR}/libreal.so*)
  check("libs" "no shared libreal installed")
  run(readelf -d ${prefix}/${LIBDIR}/libreal.so)
  string(REGEX MATCH "SONAME[^\n]*\\[(libreal[^]]*)\\]" soname "${last_output}")
  set(soname "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+).*" "\\1.\\2" major_minor ${VERSION})
  check("soname STREQUAL \"libreal.so.${major_minor}\""
        "SONAME is '${soname}', not libreal.so.${major_minor}")
  check("EXISTS ${prefix}/${LIBDIR}/libreal.so.${VERSION}" "no libreal.so.${VERSION}")
  # The decimal library's functions stay inside: MPFR's build of the same
  # names cannot take their calls, whatever the link order.
  run(nm -D --defined-only ${prefix}/${LIBDIR}/libreal.so)
  check("NOT last_output MATCHES \"__bid\"" "libreal.so exports __bid functions")
  # Only names of the installed headers, and exactly the list in the tree.
  run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-exports.py
      ${prefix}/${LIBDIR}/libreal.so ${prefix}/include/real)
  set(pc_flags --cflags --libs real)
  set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
else()
  check("EXISTS ${prefix}/${LIBDIR}/libreal.a" "no libreal.a installed")
  set(pc_flags --static --cflags --libs real)
endif()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/find-package -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/find-package)
run(${WORK_DIR}/find-package/consumer)
message(STATUS "find_package: ${last_output}")
run(${WORK_DIR}/find-package/consumer_via_plugin)
message(STATUS "find_package: ${last_output}")

set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config ${pc_flags})
string(STRIP "${last_output}" pc_line)
separate_arguments(pc_args UNIX_COMMAND "${pc_line}")
set(pc ${WORK_DIR}/pkg-config)
file(MAKE_DIRECTORY ${pc})
run(${CXX} -std=c++17 ${SOURCE_DIR}/main.cc -o ${pc}/consumer ${pc_args})
run(${pc}/consumer)
message(STATUS "pkg-config: ${last_output}")
run(${CXX} -std=c++17 -shared -fPIC ${SOURCE_DIR}/plugin.cc
    -o ${pc}/libplugin.so ${pc_args})
run(${CXX} -std=c++17 ${SOURCE_DIR}/plugin-main.cc -o ${pc}/plugin-main
    -L${pc} -lplugin -Wl,-rpath,${pc})
run(${pc}/plugin-main)
message(STATUS "pkg-config: ${last_output}")

# The plain compiler command of the guide.
if(NOT SHARED)
  run(${CXX} -std=c++17 -I${prefix}/include/real ${SOURCE_DIR}/main.cc
      -o ${WORK_DIR}/consumer-plain -L${prefix}/${LIBDIR} -lreal -lbidgcc000
      -lmpfr -lgmp)
  run(${WORK_DIR}/consumer-plain)
  message(STATUS "plain command: ${last_output}")
endif()

if(EXISTS ${prefix}/bin/real)
  run(${prefix}/bin/real --version)
  check("last_output STREQUAL \"real ${VERSION}\n\""
        "real --version says '${last_output}'")
  run(${prefix}/bin/real show --format ieee_double 0.1)
endif()
