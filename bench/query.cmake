# The query window benchmark: the sale-line query opened over a million rows (run: bench_query --help).
add_executable(bench_query ${CMAKE_CURRENT_LIST_DIR}/query_bench.cpp)
target_link_libraries(bench_query PRIVATE tw_query tw_benchgen)
