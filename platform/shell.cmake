# game3d: the program shell over every part of the game (fl_shell), and the program itself.
add_library(fl_shell STATIC shell.cpp shell_window.cpp)
target_include_directories(fl_shell PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_shell PUBLIC
    fl_present fl_frontend fl_sound fl_display fl_engine fl_input fl_settings fl_services fl_match shim)

add_executable(game3d game3d_main.cpp)
target_link_libraries(game3d PRIVATE fl_shell)
fl_deliverable(game3d)

fl_test(platform_shell_test SOURCES shell_test.cpp LIBS fl_shell)

# Headless runs of game3d, each in an install folder of its own (C:), with the stand-in CD as D:.
set(GAME3D_RUNS ${CMAKE_BINARY_DIR}/game3d_runs)
set(GAME3D_DRIVER ${FL_INSTALL_DIR}/softraster.so)
file(WRITE ${GAME3D_RUNS}/answer_ok.txt "messagebox | Nimbo3D | OK\n")
function(game3d_run name)
    cmake_parse_arguments(R "NO_CD" "WORK;DATA_HCF;ARGS;EXIT;EXPECT_DATA_HCF" "LINK;OUT;ERR;REJECT_ERR;ENV"
                          ${ARGN})
    if(NOT R_WORK)
        set(R_WORK ${GAME3D_RUNS}/${name})
    endif()
    set(cd ${FL_CD_DIR})
    if(R_NO_CD)
        set(cd "")
    endif()
    set(defs -DPROGRAM=$<TARGET_FILE:game3d> -DWORK=${R_WORK} -DCD=${cd} -DEXPECT_EXIT=${R_EXIT})
    if(R_LINK)
        string(REPLACE ";" "\\;" links "${R_LINK}")
        list(APPEND defs "-DLINKS=${links}")
    endif()
    if(R_DATA_HCF)
        list(APPEND defs -DDATA_HCF=${R_DATA_HCF})
    endif()
    if(R_EXPECT_DATA_HCF)
        list(APPEND defs -DEXPECT_DATA_HCF=${R_EXPECT_DATA_HCF})
    endif()
    if(R_ARGS)
        list(APPEND defs "-DARGS=${R_ARGS}")
    endif()
    string(REPLACE ";" "\\;" out "${R_OUT}")
    string(REPLACE ";" "\\;" err "${R_ERR}")
    string(REPLACE ";" "\\;" reject "${R_REJECT_ERR}")
    fl_program_test(${name}
        COMMAND ${CMAKE_COMMAND} ${defs} "-DEXPECT_OUT=${out}" "-DEXPECT_ERR=${err}" "-DREJECT_ERR=${reject}"
                -P ${CMAKE_CURRENT_SOURCE_DIR}/game3d_run.cmake
        ENV SHIM_DEBUG=1 ${R_ENV})
endfunction()

# Start-up, one pass of the front end and of the match loop, teardown, and Notepad on the CD's feature list.
game3d_run(game3d_runs_headless WORK ${FL_INSTALL_DIR} DATA_HCF none EXIT 0
    OUT "notepad: D:\\features.txt"
    ERR "FrontEnd: one match, team 8 at home against team 17 away" "MatchLoop: match ended in phase 4")
# Full screen with the software driver.
game3d_run(game3d_full_screen LINK softraster.so=${GAME3D_DRIVER} DATA_HCF 00000500 EXIT 0
    OUT "notepad: D:\\features.txt" ERR "SetVideoMode(640, 480, 16)" "MatchLoop: match ended in phase 4")
# Without a CD, Notepad shows the install folder's feature list (the install folder is C:'s root here).
game3d_run(game3d_without_cd NO_CD LINK softraster.so=${GAME3D_DRIVER} DATA_HCF none EXIT 0
    OUT "notepad: C:\\features.txt")
# Closing the window (Alt+F4) during start-up runs the teardown: Notepad, exit code 0, no game.
game3d_run(game3d_closed_at_start LINK softraster.so=${GAME3D_DRIVER} DATA_HCF none EXIT 0
    OUT "notepad: D:\\features.txt" REJECT_ERR "FrontEnd:"
    ENV SHIM_INPUT=${CMAKE_CURRENT_SOURCE_DIR}/game3d_close.input)
# A settings file shorter than four bytes reads as a window with the software driver.
game3d_run(game3d_short_settings_file LINK softraster.so=${GAME3D_DRIVER} DATA_HCF 000006 EXIT 0
    OUT "notepad: D:\\features.txt" ERR "MatchLoop: match ended")
# "-R0" keeps the stored word, in any mix of capitals.
game3d_run(game3d_keeps_settings LINK softraster.so=${GAME3D_DRIVER} DATA_HCF 00000600 ARGS -R0 EXIT 0
    OUT "notepad: D:\\features.txt" EXPECT_DATA_HCF 00000600)
# Words the start-up refuses: a window with the hardware driver, and 0.
foreach(word 00000a00 00000000)
    game3d_run(game3d_refuses_settings_${word} LINK softraster.so=${GAME3D_DRIVER} DATA_HCF ${word} EXIT 0
        ERR "MessageBox [Error: Initialization error]: Can't initialize KTX Frostline(tm) 98")
endforeach()
# The configuration asked for: the sheet (headless, OK at once) runs the installed videocheck for its
# recommendation at 640 x 480 in full screen, and the game starts that way.
set(GAME3D_UTIL util=${FL_INSTALL_DIR}/util)
game3d_run(game3d_configuration_sheet LINK softraster.so=${GAME3D_DRIVER} ${GAME3D_UTIL}
    DATA_HCF 00000600 ARGS -r1 EXIT 0
    ERR "PropertySheet [KTX Frostline(tm) 98 Configuration]: OK (no more answers)"
        "Window 0, Hardware 0, Width 640, Height 480, Show test 0" "SetVideoMode(640, 480, 16)"
        "MatchLoop: match ended in phase 4")
# Cancelled, the sheet saves nothing and the start-up stops.
file(WRITE ${GAME3D_RUNS}/answer_cancel_sheet.txt "propertysheet | * | Cancel\n")
game3d_run(game3d_configuration_cancelled LINK softraster.so=${GAME3D_DRIVER} ${GAME3D_UTIL}
    DATA_HCF 00000600 ARGS -r1 EXIT 0
    ERR "Can't initialize KTX Frostline(tm) 98" EXPECT_DATA_HCF 00000600
    ENV SHIM_ANSWERS=${GAME3D_RUNS}/answer_cancel_sheet.txt)
# No render driver: the port's check, answered by its default button (Cancel), ends the program with -5.
game3d_run(game3d_missing_driver DATA_HCF none EXIT 251 ERR "MessageBox [Error]: Can't load GFXI library")
# An 8-bit desktop: the port's 16-bit check (answered OK), then the desktop check's box.
game3d_run(game3d_8bit_desktop LINK softraster.so=${GAME3D_DRIVER} DATA_HCF none EXIT 0
    ERR "Nimbo3D requires a 16 bit display mode!" "MessageBox [Error: Desktop must be in 16 bit mode]: "
        "Sorry, KTX Frostline(tm)98  must run in 16 bit  mode."
    ENV SHIM_DESKTOP=1024x768x8 SHIM_ANSWERS=${GAME3D_RUNS}/answer_ok.txt)
