# Source lists are explicit; this catches a file that was added to a folder but not to its list,
# which would otherwise silently never be built (a test that never runs, a function that is missing).
function(vestrano_check_listed target)
  get_target_property(_listed ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_pattern IN LISTS ARGN)
    file(GLOB _files RELATIVE ${_dir} ${_dir}/${_pattern})
    foreach(_file IN LISTS _files)
      if(NOT _file IN_LIST _listed)
        message(FATAL_ERROR "${_file} is not in the source list of ${target}")
      endif()
    endforeach()
  endforeach()
endfunction()
