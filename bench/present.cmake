# The scene frame presented to a GTK window under a virtual X server against the same
# frame drawn by the device alone.
pkg_check_modules(BENCH_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
cvn_bench(present_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/present.cpp DEPS cvn_engine_scene cvnplat_testing PkgConfig::BENCH_GTK3)
