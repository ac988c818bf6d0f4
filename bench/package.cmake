# Package file system: mounting 10,000 entries, and reading packaged files against the
# same bytes read from loose files.
cvn_bench(bench_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/package.cpp DEPS cvn_engine_package cvn_mkdata)
