# Builds the library alone with the host stand-ins, the MPFR glue and the
# decimal module switched off and checks that libreal then defines the
# module and none of the pieces' symbols, which the embedder brings.
#   REAL_DIR, WORK_DIR, CXX
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} -S ${REAL_DIR} -B ${WORK_DIR} -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX} -DREAL_HOST=OFF -DREAL_MPFR_GLUE=OFF
    -DREAL_DECIMAL=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR} --parallel 4 --target real)
run(nm --defined-only --extern-only -C ${WORK_DIR}/libreal.a)
set(defined "${last_output}")
foreach(symbol "real_arithmetic(" "ieee_double_format" "get_zero(")
  string(FIND "${defined}" " ${symbol}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "libreal does not define ${symbol}")
  endif()
endforeach()
foreach(symbol "fancy_abort(" "global_options" "mode_class" "dconst1"
        "wi::shwi(" "real_from_mpfr(" "decimal_real_arithmetic("
        "encode_decimal64(")
  string(FIND "${defined}" " ${symbol}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "libreal defines ${symbol}, which a piece owns")
  endif()
endforeach()
