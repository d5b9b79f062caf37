# Helpers shared by every CMakeLists of the tree.
#
# tessera_library(<target> [DEPS <targets>...])
#   A static library of every .cpp directly in the calling directory (tests/ are
#   not included). Sources are globbed so that adding a topic file needs no edit here.
#
# tessera_tests(<target> [DIR <folder>] [TIMEOUT <s>] [DEPS <targets>...])
#   One GoogleTest program of every .cpp in the calling directory's tests/ folder (or in
#   DIR, relative to the calling directory), registered with ctest under its own name and a
#   timeout.
#
# tessera_topic_tests(<prefix> [DEPS <targets>...])
#   One program per subfolder of tests/ (named <prefix>_<subfolder>_tests), so that a large
#   package's topics build and fail apart.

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
  cmake_parse_arguments(ARG "" "TIMEOUT;DIR" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR tests)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  # Every test program runs in UTC, so that local dates and times are the same everywhere.
  set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT TZ=UTC)
endfunction()

function(tessera_topic_tests prefix)
  if(NOT TESSERA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(_dir ${_dirs})
    if(IS_DIRECTORY ${_dir})
      get_filename_component(_topic ${_dir} NAME)
      tessera_tests(${prefix}_${_topic}_tests DIR tests/${_topic} DEPS ${ARG_DEPS})
    endif()
  endforeach()
endfunction()
