# Direct3D on the DirectDraw stand-in: IDirect3D and its devices, viewports, materials, execute buffers and
# textures, drawn by the stand-in's reference rasterizer.
list(APPEND SHIM_SOURCES src/d3d.cpp src/d3d_device.cpp src/d3d_raster.cpp)
list(APPEND SHIM_TESTS src/d3d_test.cpp)
# d3d.cpp installs DirectDraw's QueryInterface hook at start-up; nothing else needs to reference it.
list(APPEND SHIM_LIBS "-Wl,--undefined=shim_d3d_anchor")
