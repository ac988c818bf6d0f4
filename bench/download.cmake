pkg_check_modules(BENCH_MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Update downloader: a 100 MiB patch archive fetched from the loopback HTTP fixture,
# checked and merged into the package, against curl writing the same URL to a file plus
# unzip -p of it.
cvn_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/download.cpp
  DEPS cvn_net_update cvn_engine_package cvn_mkdata httpfixture PkgConfig::BENCH_MINIZIP)
