# The practice page's module, built by emscripten in a folder of its own
# (practice/ in the build folder) from the same sources, on every build of
# the program; the inner build compiles only what changed. Debian's
# emscripten finds its node modules where Debian keeps them, which another
# node does not look in by itself.
set(PRACTICE_BUILD ${CMAKE_BINARY_DIR}/practice)
set(PRACTICE_MODULE_FILES ${PRACTICE_BUILD}/practice.js ${PRACTICE_BUILD}/practice.wasm)
find_program(SOLNIKA_EMCMAKE emcmake REQUIRED)
# The flags a package build gives the program (Debian's, in the
# environment) are for the machine's compiler, not for emscripten's.
set(practice_env ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
                 NODE_PATH=/usr/share/nodejs)
add_custom_target(practice_module
  COMMAND ${practice_env} ${SOLNIKA_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${PRACTICE_BUILD}
          -DCMAKE_BUILD_TYPE=MinSizeRel -DSOLNIKA_WERROR=${SOLNIKA_WERROR} -DBUILD_TESTING=OFF
  COMMAND ${practice_env} ${CMAKE_COMMAND} --build ${PRACTICE_BUILD} --parallel 4
  BYPRODUCTS ${PRACTICE_MODULE_FILES}
  COMMENT "Building the practice page's module (emscripten)"
  VERBATIM)
