# quillet_test_suites(<target> LABELS <labels>...)
#
# Registers one CTest test per GoogleTest suite of the test program <target>:
# the program run with --gtest_filter=<Suite>.*, named after the suite and
# labelled <labels>. The suites are read from the program's --gtest_list_tests
# when CTest starts (and again whenever the program is rebuilt), as
# gtest_discover_tests does in its PRE_TEST mode.
#
# Why suites and not single cases: under the sanitizers a test process costs
# about a second of CPU before its first case runs (mapping and registering a
# program of a hundred megabytes, and the leak check at its end), which at one
# process a case was more than all the cases' own work. The cases of a suite
# run in one process, one after another, as in a plain run of the program;
# every suite still runs beside the others. A single case still runs alone
# from the program itself: <program> --gtest_filter=<Suite>.<Case>.
set(quillet_test_suites_script ${CMAKE_CURRENT_LIST_DIR}/QuilletTestSuitesAdd.cmake)

function(quillet_test_suites target)
  cmake_parse_arguments(S "" "" "LABELS" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QUILLET_SUITES_CMAKE [==[${CMAKE_COMMAND}]==])
set(QUILLET_SUITES_TARGET [==[${target}]==])
set(QUILLET_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(QUILLET_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QUILLET_SUITES_LIST [==[${list_file}]==])
set(QUILLET_SUITES_LABELS [==[${S_LABELS}]==])
include([==[${quillet_test_suites_script}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
