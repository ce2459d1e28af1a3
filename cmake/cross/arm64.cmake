# Cross build for Debian's arm64: scripts/check-cross, with ZEPHLUME_CROSS_ROOT
# from scripts/setup-cross.
set(ZEPHLUME_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
