# The tests, in four binaries so that CTest can tell them apart by label:
#   unit    the forms, the run time and the drills, headless (ctest -L unit: seconds)
#   e2e     the real binary and the real terminal backend in pseudo-terminals, SDL's
#           disk driver, installing, packaging, the pictures
#   stress  seeded random events over every form
#   web     --serve: the protocol, the web session, the server over loopback and
#           its faults, the page in headless Chromium, processes behind nginx
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
find_package(GTest REQUIRED)
include(GoogleTest)
enable_testing()

# The pseudo-terminal harness and the helpers the tests share.
add_library(solnika_test_support STATIC
  tests/support/commands.cpp tests/support/drill_keys.cpp tests/support/drill_screen_reader.cpp
  tests/support/drill_steps.cpp tests/support/exit_checks.cpp tests/support/golden_screen.cpp
  tests/support/proc_stats.cpp tests/support/pty_terminal.cpp tests/support/sound_file.cpp
  tests/support/named_words.cpp tests/support/tmux_pane.cpp)
target_link_libraries(solnika_test_support PUBLIC solnika_scenes PkgConfig::VTERM GTest::gtest util)
target_compile_definitions(
  solnika_test_support PUBLIC SOLNIKA_BINARY="$<TARGET_FILE:solnika>" SOLNIKA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                              SOLNIKA_BUILD_DIR="${CMAKE_BINARY_DIR}" SOLNIKA_VERSION="${PROJECT_VERSION}"
                              SOLNIKA_APP_ID="${SOLNIKA_APP_ID}" SOLNIKA_PICTURES="$<TARGET_FILE:solnika_pictures>"
                              CMAKE_COMMAND="${CMAKE_COMMAND}" SOLNIKA_FIXED_CLOCK="$<TARGET_FILE:solnika_fixed_clock>")

# The program with its clock stopped, for tests that drive it from outside
# their own process (tmux).
add_executable(solnika_fixed_clock tests/support/fixed_clock_main.cpp)
target_link_libraries(solnika_fixed_clock PRIVATE solnika_forms solnika_terminal solnika_headless)

add_executable(solnika_unit_tests
  runtime/input_decoder_test.cpp runtime/music_test.cpp runtime/plain_math_test.cpp runtime/runtime_test.cpp
  runtime/screen_diff_test.cpp runtime/text_test.cpp
  drill/check_row_test.cpp drill/drill_template_test.cpp drill/number_text_test.cpp drill/reading_rules_test.cpp
  menu/kaisi_test.cpp
  case1/check_test.cpp case1/generation_test.cpp case1/levels_test.cpp
  case2/check_test.cpp case2/generation_test.cpp case2/levels_test.cpp
  case3/check_test.cpp case3/generation_test.cpp case3/levels_test.cpp
  nii/check_test.cpp nii/generation_test.cpp nii/levels_test.cpp
  app/options_test.cpp
  tests/catalogue_test.cpp tests/console_texts_test.cpp tests/drill_screen_reader_test.cpp tests/fuzz_corpus_test.cpp
  tests/hints_test.cpp tests/layering_test.cpp tests/misconceptions_test.cpp tests/golden_screens_test.cpp tests/two_pupils_test.cpp
  fuzz/targets.cpp)
target_link_libraries(solnika_unit_tests PRIVATE solnika_test_support solnika_options solnika_session GTest::gtest_main)

add_executable(solnika_e2e_tests
  backends/terminal_test.cpp backends/terminal_codes_test.cpp backends/screen_writer_test.cpp
  backends/sdl_audio_test.cpp
  tests/any_terminal_e2e_test.cpp tests/boxes_e2e_test.cpp tests/case1_e2e_test.cpp tests/case2_e2e_test.cpp
  tests/case3_e2e_test.cpp tests/mute_e2e_test.cpp tests/nii_e2e_test.cpp tests/outside_faults_e2e_test.cpp
  tests/signals_e2e_test.cpp tests/sound_e2e_test.cpp tests/terminal_e2e_test.cpp tests/ways_out_e2e_test.cpp
  tests/command_line_test.cpp tests/install_test.cpp tests/pictures_test.cpp
  tests/written_bytes_e2e_test.cpp tests/idle_after_sound_e2e_test.cpp tests/terminal_marks_e2e_test.cpp
  tests/tmux_e2e_test.cpp tests/messages_e2e_test.cpp)
