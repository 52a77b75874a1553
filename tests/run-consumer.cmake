# Configures, builds and runs a project that pulls the library in with
# add_subdirectory: SOURCE_DIR into BINARY_DIR, then each of PROGRAMS
# (|-separated; default: the consumer example's two programs).
if(NOT PROGRAMS)
  set(PROGRAMS "consumer|consumer_via_plugin")
endif()
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
# A fresh tree each time: options cached by an earlier run must not count.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G Ninja
          -DCMAKE_CXX_COMPILER=${CXX} -DREAL_DIR=${REAL_DIR}
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 4
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer failed")
endif()
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${BINARY_DIR}/${program} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${program} failed: ${out}")
  endif()
  message(STATUS "${out}")
endforeach()
