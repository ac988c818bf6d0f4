# The launcher's check of an installation against "clientup.lst": 2,000 files of 512 KiB
# (1 GiB) against sha1sum over the same files.
cvn_bench(bench_launchercheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/launchercheck.cpp DEPS cvn_net_update cvn_mkdata)