target_link_libraries(solnika_e2e_tests PRIVATE solnika_test_support solnika_terminal solnika_sdl_sound
                                                solnika_pictures_core GTest::gtest_main)
target_include_directories(solnika_e2e_tests SYSTEM PRIVATE ${SDL2_INCLUDE_DIRS})
add_dependencies(solnika_e2e_tests solnika solnika_fixed_clock solnika_pictures man_pages)

# A drill that only the tests have, added as a drill of the program is: its
# folder (tests/one_level_drill/, whose catalogue.cpp is the catalogue with
# its line) and this line. A binary that links it has the drill in its menu.
add_library(solnika_one_level_drill OBJECT tests/one_level_drill/single.cpp tests/one_level_drill/catalogue.cpp)
target_link_libraries(solnika_one_level_drill PUBLIC solnika_forms)

# The stress run plays every drill of the menu, the test drill's too.
add_executable(solnika_stress_tests tests/stress_test.cpp)
target_link_libraries(solnika_stress_tests PRIVATE solnika_one_level_drill solnika_test_support GTest::gtest_main)

# The browser tests drive Chromium through the DevTools protocol, whose JSON
# nlohmann-json reads; nginx is started by its test.
add_executable(solnika_web_tests
  session/drill_snapshot_test.cpp session/plain_text_test.cpp session/protocol_test.cpp session/web_session_test.cpp
  record/class_list_record_test.cpp record/record_history_test.cpp record/record_store_test.cpp record/postgres_record_test.cpp
  teacher/class_list_test.cpp teacher/history_download_test.cpp teacher/teacher_key_test.cpp teacher/class_map_test.cpp teacher/help_rule_test.cpp
  server/allowed_hosts_test.cpp server/class_address_test.cpp server/origin_test.cpp server/qr_text_test.cpp server/refusal_log_test.cpp
  tests/page_tables_test.cpp tests/serve_test.cpp tests/serve_faults_test.cpp tests/serve_writes_test.cpp
  tests/serve_binary_e2e_test.cpp tests/browser_e2e_test.cpp tests/teacher_browser_e2e_test.cpp tests/class_map_browser_e2e_test.cpp
  tests/teacher_test.cpp
  tests/history_browser_e2e_test.cpp tests/class_list_browser_e2e_test.cpp tests/class_list_test.cpp
  tests/proxy_e2e_test.cpp tests/records_e2e_test.cpp tests/postgres_e2e_test.cpp tests/restart_e2e_test.cpp tests/refusal_log_e2e_test.cpp tests/practice_module_test.cpp
  tests/practice_browser_e2e_test.cpp tests/practice_page_test.cpp tests/practice_upload_test.cpp tests/records_download_test.cpp
  tests/support/ws_client.cpp tests/support/test_server.cpp tests/support/raw_http.cpp tests/support/chromium.cpp
  tests/support/cut_proxy.cpp tests/support/page_play.cpp tests/support/teacher_client.cpp tests/support/pupil_page.cpp tests/support/page_keys.cpp
  tests/support/drill_answers.cpp tests/support/sqlite_rows.cpp tests/support/gated_executor.cpp
  tests/support/tcp_segments.cpp tests/support/nginx_server.cpp
  tests/support/small_file_system.cpp tests/support/term_record.cpp tests/support/postgres_server.cpp)
# The tests read and write the record's files with SQLite itself, and its
# PostgreSQL databases with libpq.
target_link_libraries(solnika_web_tests PRIVATE solnika_test_support solnika_server nlohmann_json::nlohmann_json
                                                PkgConfig::SQLITE3 PkgConfig::LIBPQ GTest::gtest_main)
add_dependencies(solnika_web_tests solnika)

