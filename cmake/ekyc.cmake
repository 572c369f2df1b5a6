# Shared build helpers.

# ekyc_glob_sources(<out-var> <dir>...): every .cpp/.h below the given directories.
function(ekyc_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# ekyc_add_test(<name> DIRS <dir>... LIBS <lib>... [ENV <k=v>...] [TIMEOUT s])
# One GoogleTest executable per test folder; every test runs offscreen.
function(ekyc_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "DIRS;LIBS;ENV" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS T_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ekyc_test_support ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    EKYC_FIXTURES_DIR="${EKYC_FIXTURES_DIR}"
    EKYC_MODELS_DIR="${EKYC_MODELS_DIR}"
    EKYC_BINARY_DIR="${CMAKE_BINARY_DIR}"
    EKYC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QT_LOGGING_RULES=qt.multimedia*=false;${T_ENV}")
endfunction()

# ekyc_add_library(<name> <sources>...): a static library; an area that has no sources yet
# still builds (an empty translation unit stands in).
function(ekyc_add_library name)
  set(srcs ${ARGN})
  if(NOT srcs)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// no sources yet\n")
    endif()
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
endfunction()
