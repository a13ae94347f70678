# Runs a program headless twice with the same input, as run_game3d.cmake runs it once (the same settings;
# WORK is the folder both runs go into), each run in a fresh install folder with a registry of its own and
# its frames and mixed sound captured, then checks that the two captures are the same byte for byte. On the
# leaping clock a run depends on nothing but its input, so a difference is a fault: a callback that ran
# beside the program, a read of the real clock, a value left unset.
cmake_minimum_required(VERSION 3.25)

set(base "${WORK}")
foreach(run 1 2)
    set(WORK "${base}/run${run}")
    set(capture${run} "${base}/capture${run}")
    file(REMOVE_RECURSE "${WORK}" "${capture${run}}")
    file(REMOVE "${base}/registry${run}.txt")
    set(ENV{SHIM_CAPTURE} "${capture${run}}")
    set(ENV{SHIM_REGISTRY} "${base}/registry${run}.txt")
    include(${CMAKE_CURRENT_LIST_DIR}/run_game3d.cmake)
endforeach()

file(GLOB names1 RELATIVE "${capture1}" "${capture1}/*")
file(GLOB names2 RELATIVE "${capture2}" "${capture2}/*")
list(SORT names1)
list(SORT names2)
list(LENGTH names1 count)
if(NOT "sound.wav" IN_LIST names1 OR count LESS 3)
    message(FATAL_ERROR "the first run captured too little to compare: ${names1}")
endif()
if(NOT names1 STREQUAL names2)
    message(FATAL_ERROR "the runs captured different files:\n  ${names1}\n  ${names2}")
endif()
set(differ "")
foreach(name IN LISTS names1)
    file(SHA256 "${capture1}/${name}" hash1)
    file(SHA256 "${capture2}/${name}" hash2)
    if(NOT hash1 STREQUAL hash2)
        list(APPEND differ ${name})
    endif()
endforeach()
if(differ)
    list(GET differ 0 first)
    list(LENGTH differ n)
    message(FATAL_ERROR "${n} of ${count} captured files differ between the runs, the first ${first}; both "
                        "captures are kept in ${base}")
endif()
message("the two runs captured the same ${count} files")
# Passed: the captures are large, and nothing in them is wanted.
file(REMOVE_RECURSE "${capture1}" "${capture2}")
