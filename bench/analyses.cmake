# The analyses against their one-statement floors over a generated shop (run: bench_analyses --help).
add_executable(bench_analyses ${CMAKE_CURRENT_LIST_DIR}/analyses_bench.cpp)
target_link_libraries(bench_analyses PRIVATE tw_stat tw_benchgen)
