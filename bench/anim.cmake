# Scripted sprites: the per-frame action call of 1,000 scripted sprites against an empty
# C++ callback; particles: 10,000 live particles updated and drawn against 10,000 plain
# sprites drawn.
cvn_bench(anim_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/anim.cpp DEPS cvn_engine_scene cvn_mkdata)
