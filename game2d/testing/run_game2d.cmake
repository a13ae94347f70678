# Runs game2d headless as the game's run script runs its programs (PROGRAM, WORK, CD, ARGS, EXPECT_EXIT,
# EXPECT_OUT, EXPECT_ERR, REJECT_ERR), and with CAPTURE set checks the frames it captured there.
cmake_minimum_required(VERSION 3.25)

if(CAPTURE)
    file(REMOVE_RECURSE "${CAPTURE}")
    set(ENV{SHIM_CAPTURE} "${CAPTURE}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../../game3d/testing/run_game3d.cmake)
if(CAPTURE)
    execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/check_frames.py "${CAPTURE}" RESULT_VARIABLE checked)
    if(NOT checked EQUAL 0)
        message(SEND_ERROR "the captured frames do not show a match")
    else()
        # A run that passed keeps none of its frames.
        file(REMOVE_RECURSE "${CAPTURE}")
    endif()
endif()
