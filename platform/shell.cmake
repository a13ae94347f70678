# game3d. Until the program shell is here, a placeholder that opens the game's window, pumps its messages and
# ends on Escape or when the window is closed.
add_executable(game3d placeholder_main.cpp)
target_link_libraries(game3d PRIVATE shim)
fl_deliverable(game3d)

fl_program_test(game3d_ends_on_escape COMMAND $<TARGET_FILE:game3d>
    ENV SHIM_INPUT=${CMAKE_CURRENT_SOURCE_DIR}/placeholder_escape.input)
fl_program_test(game3d_ends_on_close COMMAND $<TARGET_FILE:game3d>
    ENV SHIM_INPUT=${CMAKE_CURRENT_SOURCE_DIR}/placeholder_close.input)
