# cmake -DNM=nm -DSTAND_IN=libshim.a -DPROGRAM_API=f,g,... -P CheckDriverLinks.cmake driver.so...
#
# A driver library shares the stand-in of the program that loads it. A copy of its own would keep its own
# handles, timers and mixer beside the program's, and run the stand-in's start-up hooks again at each load.
# So a driver holds no code or data of the stand-in, and every function of the stand-in it leaves undefined
# is one that every program exports (PROGRAM_API): any other fails its load.

function(run_nm out)
    execute_process(COMMAND ${NM} ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
        message(FATAL_ERROR "${NM} ${ARGN}: ${error}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${listing}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The driver libraries: the arguments after the script's name.
set(drivers)
set(seen_script FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
    if(seen_script)
        list(APPEND drivers "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "-P")
        math(EXPR script "${i} + 1")
    elseif(DEFINED script AND i EQUAL script)
        set(seen_script TRUE)
    endif()
endforeach()
if(NOT drivers)
    message(FATAL_ERROR "no driver library named")
endif()
string(REPLACE "," ";" program_api "${PROGRAM_API}")
foreach(symbol IN LISTS program_api)
    set("exported ${symbol}" TRUE)
endforeach()

# What the stand-in defines for good: its code and data, not the inline functions and template instances of
# its headers (weak: "W", "V", "u"), which a driver may build from the same headers. A name is a key of its
# own variable, looked up at once.
run_nm(stand_in_listing -P -g --defined-only ${STAND_IN})
foreach(line IN LISTS stand_in_listing)
    if(line MATCHES "^([^ ]+) [TDBRGS]( |$)")
        set("stand-in ${CMAKE_MATCH_1}" TRUE)
    endif()
endforeach()

set(faults)
foreach(driver IN LISTS drivers)
    get_filename_component(name ${driver} NAME)
    set(copied)
    run_nm(defined_listing -P --defined-only ${driver})
    foreach(line IN LISTS defined_listing)
        string(REGEX REPLACE " .*" "" symbol "${line}")
        if(DEFINED "stand-in ${symbol}")
            list(APPEND copied ${symbol})
        endif()
    endforeach()
    # The stand-in's file-local code and data, which the names above do not show.
    run_nm(demangled_listing -C --defined-only ${driver})
    foreach(line IN LISTS demangled_listing)
        if(line MATCHES "(^|[^A-Za-z0-9_])shim::")
            string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" symbol "${line}")
            list(APPEND copied "${symbol}")
        endif()
    endforeach()
    if(copied)
        list(REMOVE_DUPLICATES copied)
        list(LENGTH copied count)
        list(SUBLIST copied 0 4 shown)
        list(JOIN shown ", " shown)
        list(APPEND faults "${name} carries ${count} symbols of a copy of the stand-in: ${shown}, ...")
    endif()

    run_nm(undefined_listing -P -D --undefined-only ${driver})
    foreach(line IN LISTS undefined_listing)
        string(REGEX REPLACE " .*" "" symbol "${line}")
        if(DEFINED "stand-in ${symbol}" AND NOT DEFINED "exported ${symbol}")
            list(APPEND faults "${name} calls ${symbol} of the stand-in, which programs do not export")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" faults)
    message(FATAL_ERROR "${faults}")
endif()
