# cmake -DSOURCE=DIR -DBUILD=DIR [-DMAINTAINER="Name <address>"] -P build_package.cmake
# Builds the Debian package as Debian would, in a folder of its own: without
# the tests, with Debian's flags and the shared C++ run time, then packs it
# with CPack into BUILD/solnika_<version>_<arch>.deb. make package and the
# package tests build it so.
foreach(var SOURCE BUILD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_package.cmake needs -D${var}=...")
  endif()
endforeach()
set(args -S ${SOURCE} -B ${BUILD} -DSOLNIKA_PACKAGE=ON -DBUILD_TESTING=OFF -DSOLNIKA_WERROR=ON)
if(DEFINED MAINTAINER AND NOT MAINTAINER STREQUAL "")
  list(APPEND args "-DSOLNIKA_MAINTAINER=${MAINTAINER}")
endif()
# As many compilers as this process may use cores (nproc heeds taskset).
execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_COMMAND} ${args} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j ${jobs} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB WORKING_DIRECTORY ${BUILD} OUTPUT_QUIET
                COMMAND_ERROR_IS_FATAL ANY)
