# Sprite drawing and full-screen clears of the software device against SDL2's software renderer.
find_package(SDL2 REQUIRED)
cvn_bench(gfx_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gfx.cpp DEPS cvnplat SDL2::SDL2)
