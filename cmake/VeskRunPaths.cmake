# Run paths of what gets installed, all set here.
#
# They are relative to the installed file ($ORIGIN), so an installed tree works
# under any prefix, staged with DESTDIR, or moved as a whole. A package that
# puts the framework library where the dynamic loader looks anyway (such as
# /usr/lib/<multiarch>) can go without them: -DVESK_INSTALL_RPATH=OFF.
# The build tree keeps CMake's absolute build run paths either way.
option(VESK_INSTALL_RPATH "Give installed programs and modules a run path (relative to themselves) to the framework library" ON)

# vesk_install_run_path(<target> <install dir>): <target>, installed into
# <install dir> (relative to the prefix, or absolute), finds the framework
# library in CMAKE_INSTALL_LIBDIR.
function(vesk_install_run_path target install_dir)
  if(NOT VESK_INSTALL_RPATH)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH install_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE OUTPUT_VARIABLE from)
  file(RELATIVE_PATH to_library "${from}" "${CMAKE_INSTALL_FULL_LIBDIR}")
  string(REGEX REPLACE "/$" "" to_library "${to_library}")  # "../../../" for a folder three up
  if(to_library STREQUAL "")
    set(run_path "$ORIGIN")
  else()
    set(run_path "$ORIGIN/${to_library}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${run_path}")
endfunction()
