# Sources and tests of this area: list(APPEND SHIM_SOURCES ...), list(APPEND SHIM_TESTS ...) and
# list(APPEND SHIM_TSAN_TESTS ...) for tests that the ThreadSanitizer build runs too.
