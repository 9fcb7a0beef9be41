#pragma once

#include "core/Db.h"

#include <vector>

class TfrmDM;

// The goods receipt against its floor, for bench_sales: the project's whole receipt save
// (stock::saveReceipt, ten lines into store 001 from supplier S01, handled by Z01) and, taking turns
// with it on the same database, the same receipt as the fewest plain statements a hand-written save
// needs, prepared once and reused through the same Qt driver: the three numbers in one upsert, the
// supplier locked (PostgreSQL), header, lines, stock and movements one multi-row statement each, the
// supplier's latest entry read and the entry continuing its running balance written.
namespace benchfloor {

struct Timings
{
    std::vector<double> projectMs;
    std::vector<double> floorMs;
    double projectStatements = 0; // per save: statements run
    double projectPrepared = 0;   // per save: statements prepared (0 once the cache holds them)
    double floorStatements = 0;
};

// The shop needs supplier S01, staff Z01 and store 001; the ten products R01..R10 are added here.
Timings timeReceipts(Db &db, TfrmDM &dm, int runs, int warmUp);

} // namespace benchfloor
