#pragma once

#include "core/Settings.h"
#include "data/procs/TableCopy.h"

#include <QList>
#include <QString>

#include <optional>

// The data upload's work without a screen: where the two databases are set up, and the words of
// its result.
namespace movedata {

// The DATABASE section of a settings file written like SysSet.ini (Engine, Path, Host, Port, Name,
// User, Password). Nothing when the file does not exist.
std::optional<DbConfig> readDbConfig(const QString &iniPath);

// The settings files named in SysSet.ini (STUDIO keys MoveSource and MoveDest), relative to its
// folder; the destination defaults to SysSet.ini itself, the source to nothing.
QString defaultSourceIni();
QString defaultDestIni();

// A list entry's copy mode as the copy takes it: "batAppendUpdate" or "batAppend".
std::optional<TableCopy::Mode> modeOf(const QString &mode);

// "BPRODUCT → BPRODUCT：新增1行，更新1行" per table, and the failure with its cause.
QString summaryText(const TableCopy::Summary &summary, const QList<TableCopy::Table> &tables);

} // namespace movedata
