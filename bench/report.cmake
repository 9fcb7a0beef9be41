# The report benchmark: 10,000 rows laid out and written to PDF (run: bench_report [rows] [runs]).
add_executable(bench_report ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(bench_report PRIVATE tw_reports)
