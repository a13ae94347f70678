# Tests of teams, the on-ice slot table, line changes, skaters and the play scripts.
add_library(fl_teams_fixture INTERFACE)
target_link_libraries(fl_teams_fixture INTERFACE fl_match_harness fl_script_asm)
target_compile_definitions(fl_teams_fixture INTERFACE FL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
fl_test(match_teams_period_test SOURCES teams_period_test.cpp LIBS fl_teams_fixture)
fl_test(match_play_script_test SOURCES play_script_test.cpp LIBS fl_teams_fixture)
fl_test(match_teams_test SOURCES teams_test.cpp LIBS fl_teams_fixture)
