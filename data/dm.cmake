# The database-side operations (data/procs) and the shared data module TfrmDM (data/dm).
# Sources are globbed so that further procedure files join the library without editing this file.
file(GLOB tw_dm_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/procs/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/procs/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/dm/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dm/*.h)
add_library(tw_dm STATIC ${tw_dm_sources})
target_link_libraries(tw_dm PUBLIC tw_schema Qt6::Core Qt6::Sql)
target_link_libraries(tw_app_layers INTERFACE tw_dm)
