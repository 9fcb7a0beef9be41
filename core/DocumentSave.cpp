#include "core/DocumentSave.h"

#include "core/Log.h"

DocumentSave::DocumentSave(QString what, QString lookupSql)
    : m_what(std::move(what)), m_lookupSql(std::move(lookupSql))
{
}

QString DocumentSave::unknownMessage(const QString &documentNo)
{
    return QStringLiteral("数据库连接中断，无法确定单据%1是否已保存！\n"
                          "请在网络恢复后再次存盘：程序会先查明该单据，不会重复保存。")
        .arg(documentNo);
}

DocumentSave::Outcome DocumentSave::settle(Db &db)
{
    const QString no = m_unsettledNo;
    if (no.isEmpty())
        return {Saved, QString()};
    bool stored = false;
    try {
        // The lookup re-opens the connection; a COMMIT the cut session received is visible once
        // that session has ended.
        db.scalar(QStringLiteral("SELECT 1"));
        if (!db.waitForLostSession()) {
            applog::error(QStringLiteral("save"), QStringLiteral("%1 %2: outcome still unknown (the cut session has not ended)")
                                                      .arg(m_what, no));
            return {Unknown, no};
        }
        stored = db.scalar(m_lookupSql, {no}).isValid();
    } catch (const DbError &e) {
        applog::error(QStringLiteral("save"),
                      QStringLiteral("%1 %2: outcome still unknown: %3").arg(m_what, no, e.text()));
        return {Unknown, no};
    }
    m_unsettledNo.clear();
    if (stored) {
        applog::warning(QStringLiteral("save"), QStringLiteral("%1 %2: settled, it was stored").arg(m_what, no));
        return {Saved, no};
    }
    applog::warning(QStringLiteral("save"), QStringLiteral("%1 %2: settled, it was not stored").arg(m_what, no));
    throw DbError(QStringLiteral("the connection broke at COMMIT; %1 %2 was not stored").arg(m_what, no),
                  DbError::Kind::ConnectionLost, true);
}

DocumentSave::Outcome DocumentSave::run(Db &db, const std::function<QString()> &body)
{
    if (unsettled()) {
        try {
            return settle(db); // stored, or still unknown: nothing is saved again
        } catch (const DbError &) {
            // Not stored: this press saves the document afresh.
        }
    }
    QString no;
    try {
        Transaction tx(db);
        no = body();
        tx.commit();
        return {Saved, no};
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::CommitUnknown)
            throw;
        m_unsettledNo = no;
        applog::error(QStringLiteral("save"),
                      QStringLiteral("%1 %2: commit outcome unknown (%3); looking it up").arg(m_what, no, e.text()));
    }
    return settle(db);
}
