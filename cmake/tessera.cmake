# Helpers shared by every CMakeLists of the tree.
#
# tessera_library(<target> [DEPS <targets>...])
#   A static library of every .cpp directly in the calling directory (tests/ are
#   not included). Sources are globbed so that adding a topic file needs no edit here.
#
# tessera_tests(<target> [DEPS <targets>...])
#   One GoogleTest program of every .cpp in the calling directory's tests/ folder,
#   registered with ctest under its own name and a timeout.

set(TESSERA_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(tessera_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${TESSERA_ROOT})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

function(tessera_tests target)
  if(NOT TESSERA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
