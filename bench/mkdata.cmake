# Data tool: building a package from a folder tree of 100,000 files, time and peak memory,
# against tar packing the same tree.
cvn_bench(bench_mkdata SOURCES ${CMAKE_CURRENT_LIST_DIR}/mkdata.cpp DEPS cvn_mkdata)
