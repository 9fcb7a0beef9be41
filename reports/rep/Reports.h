#pragma once

#include "reports/rep/uBaseReport.h"
#include "reports/rep/uRepSell.h"
#include "reports/rep/uReportFamily.h"

#include <QStringList>

#include <memory>

namespace reports {

// Creates a printed report by its class name ("TfrmRepInStore"), for windows that name their
// report as data; nullptr for an unknown name.
std::unique_ptr<TfrmBaseReport> createReport(const QString &className, Db *db, QObject *owner = nullptr);
// Every class name createReport knows.
QStringList reportClassNames();

} // namespace reports
