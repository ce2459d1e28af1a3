# Cross build for Debian's ppc64el: scripts/check-cross, with ZEPHLUME_CROSS_ROOT
# from scripts/setup-cross.
set(ZEPHLUME_CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
