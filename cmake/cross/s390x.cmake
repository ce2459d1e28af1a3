# Cross build for Debian's s390x: scripts/check-cross, with ZEPHLUME_CROSS_ROOT
# from scripts/setup-cross.
set(ZEPHLUME_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
