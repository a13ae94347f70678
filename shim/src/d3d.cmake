# Direct3D on the DirectDraw stand-in: the IDirect3D interface and its device enumeration.
list(APPEND SHIM_SOURCES src/d3d.cpp)
list(APPEND SHIM_TESTS src/d3d_test.cpp)
# d3d.cpp installs DirectDraw's QueryInterface hook at start-up; nothing else needs to reference it.
list(APPEND SHIM_LIBS "-Wl,--undefined=shim_d3d_anchor")
