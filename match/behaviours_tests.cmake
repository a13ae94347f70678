# Tests of the players' behaviours: locomotion, human control, shots and checks, body contact, passes and
# positioning, goalies, penalties and fights, and a whole period between the stand-in teams.
fl_test(match_locomotion_test SOURCES locomotion_test.cpp LIBS fl_teams_fixture)
fl_test(match_human_control_test SOURCES human_control_test.cpp LIBS fl_teams_fixture)
fl_test(match_shots_test SOURCES shots_test.cpp LIBS fl_teams_fixture)
fl_test(match_body_contact_test SOURCES body_contact_test.cpp LIBS fl_teams_fixture)
fl_test(match_passes_test SOURCES passes_test.cpp LIBS fl_teams_fixture)
fl_test(match_goalie_test SOURCES goalie_test.cpp LIBS fl_teams_fixture)
fl_test(match_penalties_test SOURCES penalties_test.cpp LIBS fl_teams_fixture)
fl_test(match_fights_test SOURCES fights_test.cpp LIBS fl_teams_fixture)
fl_test(match_period_test SOURCES period_test.cpp LIBS fl_teams_fixture)
