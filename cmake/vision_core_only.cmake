# Build of the vision runtime and the SDK's Qt-free core with their tests, without Qt or the rest
# of the module: the build for the phones' processors (scripts/test-aarch64.sh).
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)
find_package(Threads REQUIRED)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
include(${CMAKE_SOURCE_DIR}/cmake/ekyc.cmake)

# GoogleTest from the sources Debian ships with its host package, built for the target.
if(NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/src/vision_sdk ${CMAKE_BINARY_DIR}/src/vision_sdk)
enable_testing()
include(${CMAKE_SOURCE_DIR}/cmake/vision_tests.cmake)
