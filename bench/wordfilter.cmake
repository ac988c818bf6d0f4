# Checking and masking a chat line against 5,000 banned words, against a plain find loop.
cvn_bench(wordfilter SOURCES ${CMAKE_CURRENT_LIST_DIR}/wordfilter.cpp DEPS cvn_game_shell)
