# The sanitizer and fuzzing builds: the flags go on every target of the build, so that every library a test
# or a fuzz target links is checked and, for the fuzzer, instrumented for coverage.

if(FL_SANITIZE STREQUAL "address")
    # The vptr check needs type information of classes that live on the other side of a library boundary
    # (the host's display object seen from a render driver), which a driver never has.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
elseif(FL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(FL_FUZZ)
    # Coverage counters in every library; only the fuzz targets themselves link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()
