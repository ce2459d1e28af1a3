cmake_minimum_required(VERSION 3.20)
# Run with cmake -D<VAR>=<flags> -P: the configure-time refusal of flags
# that break the arithmetic rules, on the variables given.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exact_arithmetic.cmake)
zl_refuse_inexact_flags()
message(STATUS "flags accepted")
