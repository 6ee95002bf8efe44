# The practice page's module: one session of the drill, as the classroom
# server runs it, compiled to WebAssembly. practice.js and practice.wasm
# are written to the build folder's top; --serve embeds them and
# --export-practice writes them out beside the page.
add_executable(practice practice/module.cpp practice/tab_session.cpp practice/answer_json.cpp)
target_link_libraries(practice PRIVATE solnika_session)
set(practice_exports _practice_open _practice_receive _practice_take _practice_take_answer _practice_taken _practice_ended _malloc _free)
string(JOIN "," practice_exports ${practice_exports})
# A factory (SolnikaModule()) that runs in a tab and under node alike, whose
# memory grows as the session needs; -Os: the module is downloaded.
target_compile_options(practice PRIVATE -Os)
target_link_options(practice PRIVATE -Os -sMODULARIZE=1 -sEXPORT_NAME=SolnikaModule -sENVIRONMENT=web,node
                    -sALLOW_MEMORY_GROWTH=1 "-sEXPORTED_FUNCTIONS=[${practice_exports}]"
                    -sFILESYSTEM=0)
set_target_properties(practice PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
