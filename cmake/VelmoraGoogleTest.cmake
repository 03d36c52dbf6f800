# GoogleTest for the tests: the installed package in a native build. A cross build cannot link the
# host's libraries, so it compiles Debian's GoogleTest sources with the cross compiler.
if(CMAKE_CROSSCOMPILING)
  set(VELMORA_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Windows' own threads and locks, not the pthreads emulation.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${VELMORA_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The source tree names its targets GTest::* itself from version 1.11 on.
  foreach(_velmora_gtest_target gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${_velmora_gtest_target})
      add_library(GTest::${_velmora_gtest_target} ALIAS ${_velmora_gtest_target})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
