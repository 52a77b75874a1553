# Installs the Python package as a user would (pip, offline, with Debian's
# setuptools and pybind11) into WORK_DIR/site and imports it from there.
#
#   WORK_DIR     scratch directory, emptied first
#   SOURCE_DIR   the project's sources
#   PYTHON       the interpreter; CXX and CC the compilers of the build
file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{REAL_PYTHON_BUILD_DIR} ${WORK_DIR}/build)
set(ENV{CXX} ${CXX})
set(ENV{CC} ${CC})
execute_process(
  COMMAND ${PYTHON} -m pip install --no-build-isolation --no-deps
          --no-cache-dir --disable-pip-version-check
          --target ${WORK_DIR}/site ${SOURCE_DIR}/python
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "pip install failed:\n${out}\n${err}")
endif()
set(ENV{PYTHONPATH} ${WORK_DIR}/site)
execute_process(
  COMMAND ${PYTHON} -c "import real; print(real.value(0.1, 'bfloat16'))"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out STREQUAL "0.1\n")
  message(FATAL_ERROR "the installed package does not work: ${out}\n${err}")
endif()
file(REMOVE_RECURSE ${SOURCE_DIR}/python/build)
file(GLOB egg_info ${SOURCE_DIR}/python/*.egg-info)
if(egg_info)
  file(REMOVE_RECURSE ${egg_info})
endif()
