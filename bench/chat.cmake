# Adding 1,000 chat lines of 500 characters (wrapped by glyph widths into list rows)
# against measuring the same texts once with the glyph font.
cvn_bench(chat_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat.cpp DEPS cvn_game_social cvn_game_session cvn_mkdata)
