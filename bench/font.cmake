# Glyph rasterising (first time and cached) and drawing text per character, against
# drawing the same number of 16 x 16 sprites.
cvn_bench(font_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/font.cpp DEPS cvn_engine_scene)
