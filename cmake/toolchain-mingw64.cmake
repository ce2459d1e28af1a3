# Cross build for 64-bit Windows with Debian's mingw-w64 (the compiler of
# the posix thread model: the win32 model of gcc 12 has no std::thread).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DZEPHLUME_WINDOWS_LIBS=<prefix printed by scripts/cross-libs mingw64>
#
# scripts/build-windows does this. The libraries no Debian package holds for
# this target (GMP, MPFR, zlib, libpng, giflib, FreeType) come from
# ZEPHLUME_WINDOWS_LIBS and are linked statically, as are the compiler's run
# time and the thread library, so that each program is a single file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT ZEPHLUME_WINDOWS_LIBS)
  set(ZEPHLUME_WINDOWS_LIBS "$ENV{ZEPHLUME_WINDOWS_LIBS}")
endif()
set(CMAKE_FIND_ROOT_PATH ${ZEPHLUME_WINDOWS_LIBS} /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: a program is one file with nothing beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The checks' own projects read this file again without the prefix; they
# must not point pkg-config elsewhere.
if(ZEPHLUME_WINDOWS_LIBS)
  set(ENV{PKG_CONFIG_LIBDIR} "${ZEPHLUME_WINDOWS_LIBS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEPHLUME_WINDOWS_LIBS)
set(PKG_CONFIG_ARGN --static)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs (and gtest's test discovery) run under wine.
find_program(ZEPHLUME_WINE NAMES wine wine64)
if(ZEPHLUME_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEPHLUME_WINE})
endif()
