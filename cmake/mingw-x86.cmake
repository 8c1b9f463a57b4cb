# Cross build for 32-bit Windows with mingw-w64: cmake --preset windows-x86
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VESTRANO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The i686 compiler computes in x87 80-bit registers by default, which rounds differently from the
# other builds; single and double arithmetic in SSE2 registers gives the same results as x64.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
