# Loading a layout of 60 controls (parse and build) against parsing the same file alone.
cvn_bench(layout_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout.cpp DEPS cvn_engine_gui)
