# Dialogs from the program's templates with their GTK front, the wizard sheet, the folder browser, the GDI
# pictures dialogs and windows show, and the Program Manager's DDE.
list(APPEND SHIM_SOURCES
    src/dialog.cpp
    src/dialog_gtk.cpp
    src/property_sheet.cpp
    src/folder_browser.cpp
    src/gdi_picture.cpp
    src/dde.cpp)
list(APPEND SHIM_TESTS
    src/dialog_test.cpp
    src/dde_test.cpp)
