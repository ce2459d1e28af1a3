# The arithmetic rules that let a seed remake the same picture on every
# machine, whatever flags a packager adds to CFLAGS / CXXFLAGS.
#
# Every floating-point operation of the code that computes pictures is
# rounded on its own: no fused multiply-add, no reassociation, no
# reciprocals. -ffp-contract=off and -fno-fast-math keep the compilers'
# scalar code to that, but GCC 12's basic-block (SLP) vectoriser turns the
# complex product's {a*b - c*d, a*e + f*g} into one vfmaddsub/vfmsubadd
# under -march=x86-64-v3 or native even with -ffp-contract=off (and
# -mno-fma does not stop it where AVX-512 is there): -fno-tree-slp-vectorize
# does. The options are the targets' own, so they come after the
# packager's on every command line and win.

# Flags that cannot keep the rules; a build that asks for one stops here.
set(ZL_INEXACT_FLAGS -ffast-math -Ofast -ffp-contract=fast -ffp-contract=fast-honor-pragmas
    -funsafe-math-optimizations -fassociative-math -freciprocal-math -ffp-model=fast)

# zl_refuse_inexact_flags(): fails the configuration when the compile flags
# of any language or build type hold one of ZL_INEXACT_FLAGS.
function(zl_refuse_inexact_flags)
  set(vars CMAKE_C_FLAGS CMAKE_CXX_FLAGS)
  set(types ${CMAKE_CONFIGURATION_TYPES} ${CMAKE_BUILD_TYPE} Debug Release RelWithDebInfo MinSizeRel)
  list(REMOVE_DUPLICATES types)
  foreach(type IN LISTS types)
    string(TOUPPER "${type}" type)
    list(APPEND vars CMAKE_C_FLAGS_${type} CMAKE_CXX_FLAGS_${type})
  endforeach()
  foreach(var IN LISTS vars)
    separate_arguments(words UNIX_COMMAND "${${var}}")
    foreach(word IN LISTS words)
      if(word IN_LIST ZL_INEXACT_FLAGS)
        message(FATAL_ERROR
          "${var} holds ${word}, which lets the compiler fuse or reorder floating-point "
          "operations: pictures would then depend on the machine and the build. Remove ${word}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# zl_exact_arithmetic(TARGET): the options that keep the rules, on a target
# whose code computes pictures (foundation, colour, engine).
function(zl_exact_arithmetic target)
  target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-tree-slp-vectorize)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZL_EXACT_ARITHMETIC_TARGETS ${target})
endfunction()
