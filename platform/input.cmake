# The settings word, the port settings and the shell's process-wide flags: fl_settings.
add_library(fl_settings STATIC config_flags.cpp shell_state.cpp)
target_include_directories(fl_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_settings PUBLIC shim)

fl_test(platform_config_flags_test SOURCES config_flags_test.cpp LIBS fl_settings)

# Keyboard, controllers, joysticks and the controller manager, with the main window's message pump: fl_input,
# shared by game3d and game2d.
add_library(fl_input STATIC controller.cpp controller_manager.cpp message_pump.cpp)
target_include_directories(fl_input PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(fl_input PUBLIC shim)

fl_test(platform_keyboard_test SOURCES keyboard_test.cpp LIBS fl_input)
fl_test(platform_joystick_test SOURCES joystick_test.cpp LIBS fl_input)
