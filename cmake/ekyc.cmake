# Shared build helpers.

# Most translation units spend the larger part of their time parsing the same Qt and standard
# headers; each target precompiles them once.
option(EKYC_PRECOMPILED_HEADERS "Precompile the headers most sources include" ON)
set(EKYC_PCH_CORE <QString> <QStringList> <QList> <QObject> <QPointer> <QJsonObject> <QJsonDocument>
    <functional> <memory> <optional> <vector> <string> <algorithm>)
set(EKYC_PCH_UI ${EKYC_PCH_CORE} <QWidget> <QLabel> <QPainter> <QVBoxLayout> <QHBoxLayout> <QTimer>
    <QImage> <QPixmap> <QApplication> <QAbstractButton> <QLineEdit>)
# ekyc_precompile(<target> CORE|UI|TEST)
function(ekyc_precompile target kind)
  if(NOT EKYC_PRECOMPILED_HEADERS)
    return()
  endif()
  if(kind STREQUAL "CORE")
    target_precompile_headers(${target} PRIVATE ${EKYC_PCH_CORE})
  elseif(kind STREQUAL "UI")
    target_precompile_headers(${target} PRIVATE ${EKYC_PCH_UI})
  else()
    target_precompile_headers(${target} PRIVATE ${EKYC_PCH_UI} <QTest> <gtest/gtest.h>)
  endif()
endfunction()

# ekyc_glob_sources(<out-var> <dir>...): every .cpp/.h below the given directories.
function(ekyc_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# ekyc_add_test(<name> DIRS <dir>... LIBS <lib>... [ENV <k=v>...] [TIMEOUT s] [SPLIT <suffix>=<filter>...])
# One GoogleTest executable per test folder; every test runs offscreen. Each SPLIT entry is a
# ctest entry of its own, <name>.<suffix>, running the tests that match the GoogleTest filter,
# so that long ones run beside the others; <name> runs the rest. `ctest -R <name>` runs every
# entry of the program, `-R '^<name>$'` only the rest; no program's name begins another's.
function(ekyc_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "DIRS;LIBS;ENV;SPLIT" ${ARGN})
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
  ekyc_precompile(${name} TEST)
  target_compile_definitions(${name} PRIVATE
    EKYC_FIXTURES_DIR="${EKYC_FIXTURES_DIR}"
    EKYC_MODELS_DIR="${EKYC_MODELS_DIR}"
    EKYC_BINARY_DIR="${CMAKE_BINARY_DIR}"
    EKYC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QT_LOGGING_RULES=qt.multimedia*=false;${T_ENV}")
  set(elsewhere)
  foreach(split IN LISTS T_SPLIT)
    string(REPLACE "=" ";" parts "${split}")
    list(GET parts 0 suffix)
    list(GET parts 1 filter)
    add_test(NAME ${name}.${suffix} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}.${suffix} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
    list(APPEND elsewhere ${filter})
  endforeach()
  if(elsewhere)
    list(JOIN elsewhere ":" excluded)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${excluded})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${environment}")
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
