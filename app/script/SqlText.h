#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The text form of a query result that scripts compare with: rows joined by line breaks,
// columns by '|', text as stored, numbers in their shortest decimal form, NULL empty,
// date-times as yyyy-MM-dd HH:mm:ss. The same data reads the same on both engines.
namespace script {

QString valueText(const QVariant &value, QMetaType columnType = QMetaType());
// Runs the statement on the connection; throws std::runtime_error with the database's text.
QString queryText(const QSqlDatabase &db, const QString &sql);
// "12.5000" -> "12.5", "-0.0" -> "0", "3." -> "3"; other text unchanged.
QString shortestDecimal(const QString &number);

} // namespace script
