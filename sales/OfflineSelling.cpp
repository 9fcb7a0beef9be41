#include "sales/OfflineSelling.h"

#include "core/DocumentSave.h"
#include "core/Log.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"

#include <QDateTime>
#include <QSqlQuery>

namespace sales::offline {

SyncReport sendWaiting(Db &server, TfrmDM &dm, Journal &journal, const std::function<void(const QString &)> &confirmed)
{
    SyncReport report;
    const QList<Journal::Entry> entries = journal.waiting();
    DocumentSave saver = makeSaleSaver();
    qsizetype i = 0;
    for (; i < entries.size(); ++i) {
        const SaleDocument &doc = entries.at(i).doc;
        SaveResult r = saveSale(server, dm, doc, saver);
        if (r.status == SaveStatus::Failed) {
            // Two copies on one journal may race to the same number: the loser's insert is refused, and
            // the number is then found stored.
            try {
                if (server.scalar(QStringLiteral("SELECT 1 FROM XSB WHERE XSNO = ?"), {doc.offlineSaleNo}).isValid())
                    r.status = SaveStatus::AlreadyStored;
            } catch (const DbError &) {
            }
        }
        if (r.status == SaveStatus::Saved)
            ++report.sent;
        else if (r.status == SaveStatus::AlreadyStored)
            ++report.alreadyStored;
        else {
            report.stoppedBy = r.status;
            report.stoppedAt = doc.offlineSaleNo;
            report.error = r.error;
            applog::warning(QStringLiteral("offline"), QStringLiteral("sending offline sale %1 stopped (%2): %3")
                                                           .arg(doc.offlineSaleNo, saveMessage(r.status), r.error));
            break;
        }
        report.shortfalls += int(r.shortfalls.size());
        if (confirmed)
            confirmed(doc.offlineSaleNo);
        // Confirmed by the server: only now does the sale leave the journal.
        journal.remove(doc.offlineSaleNo);
    }
    report.left = journal.waitingCount();
    return report;
}

QString shopIdentity(Db &server)
{
    return server.scalar(QStringLiteral("SELECT DPBS FROM DPBSB")).toString();
}

void topUpNumbers(Db &server, Journal &journal, const QString &operatorNo, int keep)
{
    // An SQLite shop never sells offline: its numbers are not reserved.
    if (!server.isPostgres())
        return;
    const int free = journal.freeNumbers(operatorNo);
    if (free * 2 >= keep)
        return;
    const procs::SerialBlock block
        = procs::reserveSerialBlock(server, operatorNo, QStringLiteral("X"), keep - free, journal.db().config().path.right(40));
    journal.addNumbers(operatorNo, block.numbers);
}

Selling &Selling::instance()
{
    static Selling selling;
    return selling;
}

Journal::OpenResult Selling::openJournal(const QString &path, const QString &shopId)
{
    m_journal = std::make_unique<Journal>();
    return m_journal->open(path, shopId);
}

void Selling::closeJournal()
{
    m_journal.reset();
    m_offline = false;
}

QString Selling::atLogin(Db &server, const QString &operatorNo, const QString &unitName, const QString &unitTel,
                         const QString &unitOther)
{
    if (!server.isPostgres())
        return {};
    QString message;
    try {
        const QString shop = shopIdentity(server);
        if (shop.isEmpty())
            return {};
        if (!available() || m_journal->path() != Journal::defaultPath(server.config())) {
            const Journal::OpenResult opened = openJournal(Journal::defaultPath(server.config()), shop);
            message = opened.message;
        }
        m_offline = false;
        m_journal->refreshSnapshot(server, unitName, unitTel, unitOther);
        topUpNumbers(server, *m_journal, operatorNo);
        if (TfrmDM *dm = TfrmDM::instance(); dm && m_journal->waitingCount() > 0) {
            const SyncReport report = sendWaiting(server, *dm, *m_journal);
            if (!report.complete() && message.isEmpty())
                message = QStringLiteral("脱机销售还有%1笔未能上传，请与管理员联系！").arg(report.left);
        }
    } catch (const DbError &e) {
        applog::error(QStringLiteral("offline"), QStringLiteral("offline selling not prepared: %1").arg(e.text()));
        return message;
    }
    return message;
}

QString unknownProductMessage(const QString &code)
{
    return QStringLiteral("脱机销售：商品%1不在本机商品资料中，不能脱机销售！").arg(code);
}

SaveResult Selling::saveOffline(const SaleDocument &doc)
{
    SaveResult result;
    result.status = SaveStatus::Failed;
    if (!available()) {
        result.amountMessage = QStringLiteral("本机没有脱机销售文件，不能脱机销售！");
        return result;
    }
    try {
        for (const SaleLine &line : doc.lines) {
            if (!m_journal->db().scalar(QStringLiteral("SELECT 1 FROM SPB WHERE SPNO = ?"), {line.code}).isValid()) {
                result.amountMessage = unknownProductMessage(line.code);
                return result;
            }
        }
        const auto number = m_journal->storeSale(doc, QDateTime::currentDateTime());
        if (!number) {
            result.amountMessage = QStringLiteral("脱机销售单号已用完，请连接服务器后再销售！");
            return result;
        }
        result.status = SaveStatus::Saved;
        result.saleNo = *number;
    } catch (const DbError &e) {
        result.error = e.text();
        applog::error(QStringLiteral("offline"), QStringLiteral("offline sale not stored: %1").arg(e.text()));
    }
    return result;
}

SyncReport Selling::trySync(Db &server, TfrmDM &dm, const QString &operatorNo)
{
    SyncReport report;
    if (!available())
        return report;
    report = sendWaiting(server, dm, *m_journal);
    if (report.complete()) {
        m_offline = false;
        try {
            m_journal->refreshSnapshot(server, m_journal->shopHeader(QStringLiteral("NAME")),
                                       m_journal->shopHeader(QStringLiteral("TEL")),
                                       m_journal->shopHeader(QStringLiteral("DL")));
            topUpNumbers(server, *m_journal, operatorNo);
        } catch (const DbError &e) {
            applog::warning(QStringLiteral("offline"), QStringLiteral("snapshot not refreshed: %1").arg(e.text()));
        }
    }
    return report;
}

QString Selling::dayEndRefusal(const QString &cashierNo) const
{
    if (!available() || cashierNo.isEmpty())
        return {};
    int waiting = 0;
    try {
        waiting = m_journal->waitingCount(cashierNo);
    } catch (const DbError &) {
        return QStringLiteral("脱机销售文件无法读取，不能日结，请与管理员联系！");
    }
    if (waiting == 0)
        return {};
    return QStringLiteral("该收银员还有%1笔脱机销售未上传，上传后才能日结！").arg(waiting);
}

std::optional<QString> Selling::commandGate(Db &server, const QString &command, const QString &operatorNo)
{
    if (!isOffline())
        return std::nullopt;
    if (server.reconnect()) {
        if (TfrmDM *dm = TfrmDM::instance())
            trySync(server, *dm, operatorNo);
        if (!isOffline())
            return std::nullopt;
    }
    if (command != kRetailTillCommand)
        return kNeedsServer;
    return snapshotRight(operatorNo, command) ? QString() : QStringLiteral("您没有使用此功能的权限！");
}

bool Selling::snapshotRight(const QString &operatorNo, const QString &command) const
{
    if (!available() || operatorNo.isEmpty())
        return false;
    try {
        QSqlQuery q = m_journal->db().exec(QStringLiteral("SELECT RSRIGHT FROM SYSRIGHTSET WHERE BNNO = ? AND RSFUN = ?"),
                                           {operatorNo, command});
        return q.next() && q.value(0).toInt() != 0;
    } catch (const DbError &) {
        return false;
    }
}

QString Selling::statusText() const
{
    if (!available())
        return {};
    const int waiting = m_journal->waitingCount();
    if (!m_offline && waiting == 0)
        return {};
    return QStringLiteral("脱机销售 待上传%1笔").arg(waiting);
}

} // namespace sales::offline
