# Shared by the mingw-w64 toolchain files; VESTRANO_MINGW_TRIPLE names the target.
set(CMAKE_SYSTEM_NAME Windows)
# VESTRANO_MINGW_THREADS=posix takes the compilers of the posix thread model, whose standard
# library has std::mutex (GoogleTest needs it); the default is the toolchain's own.
if(VESTRANO_MINGW_THREADS STREQUAL "posix")
  set(vestrano_mingw_suffix -posix)
else()
  set(vestrano_mingw_suffix "")
endif()
set(CMAKE_C_COMPILER ${VESTRANO_MINGW_TRIPLE}-gcc${vestrano_mingw_suffix})
set(CMAKE_CXX_COMPILER ${VESTRANO_MINGW_TRIPLE}-g++${vestrano_mingw_suffix})
set(CMAKE_RC_COMPILER ${VESTRANO_MINGW_TRIPLE}-windres)
find_program(CMAKE_WIDL NAMES ${VESTRANO_MINGW_TRIPLE}-widl widl)

set(CMAKE_FIND_ROOT_PATH /usr/${VESTRANO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs to ship next to the library: libgcc, libstdc++ and winpthread linked in.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
endforeach()

# Programs built here run under Wine, headless, in the project's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
