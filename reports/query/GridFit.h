#pragma once

#include <functional>

class QString;
class QTableView;

// Column widths of a result grid from what it shows: each column as wide as the widest of its
// heading, the texts of the first rows and its declared width in the schema (GBK bytes, a digit's
// width each), within a cap. Only the first rows are measured, so that a large result costs no
// more than a small one.
namespace query {

constexpr int FitRows = 256;
constexpr int FitMinWidth = 40;
constexpr int FitMaxWidth = 400;
// A long declared width (a remark of 200 bytes) asks for no more than this many.
constexpr int FitMaxSchemaBytes = 30;

// The declared width in GBK bytes of grid column `column`, 0 when not known.
using SchemaWidth = std::function<int(int column)>;
// The declared width of a column of that name (views keep the tables' names), 0 when unknown.
int schemaWidthOf(const QString &columnName);

void fitColumns(QTableView *grid, const SchemaWidth &schemaWidth = {}, int rows = FitRows);
// Fits the columns now and again whenever the grid's model is reset (a new result).
void fitColumnsOnReset(QTableView *grid, SchemaWidth schemaWidth = {});

} // namespace query
