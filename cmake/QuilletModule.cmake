# quillet_module(<name> DEPS <public deps...> PRIVATE_DEPS <...> TEST_DEPS <...>)
#
# A module is a static library quillet_<name> (alias quillet::<name>) built from
# every file under src/, with its public headers under include/quillet/<name>/.
# Every tests/*.cpp goes into one GoogleTest program, quillet_<name>_tests, whose
# suites CTest runs one by one (QuilletTestSuites.cmake) with the label <name>.
# A module may add further tests (scripts, extra programs) in
# tests/CMakeLists.txt.
function(quillet_module name)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(srcs)
    add_library(quillet_${name} STATIC ${srcs})
    target_include_directories(quillet_${name}
      PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(quillet_${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    if(QUILLET_UNITY)
      quillet_unity(quillet_${name})
    endif()
  else()
    add_library(quillet_${name} INTERFACE)
    target_include_directories(quillet_${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(quillet_${name} INTERFACE ${M_DEPS})
  endif()
  add_library(quillet::${name} ALIAS quillet_${name})

  if(QUILLET_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
      add_executable(quillet_${name}_tests ${tests})
      target_include_directories(quillet_${name}_tests PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      target_link_libraries(quillet_${name}_tests PRIVATE
        quillet_${name} ${M_PRIVATE_DEPS} ${M_TEST_DEPS} quillet_test_support
        GTest::gtest GTest::gmock)
      target_compile_options(quillet_${name}_tests PRIVATE ${QUILLET_TEST_PROGRAM_OPTIONS})
      target_compile_definitions(quillet_${name}_tests PRIVATE
        QUILLET_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QUILLET_BINARY_DIR="${PROJECT_BINARY_DIR}")
      # GoogleTest's headers dominate the compile time of small test files: the
      # test programs share one precompiled header (testing/CMakeLists.txt).
      target_precompile_headers(quillet_${name}_tests REUSE_FROM quillet_test_support)
      if(QUILLET_UNITY)
        quillet_unity(quillet_${name}_tests)
      endif()
      quillet_test_suites(quillet_${name}_tests LABELS ${name})
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
      add_subdirectory(tests)
    endif()
  endif()
endfunction()
