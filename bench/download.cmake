pkg_check_modules(BENCH_MINIZIP REQUIRED IMPORTED_TARGET minizip)
# Update downloader: a 100 MiB patch archive fetched from the loopback HTTP fixture,
# checked and merged into the package, against libcurl writing the same URL to a file plus
# minizip streaming the member into a file.
cvn_bench(bench_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/download.cpp
  DEPS cvn_net_update cvn_engine_package cvn_mkdata httpfixture PkgConfig::BENCH_MINIZIP)
