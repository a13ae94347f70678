# Tests of the match core.
fl_test(match_rink_test SOURCES rink_test.cpp LIBS fl_match)
