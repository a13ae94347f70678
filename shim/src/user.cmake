# Windows, message queues, keys, the desktop, message boxes, property sheets and their controls, SHIM_ANSWERS,
# SHIM_INPUT and joysticks.
list(APPEND SHIM_SOURCES
    src/window.cpp
    src/window_events.cpp
    src/message_queue.cpp
    src/keyboard.cpp
    src/desktop.cpp
    src/answers.cpp
    src/message_box.cpp
    src/gtk_support.cpp
    src/dialog.cpp
    src/prop_sheet_script.cpp
    src/prop_sheet_gtk.cpp
    src/input_script.cpp
    src/joystick.cpp)
list(APPEND SHIM_TESTS
    src/window_test.cpp
    src/keyboard_test.cpp
    src/desktop_test.cpp
    src/message_box_test.cpp
    src/dialog_test.cpp
    src/input_script_test.cpp
    src/joystick_test.cpp)
# Messages cross threads (posted and sent to another thread's window): the ThreadSanitizer build runs these too.
list(APPEND SHIM_TSAN_TESTS src/message_queue_test.cpp)
