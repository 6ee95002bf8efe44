# The flags Debian builds its packages with, from dpkg-buildflags, with
# every hardening feature: PIE, the stack protector, fortified functions,
# read-only relocations bound at start (relro, bind-now), and what
# debian/rules adds to them (DEB_CXXFLAGS_MAINT_APPEND). The file paths in
# the binary are made relative to the source folder, so that where it was
# built leaves no trace.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(DEBIAN_${kind} ${flags})
endforeach()
# The build folder's own map comes last, so that it wins over the source
# folder's where it lies inside it: any build folder gives the same binary.
add_compile_options(${DEBIAN_CPPFLAGS} ${DEBIAN_CXXFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=/build)
add_link_options(${DEBIAN_LDFLAGS})
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
