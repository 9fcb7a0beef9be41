# The payment save of the tills, run by hand (bench_sales --help): five lines, stock booking on.
add_executable(bench_sales sales_bench.cpp)
target_link_libraries(bench_sales PRIVATE tw_sales)
