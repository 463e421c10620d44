# halwick_test_subdirectories(dir...): the folders of tests and test support, added only when the
# tests are built (they need GoogleTest).
function(halwick_test_subdirectories)
  if(HALWICK_TESTS)
    foreach(dir ${ARGN})
      add_subdirectory(${dir})
    endforeach()
  endif()
endfunction()

# halwick_shared_test_sources(LIBRARY src...): test sources that many test binaries name,
# compiled once into LIBRARY. A halwick_test that names one of them among its sources links
# LIBRARY instead of compiling it again.
function(halwick_shared_test_sources library)
  foreach(src ${ARGN})
    get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL PROPERTY "HALWICK_SHARED_TEST_SOURCE:${src}" ${library})
  endforeach()
endfunction()

# halwick_test_headers(HOST [LIB...]): the headers that test binaries parse again and again,
# precompiled once in HOST for every test that reuses them: the test framework and the standard
# library, and with hwui_testing among LIBs (the tests of the dialog layer) Qt's widgets too.
# Parsing them was most of a test's compile time. The host is built with the flags of a test,
# so the compiler accepts its header (-Winvalid-pch says when it would not).
function(halwick_test_headers host)
  if(TARGET ${host})
    return()
  endif()
  add_executable(${host} ${PROJECT_SOURCE_DIR}/platform/testing/pch_host.cpp)
  target_link_libraries(${host} PRIVATE ${ARGN} halwick_testing GTest::gtest GTest::gmock
    GTest::gtest_main)
  set(headers <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <cstdint> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <sstream> <string>
    <thread> <vector>)
  if(hwui_testing IN_LIST ARGN)
    list(APPEND headers <QtWidgets>)
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
  halwick_test_compile_options(${host})
endfunction()

# The compile options of a test's own sources. In the AddressSanitizer build they leave out the
# UndefinedBehaviorSanitizer: the code under test keeps it, and its checks of the test framework's
# expanded assertions took a third of the build.
function(halwick_test_compile_options target)
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  if(HALWICK_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# halwick_test(NAME SOURCES src... LIBS lib... [NO_LEAK_CHECK] [PER_CASE]): one GoogleTest
# binary, run whole as one CTest test with its cases shuffled (the seed is in the output), since
# every fixture puts back what its case changed. PER_CASE runs each case as its own CTest test in
# a process of its own instead, for a binary whose cases cannot share a process (say why beside
# it). Devices come only from the tests themselves (sockets_only.cpp). The runner's time limits
# only end a program that hangs where no guard of its own (platform/testing/hang_guard.h) ends
# it: an hour is more than ten times the slowest program on two CPUs loaded about 18 times over
# (249 s, the ThreadSanitizer build's concurrency stress test), and a case of its own gets the
# same.
function(halwick_test name)
  if(NOT HALWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_LEAK_CHECK;PER_CASE" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  set(shared)
  foreach(src ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_property(library GLOBAL PROPERTY "HALWICK_SHARED_TEST_SOURCE:${path}")
    if(library)
      list(APPEND shared ${library})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES shared)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${shared} ${T_LIBS} halwick_sockets_only halwick_testing
    GTest::gtest GTest::gmock GTest::gtest_main)
  if(hwui_testing IN_LIST T_LIBS)
    halwick_test_headers(halwick_ui_test_headers hwui_testing)
    target_precompile_headers(${name} REUSE_FROM halwick_ui_test_headers)
  else()
    halwick_test_headers(halwick_test_headers)
    target_precompile_headers(${name} REUSE_FROM halwick_test_headers)
  endif()
  halwick_test_compile_options(${name})
  if(T_NO_LEAK_CHECK)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/no_leak_check.cpp)
  endif()
  if(T_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 TIMEOUT 3600)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                            TIMEOUT 3600)
  endif()
endfunction()

# halwick_export_list(TARGET MAP): the shared library exports exactly the names of its version
# script MAP and nothing else (no template instances of the standard library, no helpers).
function(halwick_export_list target map)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
