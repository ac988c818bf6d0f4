# One frame of a 5,000-node scene at 1024 x 768 against drawing the same quads directly
# on the device, and the pointer-over test of a cursor move.
cvn_bench(scene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene.cpp DEPS cvn_engine_scene)
