# How a folder declares its tests, headless program runs, benchmarks, fuzz targets and deliverables.
#
# Each build configuration builds only what it runs: the normal build the programs and tests (the
# benchmarks only when asked, target benchmarks), the checked build (ASan+UBSan, instrumented for the fuzzer)
# the unit tests, the programs of the headless runs and the fuzz targets (targets unit_tests, program_tests
# and fuzz_targets), the ThreadSanitizer build the tests labelled tsan (target tsan_tests).

# The environment every test and headless run gets: no display, no sound card, and a registry, a
# configuration folder, drives and a temporary folder of its own inside the build tree, so nothing on the
# machine is touched and two checkouts testing at once never share a scratch file. Under ASan a local is
# kept on a stack of its own past its function's return, so that a pointer to it kept longer faults where it
# is used, not only where another call's frame happens to take its place.
set(FL_ASAN_OPTIONS abort_on_error=1:detect_stack_use_after_return=1)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testhome/tmp)
set(FL_TEST_ENV
    TMPDIR=${CMAKE_BINARY_DIR}/testhome/tmp
    SDL_VIDEODRIVER=dummy
    SDL_AUDIODRIVER=dummy
    SHIM_HEADLESS=1
    SHIM_REGISTRY=${CMAKE_BINARY_DIR}/testhome/registry.txt
    XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config
    XDG_DATA_HOME=${CMAKE_BINARY_DIR}/testhome/data
    ASAN_OPTIONS=detect_leaks=1:${FL_ASAN_OPTIONS}
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1)

add_custom_target(unit_tests)
add_custom_target(program_tests)
add_custom_target(tsan_tests)
add_custom_target(fuzz_targets)

# A test's own sources need not the game's optimisation: they compile unoptimised, which costs their
# runs little (the libraries they call keep theirs), except under ThreadSanitizer, whose checks cost many
# times more in unoptimised code. Every test is threaded (the windowing libraries' flags ask for it), and
# clang takes a precompiled header only with the same thread setting.
if(FL_SANITIZE STREQUAL "thread")
    set(FL_TEST_COMPILE_OPTIONS -O1 -pthread)
else()
    set(FL_TEST_COMPILE_OPTIONS -O0 -pthread)
endif()

# One precompiled GoogleTest header, shared by every test that compiles with the common flags.
set(FL_TEST_PCH_SOURCE ${CMAKE_BINARY_DIR}/fl_test_pch.cpp)
file(WRITE ${FL_TEST_PCH_SOURCE} "")
add_library(fl_test_pch OBJECT ${FL_TEST_PCH_SOURCE})
target_link_libraries(fl_test_pch PRIVATE GTest::gtest GTest::gmock)
target_compile_options(fl_test_pch PRIVATE ${FL_TEST_COMPILE_OPTIONS})
target_precompile_headers(fl_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory>
                          <cstdint> <cstring>)
# A header is only used with the flags it was made with: the tests build as the header does, without the
# position-independent flag that libraries and programs get (the compiler's default suits an executable).
set_target_properties(fl_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)

