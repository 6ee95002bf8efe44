# cmake -DSOURCE=DIR -DBUILD=DIR -P build_package.cmake
# Builds the Debian package as a Debian builder would: dpkg-buildpackage on
# a clean copy of the source tree in BUILD/source (what the tree's own
# build folders and its git history hold stays out), the package and its
# .changes and .buildinfo in BUILD. make package and the package tests
# build it so; the log of the build is BUILD/build.log.
foreach(var SOURCE BUILD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_package.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(SOURCE ${SOURCE} ABSOLUTE)
get_filename_component(BUILD ${BUILD} ABSOLUTE)
set(tree ${BUILD}/source)
file(REMOVE_RECURSE ${tree})
file(GLOB old ${BUILD}/solnika_*)
if(old)
  file(REMOVE ${old})
endif()
file(MAKE_DIRECTORY ${tree})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/* ${SOURCE}/.[a-z]*)
foreach(entry ${entries})
  set(path ${SOURCE}/${entry})
  # Not the history, not a build folder (one CMake configured, or what an
  # earlier dpkg-buildpackage in the tree left), not where this build goes.
  if(entry STREQUAL ".git" OR EXISTS ${path}/CMakeCache.txt OR entry MATCHES "^obj-")
    continue()
  endif()
  string(FIND "${BUILD}/" "${path}/" inside)
  if(inside EQUAL 0)
    continue()
  endif()
  file(COPY ${path} DESTINATION ${tree} PATTERN "debian/solnika" EXCLUDE PATTERN "debian/.debhelper" EXCLUDE)
endforeach()
# As many compilers as this process may use cores (nproc heeds taskset).
execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_OPTIONS=parallel=${jobs}" dpkg-buildpackage -us -uc -b
  WORKING_DIRECTORY ${tree}
  OUTPUT_FILE ${BUILD}/build.log ERROR_FILE ${BUILD}/build.log RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${BUILD}/build.log log)
  string(LENGTH "${log}" length)
  if(length GREATER 6000)
    math(EXPR from "${length} - 6000")
    string(SUBSTRING "${log}" ${from} -1 log)
  endif()
  message(FATAL_ERROR "dpkg-buildpackage failed (the whole log is ${BUILD}/build.log):\n${log}")
endif()
