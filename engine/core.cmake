# Sources: list(APPEND ENGINE_SOURCES ...); tests go in core_tests.cmake, included after the library.