# fl_test(name SOURCES a_test.cpp ... LIBS lib ... [LABELS tsan ...])
# One GoogleTest executable, run by ctest as one test. Every unit test carries the label "unit";
# add "tsan" to the tests of timers and threads so the ThreadSanitizer build runs them too.
function(fl_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_options(${name} PRIVATE ${FL_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${name} REUSE_FROM fl_test_pch)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES
        LABELS "unit;${T_LABELS}"
        ENVIRONMENT "${FL_TEST_ENV}"
        TIMEOUT 300)
    add_dependencies(unit_tests ${name})
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(tsan_tests ${name})
    endif()
endfunction()

# fl_test_variant(name OF test ENV VAR=x ...): the same test executable run once more with other settings.
function(fl_test_variant name)
    cmake_parse_arguments(T "" "OF" "ENV" ${ARGN})
    add_test(NAME ${name} COMMAND ${T_OF} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES LABELS "unit" ENVIRONMENT "${FL_TEST_ENV};${T_ENV}" TIMEOUT 300)
endfunction()

# fl_program_test(name COMMAND prog args... [WORKING_DIRECTORY dir] [ENV VAR=x ...] [TSAN])
# A headless run of one of the programs, in the checked build as well (ASan, UBSan, leak check), where the
# target program_tests builds what the runs start (a folder adds its programs to it). Under ThreadSanitizer
# only the runs marked TSAN, and those only there (label tsan; the folder adds their programs to tsan_tests).
function(fl_program_test name)
    cmake_parse_arguments(T "TSAN" "WORKING_DIRECTORY" "COMMAND;ENV" ${ARGN})
    if(FL_SANITIZE STREQUAL "thread")
        if(NOT T_TSAN)
            return()
        endif()
        set(label tsan)
    elseif(T_TSAN)
        return()
    else()
        set(label program)
    endif()
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
        LABELS ${label}
        ENVIRONMENT "${FL_TEST_ENV};${T_ENV}"
        TIMEOUT 300)
endfunction()

# fl_without_display_test(name SHOWN_AS name COMMAND prog args...): the program started as a player would
# start it off the desktop, with no display and not headless. It must end with 1, naming itself and telling
# where to start it.
function(fl_without_display_test name)
    cmake_parse_arguments(T "" "SHOWN_AS" "COMMAND" ${ARGN})
    fl_program_test(${name} COMMAND sh -c
        "env -u SHIM_HEADLESS -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY \"$@\" 2>&1 || echo exit=$?"
        sh ${T_COMMAND})
    if(TEST ${name})
        set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION
            "${T_SHOWN_AS}: no display to show its [a-z]+ on.*: start the program on the desktop, where DISPLAY names the X display.*exit=1")
    endif()
endfunction()

# The arguments every headless run function of a program takes (game3d_run, game2d_run), besides its own:
# the command line, the exit status, the files linked into the run's folder, the texts expected on standard
# output and error and those rejected there, an input script (files, then lines), the only files the run may
# leave (CHECK_LEAVES with LEAVES), the bytes (hex) the settings file must begin with afterwards
# (SAVED_SETTINGS), the run done twice and its captures compared (TWICE), the program waiting in real time
# (REAL_CLOCK) instead of leaping through its waits, a run for the ThreadSanitizer build alone (TSAN), an
# install folder without the build's drivers in its SYSTEM folder (NO_DRIVERS), the environment.
set(FL_RUN_OPTIONS TWICE CHECK_LEAVES REAL_CLOCK TSAN NO_DRIVERS)
set(FL_RUN_VALUES ARGS EXIT SAVED_SETTINGS)
set(FL_RUN_LISTS LINK OUT ERR REJECT_ERR ENV INPUT_FILES INPUT LEAVES)

