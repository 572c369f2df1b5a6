# GoogleTest from the sources Debian ships with its host package, built with this build's own
# compiler and flags: for another processor, or with the sanitizers, whose checks of a vector's
# bounds hold only where every piece that handles the vector was built with them.
# EKYC_GTEST_WITH_GMOCK: GoogleMock too.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ${EKYC_GTEST_WITH_GMOCK} CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  if(TARGET ${lib} AND NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
