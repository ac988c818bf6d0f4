# Zip reader: a 100 MiB member read into memory against minizip streaming it; an archive
# whose directory declares an extra field far past its end.
cvn_bench(bench_zip SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip.cpp DEPS cvn_engine_package cvn_mkdata PkgConfig::BENCH_MINIZIP)
