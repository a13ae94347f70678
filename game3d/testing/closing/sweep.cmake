# The closing sweep both games run: at each moment of a game (title, menus, loading screen, faceoff, play,
# pause menu, its quit prompt, instant replay, the end of the period) the program is ended each way a player
# or the system ends it (the window's close, Ctrl+C, SIGTERM and SIGHUP). Each run must end through the
# teardown (Notepad on the feature list), with exit code 0, no sanitizer report, nothing new in its install
# folder but the settings file (saved as quitting saves it, with what the player chose, whatever screen,
# camera or sound the moment showed), and the game's note of where it stood showing the moment was hit.
#
# Every way of ending comes to the same request to close the windows, which the earlier moments see each
# way (and Alt+F4 where the pause menu reads its keys itself); the end of the period, a whole period of play
# away, is ended by SIGTERM alone, which takes the longest path (the signal, then the close).
#
# A moment is a time of the input script, or, where play decides when it comes, a wait for the game's note
# of it: the way of ending then follows the note at once.
#
# fl_closing_sweep(run_function prefix LOADING_AT ms): run_function is the game's run function, prefix the
# tests' name prefix; LOADING_AT the moment of the game's loading screen, which is short.
set(FL_CLOSING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(fl_closing_sweep run_function prefix)
    cmake_parse_arguments(S "" "LOADING_AT" "" ${ARGN})
    set(enter ${FL_CLOSING_DIR}/into_match.input)
    set(every_way close:close signal_int:signal\ INT signal_term:signal\ TERM signal_hup:signal\ HUP)
    # The settings file's fields as a player who changed nothing has them: English, the first camera, every
    # drawing option on, 640 x 480 x 16 and every volume at 10.
    set(kept 0100000000010101010101018002e00110000a0a0a0a0a)
    # name | moment (ms, or a wait line) | the script before it | what the game's note says | what it must
    # not say | the ways (empty: every way)
    set(phases
        "title|2000||Shell: ended outside a match|screen from s72"
        "menus|9000|${enter}|Shell: ended outside a match|one match"
        "loading_screen|${S_LOADING_AT}|${enter}|Shell: ended on the loading screen|"
        "faceoff|14000|${enter}|Shell: ended in match loop state 1, period 1 at 5:00|"
        "play|40000|${enter}|Shell: ended in match loop state 1, period 1 at|at 5:00"
        "pause_menu|21000|${enter},${FL_CLOSING_DIR}/pause_menu.input|Shell: ended in match loop state 2,|"
        "quit_prompt|23000|${enter},${FL_CLOSING_DIR}/quit_prompt.input|Shell: ended in match loop state 2,|"
        "instant_replay|23000|${enter},${FL_CLOSING_DIR}/instant_replay.input|Shell: ended in match loop state 3,|"
        "end_of_period|wait 400000 MatchLoop: period 1 over|${enter}|Shell: ended in match loop state 1, period 1 at 0:00||signal_term:signal TERM")
    foreach(phase IN LISTS phases)
        string(REPLACE "|" ";" fields "${phase}")
        list(GET fields 0 name)
        list(GET fields 1 moment)
        list(GET fields 2 files)
        list(GET fields 3 note)
        list(GET fields 4 reject)
        set(ways ${every_way})
        list(LENGTH fields count)
        if(count GREATER 5)
            list(GET fields 5 ways)
        endif()
        string(REPLACE "," ";" files "${files}")
        foreach(way IN LISTS ways)
            string(REPLACE ":" ";" parts "${way}")
            list(GET parts 0 way_name)
            list(GET parts 1 line)
            if(moment MATCHES "^wait ")
                set(input "${moment}|0 ${line}")
            else()
                set(input "${moment} ${line}")
            endif()
            cmake_language(CALL ${run_function} ${prefix}_${way_name}_at_${name} EXIT 0
                OUT "notepad: D:\\features.txt" ERR "${note}" REJECT_ERR ${reject}
                INPUT_FILES ${files} INPUT "${input}" CHECK_LEAVES LEAVES SAVES/frstlin.CFG
                SAVED_SETTINGS ${kept})
        endforeach()
        # Where the pause menu reads its keys itself, Alt+F4 must still reach the window. Escape two seconds
        # later would take the game back to play had the keys been lost, and the closing after it would then
        # find the game there.
        if(name MATCHES "^(pause_menu|quit_prompt)$")
            math(EXPR released "${moment} + 20")
            math(EXPR escape "${moment} + 2000")
            math(EXPR escape_up "${escape} + 20")
            math(EXPR close "${moment} + 4000")
            cmake_language(CALL ${run_function} ${prefix}_alt_f4_at_${name} EXIT 0
                OUT "notepad: D:\\features.txt" ERR "${note}" REJECT_ERR ${reject}
                INPUT_FILES ${files}
                INPUT "${moment} key LAlt down|${moment} key F4 down|${released} key F4 up|${released} key LAlt up|${escape} key Escape down|${escape_up} key Escape up|${close} close"
                CHECK_LEAVES LEAVES SAVES/frstlin.CFG SAVED_SETTINGS ${kept})
        endif()
    endforeach()
endfunction()
