# Fixed-point math: 16.16 division, lengths, sine, arctangent, the small random generator, float vectors.
add_library(fl_fixedmath STATIC fixed_math.cpp)
target_include_directories(fl_fixedmath PUBLIC ${CMAKE_SOURCE_DIR})

fl_test(fixed_math_test SOURCES fixed_math_test.cpp LIBS fl_fixedmath)
fl_bench(bench_fixed_math SOURCES ${CMAKE_SOURCE_DIR}/bench/fixed_math_bench.cpp LIBS fl_fixedmath)
