# Tests of the match core.
fl_test(match_rink_test SOURCES rink_test.cpp LIBS fl_match)
fl_test(match_game_data_test SOURCES game_data_test.cpp LIBS fl_match_harness)
fl_test(match_clock_test SOURCES clock_test.cpp LIBS fl_match_harness)
fl_test(match_actor_test SOURCES actor_test.cpp LIBS fl_match_harness)
fl_test(match_test SOURCES match_test.cpp LIBS fl_match_harness)
fl_bench(bench_match SOURCES ${CMAKE_SOURCE_DIR}/bench/match_bench.cpp LIBS fl_match_harness)
