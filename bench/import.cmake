# The product import against one multi-row insert of the same rows (run: bench_import --help in the source).
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(bench_import PRIVATE tw_import tw_testsupport PkgConfig::XLSXWRITER)
