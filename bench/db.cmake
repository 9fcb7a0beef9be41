# Database benchmarks, run by hand (bench_db --help): a generated shop, saves and reports timed.
add_executable(bench_db db_bench.cpp db_generate.cpp db_generate.h)
target_link_libraries(bench_db PRIVATE tw_dm)
