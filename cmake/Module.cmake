# Common settings for every target of the project.
function(project_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual
    -Wimplicit-fallthrough)
endfunction()

# install_manual(SOURCE PAGE): the manual page PAGE (as "tarnel.1") made from
# SOURCE with the project's version put in for @PROJECT_VERSION@, compressed
# (gzip -9n, as Debian wants it) and installed into man1.
function(install_manual source page)
  set(made ${CMAKE_CURRENT_BINARY_DIR}/${page})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${source} ${made} @ONLY)
  add_custom_command(OUTPUT ${made}.gz
    COMMAND gzip -9n -c ${made} > ${made}.gz
    DEPENDS ${made}
    COMMENT "Compressing the manual page ${page}")
  add_custom_target(manual_${page} ALL DEPENDS ${made}.gz)
  install(FILES ${made}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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
