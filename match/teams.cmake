# Teams, rosters and units, the on-ice slot table, line changes and faceoff places, skaters and their AI
# dispatch, the play-script interpreter, and the line-up records with the stand-in teams.
list(APPEND MATCH_SOURCES
    lineup.cpp
    onice_slots.cpp
    line_change.cpp
    skater.cpp
    skater_anims.cpp
    skater_locomotion.cpp
    human_control.cpp
    shots.cpp
    passes.cpp
    positioning.cpp
    body_contact.cpp
    goalie.cpp
    goalie_saves.cpp
    fights.cpp
    play_script.cpp)
list(APPEND MATCH_LIBS fl_services)
