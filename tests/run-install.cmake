# Installs the built project into a temporary prefix, then builds the consumer
# example against it twice (find_package, and pkg-config) and runs both.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/find-package -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/find-package)
run(${WORK_DIR}/find-package/consumer)
message(STATUS "find_package: ${last_output}")

run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
    sh -c "${CXX} -std=c++17 ${SOURCE_DIR}/main.cc -o ${WORK_DIR}/consumer-pc $(pkg-config --cflags --libs real)")
run(${WORK_DIR}/consumer-pc)
message(STATUS "pkg-config: ${last_output}")

run(${prefix}/bin/real show --format ieee_double 0.1)
