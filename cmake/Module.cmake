# Common settings for every target of the project.
function(project_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual
    -Wimplicit-fallthrough)
endfunction()

# add_module(name SOURCES ... [DEPS ...]): one library per module; headers are
# included by their folder, as "lio/lio.h".
function(add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  project_options(${name})
endfunction()

# add_module_test(name SOURCES ... [DEPS ...]): a GoogleTest program, its
# tests registered with CTest one by one.
function(add_module_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_DEPS} testsupport GTest::gtest_main)
  project_options(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
endfunction()

# add_fuzz_target(name SOURCES ... [DEPS ...]): a libFuzzer program, built
# only in the fuzz preset (clang).
function(add_fuzz_target name)
  if(NOT ENABLE_FUZZING)
    return()
  endif()
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  project_options(${name})
  set_property(GLOBAL APPEND PROPERTY FUZZ_TARGETS ${name})
endfunction()
