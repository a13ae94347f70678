# game3d, game2d and game3d again, in turn, in one install folder with one registry: what the first game3d
# keeps (its settings word, the registry's mark of its configuration, the settings file with the language
# chosen in its menu) is read by game2d and by the next game3d, and neither loses or changes it.
#   cmake -P one_home.cmake with
#   GAME3D, GAME2D   the programs
#   WORK             the install folder of the runs (drive C:), emptied first
#   CD               the folder of the CD (drive D:)
#   DRIVER           game3d's render driver
#   UTIL             the folder of the machine check the configuration sheet runs
#   FRENCH, QUIT     the input scripts: French chosen in the main menu and out; out of the main menu at once
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/c")
set(install "${WORK}/c")
file(CREATE_LINK "${DRIVER}" "${install}/softraster.so" SYMBOLIC)
file(CREATE_LINK "${UTIL}" "${install}/util" SYMBOLIC)
# The key as setup leaves it: every component installed, the 3D configuration not yet done.
set(registry "${WORK}/registry.txt")
file(WRITE "${registry}" "frostline registry 1\n"
     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO\nclass Game\n"
     "value InstallDir=sz:C:\\%00\nvalue SetupBitflag=dword:00000ffe\nvalue Version=sz:2.00%00\n")
set(ENV{SHIM_REGISTRY} "${registry}")
set(ENV{SHIM_DRIVES} "C=${install};D=${CD}:cdrom")
set(ENV{SHIM_CLOCK} leap)

# What the home holds: the settings word, the settings file and the registry, as one text.
function(read_home out)
    set(home "")
    foreach(file data.hcf SAVES/frstlin.CFG)
        if(EXISTS "${install}/${file}")
            file(READ "${install}/${file}" bytes HEX)
        else()
            set(bytes "none")
        endif()
        string(APPEND home "${file}: ${bytes}\n")
    endforeach()
    file(READ "${registry}" text)
    string(APPEND home "${text}")
    set(${out} "${home}" PARENT_SCOPE)
endfunction()

# Runs a program and checks that it ended well with the texts on standard error.
function(run program input expected)
    set(ENV{SHIM_INPUT} "${input}")
    execute_process(COMMAND "${program}" ${ARGN} WORKING_DIRECTORY "${install}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
    get_filename_component(name "${program}" NAME)
    message("--- ${name} ${ARGN}: stderr\n${err}--- exit ${status}")
    if(NOT status STREQUAL "0")
        message(FATAL_ERROR "${name} ended with ${status}")
    endif()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${name}'s standard error lacks: ${expected}")
    endif()
endfunction()

# game3d asked for its configuration: the sheet (OK at once) writes the settings word and marks the
# registry; French is chosen in the main menu, and the way out saves it.
run("${GAME3D}" "${FRENCH}" "FrontEnd: screen from s72FRW.LAN" -r1)
read_home(kept)
foreach(part "data.hcf: none" "SAVES/frstlin.CFG: none")
    string(FIND "${kept}" "${part}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "game3d did not write ${part}")
    endif()
endforeach()
string(FIND "${kept}" "SAVES/frstlin.CFG: 02000000" at)
string(FIND "${kept}" "SetupBitflag=dword:00010ffe" marked)
if(at EQUAL -1 OR marked EQUAL -1)
    message(FATAL_ERROR "game3d did not keep French and its configuration:\n${kept}")
endif()

# Each later game, started as the launcher starts it, comes up in French and leaves the home as it found it.
foreach(game "${GAME2D}|99" "${GAME3D}|-r0")
    string(REPLACE "|" ";" game "${game}")
    list(GET game 0 program)
    list(GET game 1 argument)
    run("${program}" "${QUIT}" "FrontEnd: screen from s72FRW.LAN" ${argument})
    read_home(now)
    if(NOT now STREQUAL kept)
        get_filename_component(name "${program}" NAME)
        message(FATAL_ERROR "${name} changed the home:\n${kept}--- became\n${now}")
    endif()
endforeach()
