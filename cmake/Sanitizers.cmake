# AddressSanitizer and UndefinedBehaviorSanitizer, on the project's own targets only (through
# vestrano_target_options), so that nothing else a directory adds is built with them.
if(VESTRANO_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Windows")
  message(FATAL_ERROR "VESTRANO_SANITIZE needs a Linux build: mingw-w64 has no sanitizer runtime")
endif()

function(vestrano_sanitize target)
  if(VESTRANO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=all)
    # Public: whatever links a sanitized library needs the runtime too.
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# The fuzz build instruments the whole tree for libFuzzer's coverage; the targets link the fuzzer.
if(VESTRANO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer): CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
