# Small helpers shared by the folders' CMakeLists.

# zl_library(NAME [DEPS lib...]): a static library of every .cpp in the
# calling folder (subfolders excluded), so adding a file needs no edit here.
function(zl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX ".*/${ex}$")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zl_test_dir(DIR DEPS lib... [HELPERS pattern...]): one GoogleTest
# executable test_DIR of every .cpp in tests/DIR, registered test by test
# with CTest. HELPERS (gtest patterns) are the halves a test runs in a
# process of its own; CTest does not list them (CMake 3.22 and later).
function(zl_test_dir dir)
  cmake_parse_arguments(ARG "" "" "DEPS;HELPERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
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
