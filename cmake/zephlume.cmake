# Small helpers shared by the folders' CMakeLists.

# zl_host_sources(VAR): drops from the list VAR the files of the other hosts.
# A service that differs between hosts has its form for any POSIX system in
# NAME_posix.cpp, or in NAME_linux.cpp where it needs Linux's own calls, and
# its Windows twin in NAME_win32.cpp beside it (a later host on another
# POSIX system supplies what the _linux files do). Where NAME_linux.cpp and
# NAME_posix.cpp both stand, Linux builds the first. The web (Emscripten,
# whose C library is Linux's) builds the POSIX and Linux forms except where
# NAME_web.cpp stands beside NAME.cpp, NAME_posix.cpp or NAME_linux.cpp,
# which it builds instead. The target decides.
macro(zl_host_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX ".*_(posix|linux|web)\\.cpp$")
  else()
    if(EMSCRIPTEN)
      list(FILTER ${var} EXCLUDE REGEX ".*_win32\\.cpp$")
      set(zl_twins ${${var}})
      list(FILTER zl_twins INCLUDE REGEX ".*_web\\.cpp$")
      foreach(twin IN LISTS zl_twins)
        string(REGEX REPLACE "_web\\.cpp$" "" stem "${twin}")
        list(REMOVE_ITEM ${var} "${stem}.cpp" "${stem}_posix.cpp" "${stem}_linux.cpp")
      endforeach()
    else()
      list(FILTER ${var} EXCLUDE REGEX ".*_(win32|web)\\.cpp$")
    endif()
    set(zl_twins ${${var}})
    list(FILTER zl_twins INCLUDE REGEX ".*_linux\\.cpp$")
    foreach(twin IN LISTS zl_twins)
      string(REGEX REPLACE "_linux\\.cpp$" "" stem "${twin}")
      list(REMOVE_ITEM ${var} "${stem}_posix.cpp")
    endforeach()
  endif()
endmacro()

# zl_library(NAME [DEPS lib...] [EXCLUDE file...]): a static library of
# every .cpp in the calling folder (subfolders excluded), so adding a file
# needs no edit here. Files of the other hosts are left out (see
# zl_host_sources).
function(zl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX ".*/${ex}$")
  endforeach()
  zl_host_sources(sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zl_windows_manifest(TARGET): embeds platform/win32/zephlume.manifest in a
# Windows program as its application manifest (resource 1 of type 24).
function(zl_windows_manifest target)
  set(rc ${CMAKE_BINARY_DIR}/zephlume-manifest.rc)
  if(NOT EXISTS ${rc})
    file(WRITE ${rc} "1 24 \"${PROJECT_SOURCE_DIR}/platform/win32/zephlume.manifest\"\n")
  endif()
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/platform/win32/zephlume.manifest)
endfunction()

# zl_test_dir(DIR DEPS lib... [HELPERS pattern...] [WINDOWS file...]): one
# GoogleTest executable test_DIR of every .cpp in tests/DIR, registered test
# by test with CTest. HELPERS (gtest patterns) are the halves a test runs in
# a process of its own; CTest does not list them (CMake 3.22 and later). A
# Windows build takes only the files named in WINDOWS (the suites of the
# services that have a Windows twin) and none without them.
function(zl_test_dir dir)
  cmake_parse_arguments(ARG "" "" "DEPS;HELPERS;WINDOWS" ${ARGN})
  if(WIN32)
    set(sources)
    foreach(f IN LISTS ARG_WINDOWS)
      list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${f})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endif()
  zl_host_sources(sources)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${dir} ${sources})
  target_link_libraries(test_${dir} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(filter)
  if(ARG_HELPERS AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.22)
    list(JOIN ARG_HELPERS ":" helpers)
    set(filter TEST_FILTER "-${helpers}")
  endif()
  gtest_discover_tests(test_${dir} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES ${filter}
                       PROPERTIES ENVIRONMENT "ZEPHLUME_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# zl_host(NAME ORDER LIBRARY...): the calling folder's host entry (entry.cpp,
# which defines NAME_host, see shell/hosts.h) joins the program's table of
# hosts, with the libraries it needs. The table lists the entries by ORDER
# (a number; lower first): main starts the first that takes the start.
# The folder's own library leaves entry.cpp out (zl_library's EXCLUDE): an
# entry sits above the shell, beside main.
function(zl_host name order)
  set_property(GLOBAL APPEND PROPERTY zl_hosts "${order}|${name}|${CMAKE_CURRENT_SOURCE_DIR}/entry.cpp|${ARGN}")
endfunction()
