# The checked and ThreadSanitizer builds: the flags go on every target of the build, so that every library a
# test or a fuzz target links is checked and, for the fuzzer, instrumented for coverage.

if(FL_SANITIZE STREQUAL "address" OR FL_FUZZ)
    # The vptr check needs type information of classes that live on the other side of a library boundary
    # (the host's display object seen from a render driver), which a driver never has.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
    if(FL_FUZZ)
        # One build serves the unit tests and the fuzz targets: coverage counters in every library (the
        # sanitizer runtime answers them where libFuzzer is not linked); only the fuzz targets link
        # libFuzzer's main.
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
elseif(FL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
