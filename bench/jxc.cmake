# The purchase-sale-stock summary benchmark: one month and one year over a generated shop (run: bench_jxc --help).
add_executable(bench_jxc ${CMAKE_CURRENT_LIST_DIR}/jxc_bench.cpp)
target_link_libraries(bench_jxc PRIVATE tw_stat tw_benchgen)
