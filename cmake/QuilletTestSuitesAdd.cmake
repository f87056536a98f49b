# Run by CTest when it reads the tests (see QuilletTestSuites.cmake): adds one
# test per GoogleTest suite of QUILLET_SUITES_PROGRAM. The list of suites is
# kept in QUILLET_SUITES_LIST and made again when the program is newer.
if(NOT EXISTS "${QUILLET_SUITES_PROGRAM}")
  # Not built: one test that says so, as gtest_discover_tests does.
  add_test("${QUILLET_SUITES_TARGET}_NOT_BUILT" "${QUILLET_SUITES_TARGET}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QUILLET_SUITES_LIST}" OR
   "${QUILLET_SUITES_PROGRAM}" IS_NEWER_THAN "${QUILLET_SUITES_LIST}")
  # Listing needs no leak check (the program only prints its cases); CTest's
  # own environment, which every test inherits, stays as it is.
  execute_process(
    COMMAND "${QUILLET_SUITES_CMAKE}" -E env ASAN_OPTIONS=detect_leaks=0
            "${QUILLET_SUITES_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QUILLET_SUITES_DIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${QUILLET_SUITES_PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
  endif()
  # Suite lines start in the first column and end with a dot (a typed or
  # parameterised suite adds a comment after it); case lines are indented.
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${QUILLET_SUITES_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${QUILLET_SUITES_DIR}]==]"
        " LABELS [==[${QUILLET_SUITES_LABELS}]==])\n")
    endif()
  endforeach()
  file(WRITE "${QUILLET_SUITES_LIST}" "${script}")
endif()
include("${QUILLET_SUITES_LIST}")
