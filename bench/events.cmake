# Delivery of queued named events against a plain deque of the same strings.
cvn_bench(events SOURCES ${CMAKE_CURRENT_LIST_DIR}/events.cpp DEPS cvn_engine_core)
