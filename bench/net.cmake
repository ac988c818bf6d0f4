# Network client: messages per second from the test game server through the reactor thread,
# unscrambling, queueing and dispatch, against a plain socket reader; the scrambler alone.
cvn_bench(bench_net SOURCES ${CMAKE_CURRENT_LIST_DIR}/net.cpp DEPS cvn_net testserver)
