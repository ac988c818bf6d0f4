# One frame of a star system (3 suns, 20 haloed planets, 100 moving fleets) at 914 x 685
# headless, against SDL2's software renderer drawing as many alpha sprites of the same sizes.
find_package(SDL2 REQUIRED)
cvn_bench(starmap_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/starmap.cpp
  DEPS cvn_game_maps cvn_engine_scene cvn_mkdata SDL2::SDL2)
