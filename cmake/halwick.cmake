# halwick_test_subdirectories(dir...): the folders of tests and test support, added only when the
# tests are built (they need GoogleTest).
function(halwick_test_subdirectories)
  if(HALWICK_TESTS)
    foreach(dir ${ARGN})
      add_subdirectory(${dir})
    endforeach()
  endif()
endfunction()

# halwick_test(NAME SOURCES src... LIBS lib... [NO_LEAK_CHECK] [PER_CASE]): one GoogleTest
# binary, run whole as one CTest test with its cases shuffled (the seed is in the output), since
# every fixture puts back what its case changed. PER_CASE runs each case as its own CTest test in
# a process of its own instead, for a binary whose cases cannot share a process (say why beside
# it). Devices come only from the tests themselves (sockets_only.cpp).
function(halwick_test name)
  if(NOT HALWICK_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_LEAK_CHECK;PER_CASE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS}
    ${PROJECT_SOURCE_DIR}/platform/testing/sockets_only.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} halwick_testing GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_NO_LEAK_CHECK)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testing/no_leak_check.cpp)
  endif()
  if(T_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 TIMEOUT 120)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                            TIMEOUT 600)
  endif()
endfunction()

# halwick_export_list(TARGET MAP): the shared library exports exactly the names of its version
# script MAP and nothing else (no template instances of the standard library, no helpers).
function(halwick_export_list target map)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
