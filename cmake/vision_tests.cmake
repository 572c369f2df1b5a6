# Tests of the vision runtime and of the SDK's Qt-free core: plain GoogleTest programs, so that
# they also build and run for the phones' processors (scripts/test-aarch64.sh). On this machine
# each vision test program runs twice: with the fast paths and with their portable twins forced.

# Extra environment of every vision test run (the cross build shortens the mutation loops).
set(EKYC_VISION_TEST_ENV "" CACHE STRING "Environment (k=v;...) of the vision test runs")

function(ekyc_add_vision_test name)
  cmake_parse_arguments(T "" "" "DIRS;LIBS" ${ARGN})
  ekyc_glob_sources(srcs ${T_DIRS})
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE EKYC_FIXTURES_DIR="${EKYC_FIXTURES_DIR}"
                             EKYC_MODELS_DIR="${EKYC_MODELS_DIR}" EKYC_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${EKYC_VISION_TEST_ENV}")
  ekyc_add_portable_run(${name})
endfunction()

# The same test program once more, on the portable twins of every fast path.
function(ekyc_add_portable_run name)
  if(CMAKE_CROSSCOMPILING OR NOT TARGET ${name})
    return()
  endif()
  add_test(NAME ${name}.portable COMMAND ${name})
  set_tests_properties(${name}.portable PROPERTIES TIMEOUT 900
    ENVIRONMENT "EKYC_VISION_PORTABLE=1;QT_QPA_PLATFORM=offscreen;${EKYC_VISION_TEST_ENV}")
endfunction()

# The same tests (those matching `filter`) with the process held to one vector target, as
# EKYC_VISION_TARGET does for every program; only where this machine's processor can be told so.
function(ekyc_add_target_run name target filter)
  if(CMAKE_CROSSCOMPILING OR NOT TARGET ${name} OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    return()
  endif()
  add_test(NAME ${name}.${target} COMMAND ${name} --gtest_filter=${filter})
  set_tests_properties(${name}.${target} PROPERTIES TIMEOUT 900
    ENVIRONMENT "EKYC_VISION_TARGET=${target};QT_QPA_PLATFORM=offscreen;${EKYC_VISION_TEST_ENV}")
endfunction()

set(VISION_TD ${CMAKE_SOURCE_DIR}/tests)
ekyc_add_vision_test(test_vision_runtime DIRS ${VISION_TD}/vision_runtime LIBS ekyc_vision_runtime)
ekyc_add_vision_test(test_vision_core DIRS ${VISION_TD}/vision_core LIBS ekyc_vision_core)
ekyc_add_target_run(test_vision_runtime avx2 "SimdTargets.*:FaceModel.*")
ekyc_add_target_run(test_vision_core avx2 "FaceDetection.*")
