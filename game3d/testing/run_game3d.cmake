# Runs game3d headless in a folder of its own and checks how it ended: cmake -P run_game3d.cmake with
#   PROGRAM        the game3d to run
#   WORK           its current directory (the install folder of the run), made when missing
#   DRIVE_C        the folder of drive C: (WORK when not given)
#   CD             the folder of the CD (drive D:); empty: no CD
#   LINKS          files to put into WORK as links, "name=target|..." (the render driver, for one); a name
#                  may lie in a folder ("scripts/SCRIPTS.bin")
#   DATA_HCF       the settings file to leave in WORK: "none" removes it, else its bytes in hex ("0000060000")
#   ARGS           the command line
#   EXPECT_EXIT    the exit status
#   EXPECT_OUT, EXPECT_ERR   texts that must appear in standard output or standard error, "|"-separated
#   REJECT_ERR     texts that must not appear in standard error, "|"-separated
#   EXPECT_DATA_HCF          the bytes (hex) the settings file must hold afterwards, or "none"
#   SAVED_SETTINGS the bytes (hex) SAVES/frstlin.CFG must begin with afterwards
#   INPUT_FILES, INPUT       an input script to write and play: the lines of these files ("|"-separated),
#                  then these lines ("|"-separated)
#   LEAVES         the only files the run may add to WORK besides its input script, "|"-separated ("data.hcf");
#                  set (even empty), any other new file fails the run
#   FRESH          set: WORK is emptied first
#   CLOCK          real: the program runs on the real clock (else the leaping one)
cmake_minimum_required(VERSION 3.25)

foreach(list LINKS EXPECT_OUT EXPECT_ERR REJECT_ERR)
    string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

# A run that is held to what it leaves starts in an empty folder.
if(DEFINED LEAVES OR FRESH)
    file(REMOVE_RECURSE "${WORK}")
endif()
file(MAKE_DIRECTORY "${WORK}")
foreach(link IN LISTS LINKS)
    string(REPLACE "=" ";" parts "${link}")
    list(GET parts 0 name)
    list(GET parts 1 target)
    file(REMOVE "${WORK}/${name}")
    get_filename_component(folder "${WORK}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${target}" "${WORK}/${name}" SYMBOLIC)
endforeach()
if(DEFINED DATA_HCF)
    file(REMOVE "${WORK}/data.hcf")
    if(NOT DATA_HCF STREQUAL "none")
        string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${DATA_HCF}")
        # Written through printf-style escapes: CMake has no binary file writer.
        execute_process(COMMAND printf "${escaped}" OUTPUT_FILE "${WORK}/data.hcf")
    endif()
endif()

if(DEFINED INPUT)
    set(script "")
    string(REPLACE "|" ";" INPUT_FILES "${INPUT_FILES}")
    foreach(part IN LISTS INPUT_FILES)
        file(READ "${part}" lines)
        string(APPEND script "${lines}")
    endforeach()
    string(REPLACE "|" "\n" lines "${INPUT}")
    file(WRITE "${WORK}/run.input" "${script}${lines}\n")
    set(ENV{SHIM_INPUT} "${WORK}/run.input")
endif()
if(DEFINED LEAVES)
    file(GLOB_RECURSE files_before LIST_DIRECTORIES false RELATIVE "${WORK}" "${WORK}/*")
endif()

if(NOT DRIVE_C)
    set(DRIVE_C "${WORK}")
endif()
if(CD)
    set(ENV{SHIM_DRIVES} "C=${DRIVE_C};D=${CD}:cdrom")
else()
    set(ENV{SHIM_DRIVES} "C=${DRIVE_C}")
endif()
# On the leaping clock the program's waits take no real time: the run costs only the processor time it
# needs, while its timers, frames and scripted keys keep their moments on its own clock. A program driven
# by real events from outside (a person's keys on an X display) runs on the real clock, CLOCK=real.
if(CLOCK STREQUAL "real")
    unset(ENV{SHIM_CLOCK})
else()
    set(ENV{SHIM_CLOCK} leap)
endif()
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
message("--- stdout\n${out}--- stderr\n${err}--- exit ${status}")

# The expected texts come joined by "|".
foreach(list EXPECT_OUT EXPECT_ERR REJECT_ERR)
    string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()

if(NOT status STREQUAL "${EXPECT_EXIT}")
    message(SEND_ERROR "exit status ${status}, expected ${EXPECT_EXIT}")
endif()
foreach(text IN LISTS EXPECT_OUT)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "standard output lacks: ${text}")
    endif()
endforeach()
foreach(text IN LISTS EXPECT_ERR)
    string(FIND "${err}" "${text}" at)
    if(at EQUAL -1)
        message(SEND_ERROR "standard error lacks: ${text}")
    endif()
endforeach()
foreach(text IN LISTS REJECT_ERR)
    string(FIND "${err}" "${text}" at)
    if(NOT at EQUAL -1)
        message(SEND_ERROR "standard error has: ${text}")
    endif()
endforeach()
if(DEFINED EXPECT_DATA_HCF)
    if(EXPECT_DATA_HCF STREQUAL "none")
        if(EXISTS "${WORK}/data.hcf")
            message(SEND_ERROR "data.hcf was written")
        endif()
    else()
        file(READ "${WORK}/data.hcf" stored HEX)
        if(NOT stored STREQUAL "${EXPECT_DATA_HCF}")
            message(SEND_ERROR "data.hcf holds ${stored}, expected ${EXPECT_DATA_HCF}")
        endif()
    endif()
endif()
if(DEFINED SAVED_SETTINGS)
    set(saved "${WORK}/SAVES/frstlin.CFG")
    if(NOT EXISTS "${saved}")
        message(SEND_ERROR "SAVES/frstlin.CFG was not written")
    else()
        file(READ "${saved}" stored HEX)
        string(FIND "${stored}" "${SAVED_SETTINGS}" at)
        if(NOT at EQUAL 0)
            message(SEND_ERROR "SAVES/frstlin.CFG holds ${stored}, expected it to begin with ${SAVED_SETTINGS}")
        endif()
    endif()
endif()
if(DEFINED LEAVES)
    string(REPLACE "|" ";" LEAVES "${LEAVES}")
    file(GLOB_RECURSE files_after LIST_DIRECTORIES false RELATIVE "${WORK}" "${WORK}/*")
    list(REMOVE_ITEM files_after ${files_before} run.input ${LEAVES})
    if(files_after)
        message(SEND_ERROR "the run left behind: ${files_after}")
    endif()
endif()
