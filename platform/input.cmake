# The settings word and port settings of the shell: fl_settings.
add_library(fl_settings STATIC config_flags.cpp)
target_include_directories(fl_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_settings PUBLIC shim)

fl_test(platform_config_flags_test SOURCES config_flags_test.cpp LIBS fl_settings)
