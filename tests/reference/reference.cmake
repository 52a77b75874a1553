# The reference kernels and reference rounding shared by the tests and the
# fuzz targets; included from both, defined once.
if(NOT TARGET real_reference)
  add_library(real_reference STATIC
    ${CMAKE_CURRENT_LIST_DIR}/reference-kernels.cc
    ${CMAKE_CURRENT_LIST_DIR}/reference-formats.cc)
  target_include_directories(real_reference PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(real_reference PUBLIC real::real)
  target_link_libraries(real_reference PRIVATE $<BUILD_INTERFACE:real_warnings>)
endif()
