# The import window, shared by the master tables and the stock imports.
target_sources(tw_menu PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/uImportData.cpp ${CMAKE_CURRENT_SOURCE_DIR}/uImportData.h)
target_link_libraries(tw_menu PUBLIC tw_import)
