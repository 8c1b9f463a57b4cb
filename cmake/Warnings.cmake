# Warnings on and clean; floating point kept exactly single precision where the logic says so;
# the sanitizers where they are asked for.
function(vestrano_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -ffp-contract=off
    # GCC 12 reports std::string copies inside libstdc++ as overlapping at -O3 (a false positive).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
  if(VESTRANO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  vestrano_sanitize(${target})
endfunction()
