# The payment save of the tills and the goods receipt, each against its hand-written floor, run by
# hand (bench_sales --help): five sale lines with stock booking on, ten receipt lines.
add_executable(bench_sales sales_bench.cpp sale_floor.cpp sale_floor.h receipt_floor.cpp receipt_floor.h
               floor_statements.h)
target_link_libraries(bench_sales PRIVATE tw_sales tw_stock)
# Many tills on one PostgreSQL server, the project's save and the hand-written floor's, against
# pgbench's TPC-B with as many clients, run by hand (bench_tills --help).
add_executable(bench_tills tills_bench.cpp sale_floor.cpp sale_floor.h floor_statements.h)
target_link_libraries(bench_tills PRIVATE tw_sales)
