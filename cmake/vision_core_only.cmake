# Build of the vision runtime and the SDK's Qt-free core with their tests, without Qt or the rest
# of the module: the build for the phones' processors (scripts/test-aarch64.sh).
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)
find_package(Threads REQUIRED)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
include(${CMAKE_SOURCE_DIR}/cmake/ekyc.cmake)

# GoogleTest built for the target.
if(NOT TARGET GTest::gtest)
  set(EKYC_GTEST_WITH_GMOCK OFF)
  include(${CMAKE_SOURCE_DIR}/cmake/googletest_from_source.cmake)
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/src/vision_sdk ${CMAKE_BINARY_DIR}/src/vision_sdk)
enable_testing()
include(${CMAKE_SOURCE_DIR}/cmake/vision_tests.cmake)
