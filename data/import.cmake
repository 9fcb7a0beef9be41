# Bringing rows in from spreadsheet files: the reader (.xlsx through Debian's minizip, CSV and
# tab-separated text), the heading mapping, the row checks and the master tables' writes.
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
file(GLOB tw_import_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/import/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/import/*.h)
add_library(tw_import STATIC ${tw_import_sources})
target_link_libraries(tw_import PUBLIC tw_schema tw_base Qt6::Core Qt6::Sql PRIVATE PkgConfig::MINIZIP)
target_link_libraries(tw_app_layers INTERFACE tw_import)
