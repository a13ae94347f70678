# The match core: rink geometry, game data and hooks, match record, actors, puck, clocks, referee, nets, rules.
list(APPEND MATCH_SOURCES
    rink.cpp)
list(APPEND MATCH_LIBS fl_fixedmath)
