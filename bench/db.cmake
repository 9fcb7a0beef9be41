# Database benchmarks, run by hand (bench_db --help): a generated shop, saves and reports timed.
# The shop generator is shared with the query benchmark.
add_library(tw_benchgen STATIC db_generate.cpp db_generate.h)
target_link_libraries(tw_benchgen PUBLIC tw_dm)
add_executable(bench_db db_bench.cpp)
target_link_libraries(bench_db PRIVATE tw_benchgen tw_sales)
