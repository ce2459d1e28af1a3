# Cross build for Debian's riscv64: scripts/check-cross, with ZEPHLUME_CROSS_ROOT
# from scripts/setup-cross.
set(ZEPHLUME_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
