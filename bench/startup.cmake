# Start-up: process start to the title screen with an empty update list (headless), and the
# resident memory there, against the bare start and end of the program (empty command line).
cvn_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp DEPS cvn_world)
