# Sources: list(APPEND ENGINE_SOURCES ...); tests go in ddraw_tests.cmake, included after the library.