# fl_program_run(name PREFIX R SCRIPT run.cmake DEFS -DPROGRAM=... ...): the headless run's test, from the
# arguments above as the run function parsed them under PREFIX. SCRIPT runs the program once (by
# game3d/testing/run_game3d.cmake's settings); TWICE runs it by game3d/testing/run_twice.cmake instead.
function(fl_program_run name)
    cmake_parse_arguments(P "" "PREFIX;SCRIPT" "DEFS" ${ARGN})
    set(R ${P_PREFIX})
    set(defs ${P_DEFS} -DEXPECT_EXIT=${${R}_EXIT})
    if(${R}_ARGS)
        list(APPEND defs "-DARGS=${${R}_ARGS}")
    endif()
    if(${R}_SAVED_SETTINGS)
        list(APPEND defs "-DSAVED_SETTINGS=${${R}_SAVED_SETTINGS}")
    endif()
    if(${R}_REAL_CLOCK)
        list(APPEND defs -DCLOCK=real)
    endif()
    set(tsan)
    if(${R}_TSAN)
        set(tsan TSAN)
    endif()
    # The programs look for their drivers in the install folder's SYSTEM folder ahead of the CD's, whose drivers
    # are the normal build's: each run's install folder holds this build's, so that a sanitizer sees them too.
    # A driver the run links into SYSTEM itself is its own; a TSAN run names every driver it loads (its build
    # need not make the others).
    set(run_links ${${R}_LINK})
    if(NOT ${R}_NO_DRIVERS AND NOT ${R}_TSAN)
        foreach(driver softraster d3draster dsaudio mmxmixer)
            list(FILTER run_links INCLUDE REGEX "^system/${driver}\\.so=")
            if(NOT run_links)
                list(APPEND ${R}_LINK system/${driver}.so=${FL_INSTALL_DIR}/${driver}.so)
            endif()
            set(run_links ${${R}_LINK})
        endforeach()
    endif()
    # Lists cross to the script joined by "|": a ";" would split them into arguments of their own on the way.
    list(JOIN ${R}_LINK "|" links)
    list(JOIN ${R}_OUT "|" out)
    list(JOIN ${R}_ERR "|" err)
    list(JOIN ${R}_REJECT_ERR "|" reject)
    list(APPEND defs "-DLINKS=${links}" "-DEXPECT_OUT=${out}" "-DEXPECT_ERR=${err}" "-DREJECT_ERR=${reject}")
    # The script tells an input script or a list of leavings given empty from none given.
    if(${R}_INPUT)
        list(JOIN ${R}_INPUT "|" input)
        list(JOIN ${R}_INPUT_FILES "|" input_files)
        list(APPEND defs "-DINPUT=${input}" "-DINPUT_FILES=${input_files}")
    endif()
    if(${R}_CHECK_LEAVES)
        list(JOIN ${R}_LEAVES "|" leaves)
        list(APPEND defs "-DLEAVES=${leaves}")
    endif()
    set(script ${P_SCRIPT})
    if(${R}_TWICE)
        set(script ${PROJECT_SOURCE_DIR}/game3d/testing/run_twice.cmake)
    endif()
    fl_program_test(${name} ${tsan} COMMAND ${CMAKE_COMMAND} ${defs} -P ${script} ENV SHIM_DEBUG=1 ${${R}_ENV})
endfunction()

# fl_bench(name SOURCES ... LIBS ...): a Google Benchmark executable, built into build/bench/ by the target
# benchmarks and run by `make bench` (the tests' build leaves them out). Name it bench_<area>; its sources
# live in bench/, its call in the area's CMakeLists.txt.
add_custom_target(benchmarks)
function(fl_bench name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(FL_BENCH AND NOT FL_SANITIZE AND NOT FL_FUZZ)
        add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
        add_dependencies(benchmarks ${name})
        target_link_libraries(${name} PRIVATE ${T_LIBS} benchmark::benchmark Threads::Threads)
        # The shared main and timing helpers: bench/<name>.h.
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    endif()
endfunction()

# fl_fuzz(name SOURCES ... LIBS ...): a libFuzzer target over the (instrumented) libraries it links, run by
# `make test` from its seed corpus in fuzz/corpus/<name without fuzz_>/. Its sources live in fuzz/, its call in
# the area's CMakeLists.txt.
function(fl_fuzz name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT FL_FUZZ)
        return()
    endif()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    add_dependencies(fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY FL_FUZZ_TARGETS ${name})
endfunction()

# `make test` fuzzes for a fixed time in all, shared out among the targets (each gets at least a few seconds),
# so the test run does not grow with every new reader; a longer hunt is one target run by hand. Every run
# replays the seeds and what earlier runs found before it searches; five seconds a target keeps that and a
# short search within a 2-core `make test`. scripts/fuzz-run runs each and keeps what earlier runs found from
# growing without bound.
set(FL_FUZZ_SECONDS 185 CACHE STRING "Seconds of fuzzing the tests spend on all fuzz targets together")
function(fl_add_fuzz_tests)
    get_property(targets GLOBAL PROPERTY FL_FUZZ_TARGETS)
    list(LENGTH targets count)
    if(count EQUAL 0)
        return()
    endif()
    math(EXPR seconds "${FL_FUZZ_SECONDS} / ${count}")
    if(seconds LESS 5)
        set(seconds 5)
    endif()
    # The search's time, and time besides for replaying the seeds and earlier finds and for a slow start.
    math(EXPR timeout "${seconds} + 115")
    foreach(name ${targets})
        string(REGEX REPLACE "^fuzz_" "" corpus_name ${name})
        set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${corpus_name})
        set(work ${CMAKE_BINARY_DIR}/fuzz_corpus/${corpus_name})
        # New finds go to a working corpus in the build tree; the seeds in the source tree stay as they are.
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-run $<TARGET_FILE:${name}> ${seconds}
                                      ${work} ${seeds})
        set_tests_properties(${name} PROPERTIES LABELS "fuzz" ENVIRONMENT "${FL_TEST_ENV}" TIMEOUT ${timeout})
    endforeach()
    # The runner itself, on a toy target.
    add_executable(fuzz_run_toy EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/fuzz/testing/fuzz_run_toy.cpp)
    target_link_options(fuzz_run_toy PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets fuzz_run_toy)
    add_test(NAME fuzz_run COMMAND ${PROJECT_SOURCE_DIR}/fuzz/testing/fuzz_run_test.sh
                                   ${PROJECT_SOURCE_DIR}/scripts/fuzz-run $<TARGET_FILE:fuzz_run_toy>)
    set_tests_properties(fuzz_run PROPERTIES LABELS "fuzz" ENVIRONMENT "${FL_TEST_ENV}" TIMEOUT 120)
