# The match core: rink geometry, game data and hooks, match record, actors, puck, clocks, referee, nets,
# rules, and the least of teams and skaters they run on.
list(APPEND MATCH_SOURCES
    rink.cpp
    game_data.cpp
    event_hooks.cpp
    clock_timer.cpp
    match_profile.cpp
    motion_tables.cpp
    actor.cpp
    puck.cpp
    referee.cpp
    scoreclock.cpp
    match.cpp
    rules.cpp
    team_core.cpp
    penalties.cpp)
list(APPEND MATCH_LIBS fl_fixedmath fl_sound_events fl_scene_interface shim)

# The headless match of the tests and benchmarks.
add_library(fl_match_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/match_harness.cpp)
target_link_libraries(fl_match_harness PUBLIC fl_match)
