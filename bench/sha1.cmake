# SHA-1 of a 64 MiB file through the engine's digest helper, side by side with sha1sum.
cvn_bench(sha1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/sha1.cpp DEPS cvn_engine_util)