# The test drill where a user meets it: the menu, the tests every drill
# gets, the record's CSV and --report, and the teacher's page, whose tables
# and embedded files are made again from the catalogue with its line (the
# page built into this binary takes the place of the program's).
add_executable(solnika_page_tables_one_level_drill tools/page_tables/main.cpp)
target_link_libraries(solnika_page_tables_one_level_drill PRIVATE solnika_one_level_drill)
set(one_level_page_dir ${CMAKE_BINARY_DIR}/web-one-level-drill)
list(TRANSFORM PAGE_NAMES PREPEND ${one_level_page_dir}/ OUTPUT_VARIABLE one_level_page_files)
add_custom_command(
  OUTPUT ${one_level_page_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${one_level_page_dir}
  COMMAND solnika_page_tables_one_level_drill ${one_level_page_dir} ${PAGE_SOURCES}
  DEPENDS solnika_page_tables_one_level_drill ${PAGE_SOURCES} ${CMAKE_SOURCE_DIR}/texts/texts.h
          ${CMAKE_SOURCE_DIR}/runtime/palette.h
  VERBATIM)
# The pupils' and the teacher's pages; the practice page's files stay out, as
# its module is not built for this binary.
list(TRANSFORM practice_own REPLACE "^${PAGE_DIR}" "${one_level_page_dir}" OUTPUT_VARIABLE one_level_practice)
set(one_level_served ${one_level_page_files})
list(REMOVE_ITEM one_level_served ${one_level_practice})
string(JOIN "|" one_level_assets ${one_level_served} ${CMAKE_SOURCE_DIR}/data/solnika.svg)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/web_assets_one_level_drill.cpp
  COMMAND ${CMAKE_COMMAND} "-DINPUTS=${one_level_assets}" -DOUTPUT=${CMAKE_BINARY_DIR}/web_assets_one_level_drill.cpp
          -P ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  DEPENDS ${one_level_page_files} ${CMAKE_SOURCE_DIR}/data/solnika.svg ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cmake
  VERBATIM)
add_executable(solnika_one_level_drill_tests
  tests/one_level_drill/single_test.cpp tests/catalogue_test.cpp
  tests/support/ws_client.cpp tests/support/test_server.cpp tests/support/chromium.cpp
  ${CMAKE_BINARY_DIR}/web_assets_one_level_drill.cpp)
target_link_libraries(solnika_one_level_drill_tests PRIVATE solnika_one_level_drill solnika_test_support solnika_server
                                                            nlohmann_json::nlohmann_json GTest::gtest_main)

# The Debian package, built once as make package builds it (the fixture
# PackageBuild, in package-test/), then inspected, linted, installed into a
# scratch root, served from and removed. Not in the sanitizer build: the
# package is built without them either way.
if(NOT SOLNIKA_SANITIZE)
  set(package_dir ${CMAKE_BINARY_DIR}/package-test)
  add_test(NAME PackageBuild COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${package_dir} -P
                                     ${CMAKE_SOURCE_DIR}/cmake/build_package.cmake)
  # Alone: a build beside the timing-sensitive terminal tests would slow them.
  set_tests_properties(PackageBuild PROPERTIES FIXTURES_SETUP solnika_package RUN_SERIAL TRUE TIMEOUT 1200
                                               LABELS e2e)
  # And once more under a umask that lets the group write: the same bytes.
  add_test(NAME PackageBuildGroupUmask
           COMMAND sh -c "umask 0002 && exec \"$0\" \"$@\"" ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}
                   -DBUILD=${package_dir}-0002 -P ${CMAKE_SOURCE_DIR}/cmake/build_package.cmake)
  set_tests_properties(PackageBuildGroupUmask PROPERTIES FIXTURES_SETUP solnika_package RUN_SERIAL TRUE
                                                         TIMEOUT 1200 LABELS e2e)
  # The service's command run under its unit's restrictions.
  add_executable(solnika_unit_sandbox tests/support/unit_sandbox.cpp)
  add_executable(solnika_package_tests tests/package_test.cpp)
  target_link_libraries(solnika_package_tests PRIVATE solnika_test_support GTest::gtest_main)
  target_compile_definitions(solnika_package_tests PRIVATE SOLNIKA_PACKAGE_DIR="${package_dir}"
                                                           SOLNIKA_UNIT_SANDBOX="$<TARGET_FILE:solnika_unit_sandbox>")
  add_dependencies(solnika_package_tests solnika_unit_sandbox)
  gtest_discover_tests(solnika_package_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS e2e FIXTURES_REQUIRED solnika_package)
endif()

gtest_discover_tests(solnika_unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS unit)
gtest_discover_tests(solnika_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS e2e)
gtest_discover_tests(solnika_web_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS web)
gtest_discover_tests(solnika_one_level_drill_tests TEST_PREFIX OneLevelDrill. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300 LABELS web)
gtest_discover_tests(solnika_stress_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900 LABELS stress)
