#pragma once

#include "core/Db.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <utility>

// What the hand-written floors of the benchmarks share: statements prepared once on the driver's own
// connection and reused, every statement counted (on PostgreSQL each is one round trip), and the
// floor's own number series ('flr' in place of an operator) taken as the project takes its numbers.
namespace benchfloor {

class FloorStatements
{
public:
    qint64 statements() const { return m_statements; }

protected:
    FloorStatements(QSqlDatabase handle, bool postgres, QString name)
        : m_db(handle), m_postgres(postgres), m_name(std::move(name))
    {
        prepare(m_serial, QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO) VALUES (?, 'flr', %1, 1) "
                                         "ON CONFLICT (STYPE, BNNO, SDATE) DO UPDATE SET LASTNO = SERIALNO.LASTNO + 1 "
                                         "RETURNING LASTNO, SDATE")
                                .arg(today()));
    }

    QString today() const
    {
        return m_postgres ? QStringLiteral("to_char(LOCALTIMESTAMP,'YYYYMMDD')")
                          : QStringLiteral("strftime('%Y%m%d','now','localtime')");
    }
    QString now() const
    {
        return m_postgres ? QStringLiteral("LOCALTIMESTAMP(0)") : QStringLiteral("datetime('now','localtime')");
    }

    void prepare(QSqlQuery &q, const QString &sql)
    {
        q = QSqlQuery(m_db);
        if (!q.prepare(sql))
            throw DbError(m_name + QStringLiteral(": ") + q.lastError().text());
    }
    static void bind(QSqlQuery &q, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
    }
    void requireOneRow(QSqlQuery &q) const
    {
        if (q.numRowsAffected() != 1)
            throw DbError(m_name + QStringLiteral(": refused, not enough left for ") + q.lastQuery());
    }
    void exec(QSqlQuery &q)
    {
        ++m_statements;
        if (!q.exec())
            throw DbError(m_name + QStringLiteral(": ") + q.lastError().text() + QStringLiteral(" in ") + q.lastQuery());
    }
    void run(const QString &sql)
    {
        ++m_statements;
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            throw DbError(m_name + QStringLiteral(": ") + q.lastError().text());
    }
    // SQLite's BEGIN IMMEDIATE takes the write lock for the whole save, as the project's does.
    void begin() { run(QStringLiteral("BEGIN") + (m_postgres ? QString() : QStringLiteral(" IMMEDIATE"))); }
    QString serial(const QString &type)
    {
        m_serial.bindValue(0, type);
        exec(m_serial);
        m_serial.next();
        const QString no = type + m_serial.value(1).toString() + QStringLiteral("flr")
                           + QString::number(m_serial.value(0).toInt()).rightJustified(3, u'0');
        m_serial.finish();
        return no;
    }

    QSqlDatabase m_db;
    bool m_postgres;

private:
    QString m_name;
    qint64 m_statements = 0;
    QSqlQuery m_serial;
};

} // namespace benchfloor
