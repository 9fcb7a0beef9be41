#pragma once

#include "data/procs/ReportProcs.h"

#include <QDate>
#include <QString>

// The statistics of the chart windows as plain functions over a connection, so that a window can
// run them on a worker of its own. Each returns at most ten rows of Name (text), Count (quantity),
// Money (sales amount) and Cost (cost of those sales), money as raw ten-thousandths. Sales are net
// of customer returns. Each is one statement, and every condition sits inside both arms of the
// sales-and-returns rows, so the cost rows are read through their product or date index.
namespace procs {

// The top ten products of a category by quantity sold on one day, grouped by product name.
ResultRows rankSalesOfDay(Db &db, const QDate &day, const QString &categoryNo);
// The same for a month number (1 to 12) in any year.
ResultRows rankSalesOfMonth(Db &db, int month, const QString &categoryNo);
// One product's sales per day from ten days before the day to the day, labelled month-day
// ("10-5") and ordered by the label as text.
ResultRows traceProductSalesOfDay(Db &db, const QString &productNo, const QDate &day);
// One product's sales per month number over the month and the ten before it (any year), labelled
// by the number and ordered by the label as text, descending.
ResultRows traceProductSalesOfMonth(Db &db, const QString &productNo, int month);
// The top ten products by stock count: kind 0 store and shelf, 1 store only, 2 shelf only.
ResultRows rankStock(Db &db, int kind);

} // namespace procs
