# Sending the offline journal against the online save of the same sales, run by hand (bench_offline --help).
add_executable(bench_offline offline_bench.cpp)
target_link_libraries(bench_offline PRIVATE tw_sales)
