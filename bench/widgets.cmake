# A frame with a list of 10,000 rows against one of 20 rows, and with an edit box holding
# 100,000 characters against one holding 100.
cvn_bench(widgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets.cpp DEPS cvn_engine_gui)
