# What every cross build for a Debian CPU family shares (scripts/check-cross).
# The including file sets ZEPHLUME_CROSS_TRIPLET and CMAKE_SYSTEM_PROCESSOR;
# ZEPHLUME_CROSS_ROOT (a cache entry or the environment) names the private
# root of the target's libraries that scripts/setup-cross unpacked.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZEPHLUME_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZEPHLUME_CROSS_TRIPLET}-g++)

if(NOT ZEPHLUME_CROSS_ROOT)
  set(ZEPHLUME_CROSS_ROOT "$ENV{ZEPHLUME_CROSS_ROOT}")
endif()
if(NOT ZEPHLUME_CROSS_ROOT OR NOT EXISTS "${ZEPHLUME_CROSS_ROOT}/.complete")
  message(FATAL_ERROR "ZEPHLUME_CROSS_ROOT (${ZEPHLUME_CROSS_ROOT}) holds no ${ZEPHLUME_CROSS_TRIPLET} "
                      "libraries: run scripts/setup-cross first")
endif()
set(ZEPHLUME_CROSS_ROOT "${ZEPHLUME_CROSS_ROOT}" CACHE PATH "Private root of the target's libraries")
# The compiler checks read this file again in projects of their own.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEPHLUME_CROSS_ROOT)

# Libraries and headers from the private root only; programs from this machine.
set(CMAKE_FIND_ROOT_PATH ${ZEPHLUME_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZEPHLUME_CROSS_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZEPHLUME_CROSS_ROOT}/usr/lib/${ZEPHLUME_CROSS_TRIPLET}/pkgconfig:${ZEPHLUME_CROSS_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The libraries' own dependencies are found in the root when linking; their
# libc may be newer than the cross compiler's (the root's runs them), so
# symbols they take from it are left to the loader.
set(lib_dirs "${ZEPHLUME_CROSS_ROOT}/usr/lib/${ZEPHLUME_CROSS_TRIPLET}:${ZEPHLUME_CROSS_ROOT}/lib/${ZEPHLUME_CROSS_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${lib_dirs} -Wl,--allow-shlib-undefined")
# Headers Debian keeps per architecture (gmp.h) under the triplet's folder.
set(CMAKE_C_FLAGS_INIT "-isystem ${ZEPHLUME_CROSS_ROOT}/usr/include/${ZEPHLUME_CROSS_TRIPLET}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
