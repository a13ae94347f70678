# Tests of the engine core.
fl_test(engine_stream_test SOURCES stream_test.cpp chunk_test.cpp LIBS fl_stream datagen_lib)
fl_test(engine_bitmap_reader_test SOURCES bitmap_reader_test.cpp LIBS fl_stream)
fl_test(engine_inventory_test SOURCES inventory_test.cpp LIBS fl_engine datagen_lib)
fl_test(engine_matrix_test SOURCES matrix_test.cpp LIBS fl_engine)
fl_test(engine_resources_test SOURCES resources_test.cpp LIBS fl_engine)
fl_test(engine_art_handlers_test SOURCES art_handlers_test.cpp LIBS fl_engine datagen_lib)
fl_test(engine_view_test SOURCES view_test.cpp LIBS fl_engine)
fl_test(engine_prim2d_test SOURCES prim2d_test.cpp LIBS fl_engine)