endfunction()
cmake_language(DEFER CALL fl_add_fuzz_tests)

# fl_deliverable(target): programs and libraries of the game land in the install folder, where they run
# from and find one another (a render driver is loaded by path beside game3d).
function(fl_deliverable target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${FL_INSTALL_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${FL_INSTALL_DIR}
        PREFIX "")
    fl_program_runtime(${target})
endfunction()

# fl_driver(target): a render or audio driver library, a deliverable that shares the stand-in of the program
# that loads it. The test driver_links holds every driver to that: it carries no code of the stand-in, and
# what it needs of it is in the list of functions every program exports (shim/CMakeLists.txt).
function(fl_driver target)
    fl_deliverable(${target})
    set_property(GLOBAL APPEND PROPERTY FL_DRIVERS ${target})
endfunction()

function(fl_add_driver_links_test)
    get_property(drivers GLOBAL PROPERTY FL_DRIVERS)
    get_property(program_api GLOBAL PROPERTY SHIM_PROGRAM_API)
    # The sanitizer builds link the drivers only for the tests that load them.
    if(NOT drivers OR FL_SANITIZE OR FL_FUZZ)
        return()
    endif()
    list(TRANSFORM drivers PREPEND "$<TARGET_FILE:")
    list(TRANSFORM drivers APPEND ">")
    string(JOIN "," program_api ${program_api})
    add_test(NAME driver_links COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DSTAND_IN=$<TARGET_FILE:shim>
        -DPROGRAM_API=${program_api} -P ${PROJECT_SOURCE_DIR}/cmake/CheckDriverLinks.cmake ${drivers})
    set_tests_properties(driver_links PROPERTIES LABELS "program")
endfunction()
cmake_language(DEFER CALL fl_add_driver_links_test)

# The layers hold: no include runs upward or sideways (HACKING.md).
add_test(NAME layers COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR})
set_tests_properties(layers PROPERTIES LABELS "program")

# The start scripts a player runs by hand, against build folders of the test's own.
add_test(NAME start_scripts COMMAND ${PROJECT_SOURCE_DIR}/scripts/testing/start_scripts_test)
set_tests_properties(start_scripts PROPERTIES LABELS "program" ENVIRONMENT "${FL_TEST_ENV}")
