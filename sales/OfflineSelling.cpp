/*
 * Prepares a till to sell without its server, lets it do so from the journal, and sends the stored
 * sales when the server answers again. atLogin opens the journal, refreshes its snapshot, tops up
 * the numbers and sends what is pending. commandGate switches to offline selling when the
 * connection is lost, saveOffline stores sales meanwhile, and trySync sends them and ends the
 * offline state once the report is complete. The Selling instance shares m_journal and m_offline
 * between these steps, while sendWaiting does the sending and drops only sales the server has.
 */
#include "sales/OfflineSelling.h"

#include "core/DocumentSave.h"
#include "core/Log.h"
#include "data/dm/uDM.h"
#include "data/procs/Procedures.h"
#include "sales/HeldSales.h"

#include <QDateTime>
#include <QSqlQuery>

namespace sales::offline {

// A returned text is a refusal, nullopt means success. doc is changed only on success. The lines
// are judged by the tenders the server has at sending, so a sale accepted at the till can still be
// refused here.
std::optional<QString> rebuildSplit(SaleDocument &doc, const QList<TenderLine> &lines, const QList<Tender> &serverTenders)
{
    SplitPayment split(doc.kind, doc.due, serverTenders);
    split.setLines(lines);
    const TenderVerdict verdict = split.check();
    if (verdict != TenderVerdict::Ok) {
        // Finds the first code the server's list lacks. It is used only for UnknownTender; other
        // verdicts bring their own message.
        QString code;
        for (const TenderLine &l : lines) {
            if (!split.tender(l.code)) {
                code = l.code;
                break;
            }
        }
        const QString why = verdict == TenderVerdict::UnknownTender
                                ? QStringLiteral("付款方式%1已停用或不存在").arg(code)
                                : split.message(verdict);
        return QStringLiteral("脱机销售%1不能上传：%2，请与管理员联系！").arg(doc.offlineSaleNo, why);
    }
    // Takes the place of the amount read from the journal, and has to be read before split is
    // moved away.
    doc.handed = split.tendered();
    doc.split = std::move(split);
    return std::nullopt;
}

namespace {

// One journal sale through saveSale, its split rebuilt first against the server's tenders (read at the
// first sale that has tender lines). A refused split is BadAmount with the refusal as its message.
SaveResult sendOne(Db &server, TfrmDM &dm, const Journal::Entry &entry, DocumentSave &saver,
                   std::optional<QList<Tender>> &serverTenders)
{
    // A copy, because rebuildSplit fills in the split that decode left empty and the journal entry
    // stays as read.
    SaleDocument doc = entry.doc;
    SaveResult r;
    if (!entry.tenders.isEmpty()) {
        try {
            // The optional lives in sendWaiting, so one read serves the whole run. A list that was
            // read but is empty counts as read too.
            if (!serverTenders)
                serverTenders = readTenders(server);
        } catch (const DbError &e) {
            // The difference matters to the caller: sendWaiting looks a Failed sale up on the
            // server, but does not after a lost connection.
            r.status = e.connectionLost() ? SaveStatus::ConnectionLost : SaveStatus::Failed;
            r.error = QStringLiteral("tenders unreadable: ") + e.text();
            return r;
        }
        if (const auto refusal = rebuildSplit(doc, entry.tenders, *serverTenders)) {
            r.status = SaveStatus::BadAmount;
            r.amountMessage = *refusal;
            r.error = *refusal;
            return r;
        }
    }
    return saveSale(server, dm, doc, saver);
}

// The held sales cleared offline, each discarded in its own transaction with its audit row, as the
// till that recalled it. A lost connection keeps the rest for the next send.
void sendDiscards(Db &server, Journal &journal, SyncReport &report)
{
    // discards returns a finished list, so rows can be removed while looping over it.
    for (const Journal::Discard &d : journal.discards()) {
        try {
            // false is not an error: nothing is left for this till to discard, so the record is
            // removed below just as after a success.
            if (held::discard(server, d.heldId, d.till))
                ++report.discarded;
            else
                applog::info(QStringLiteral("offline"),
                             QStringLiteral("held sale %1 cleared offline by %2: gone or taken by another till, nothing discarded")
                                 .arg(d.heldId)
                                 .arg(d.operatorNo));
        } catch (const DbError &e) {
            applog::warning(QStringLiteral("offline"),
                            QStringLiteral("held sale %1 cleared offline not discarded yet: %2").arg(d.heldId).arg(e.text()));
            // With the connection gone the remaining discards would fail as well. Any other error
            // concerns this one only, and the loop goes on.
            if (e.connectionLost())
                return;
            continue; // refused: kept, tried again at the next send
        }
        // Removed only after the server's part is done. If the program ends between the two, the
        // next send finds the held sale gone and clears the record then.
        journal.removeDiscard(d.seq);
    }
}

} // namespace

// Sends in the order of sale and stops at the first one that is neither saved nor already stored,
// so no later sale overtakes it. With three waiting and the second refused, sent is 1, stoppedAt
// names the second and left is 2.
SyncReport sendWaiting(Db &server, TfrmDM &dm, Journal &journal, const std::function<void(const QString &)> &confirmed)
{
    SyncReport report;
    const QList<Journal::Entry> entries = journal.waiting();
    DocumentSave saver = makeSaleSaver();
    std::optional<QList<Tender>> serverTenders;
    for (const Journal::Entry &entry : entries) {
        const SaleDocument &doc = entry.doc;
        SaveResult r = sendOne(server, dm, entry, saver, serverTenders);
        // Only these two results mean that the number may be on the server already. After
        // ConnectionLost or Unknown there is no look-up, and the sale waits for the next send.
        if (r.status == SaveStatus::Failed || r.status == SaveStatus::BadAmount) {
            // Two copies on one journal may race to the same number: the loser's insert is refused, and
            // the number is then found stored. A sale stored by an earlier send whose tender has since
            // been withdrawn is found stored the same way.
            try {
                // If this query fails too, r keeps its status and the run stops at this sale.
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
            report.message = r.amountMessage;
            applog::warning(QStringLiteral("offline"), QStringLiteral("sending offline sale %1 stopped (%2): %3")
                                                           .arg(doc.offlineSaleNo, saveMessage(r.status), r.error));
            break;
        }
        report.shortfalls += int(r.shortfalls.size());
        // Called before the removal. If it throws, the sale is still in the journal and is sent
        // again later, so the callback must bear the same number twice.
        if (confirmed)
            confirmed(doc.offlineSaleNo);
        // Confirmed by the server: only now does the sale leave the journal.
        journal.remove(doc.offlineSaleNo);
    }
    // A refused sale does not hold back the discards; a lost connection or an unknown outcome
    // does.
    if (report.stoppedBy != SaveStatus::ConnectionLost && report.stoppedBy != SaveStatus::Unknown)
        sendDiscards(server, journal, report);
    // Counted afresh from the file, so a sale stored by another program during the run is
    // included.
    report.left = journal.waitingCount();
    report.aside = journal.asideCount();
    return report;
}

// Empty for an empty list, which callers use as the sign that there is nothing to show.
QString asideNotice(const QStringList &saleNos)
{
    if (saleNos.isEmpty())
        return {};
    return QStringLiteral("脱机销售%1无法读取，已另存在脱机销售文件中，未上传，请与管理员联系！").arg(saleNos.join(u'、'));
}

// Empty when the table has no row; atLogin then leaves the till without preparing a journal.
QString shopIdentity(Db &server)
{
    return server.scalar(QStringLiteral("SELECT DPBS FROM DPBSB")).toString();
}

void topUpNumbers(Db &server, Journal &journal, const QString &operatorNo, int keep)
{
    // An SQLite shop never sells offline: its numbers are not reserved.
    if (!server.isPostgres())
        return;
    // Refills only below half the wanted stock. With keep at 100, 50 free numbers are left alone,
    // while 49 lead to a block of 51, which brings the stock back to 100.
    const int free = journal.freeNumbers(operatorNo);
    if (free * 2 >= keep)
        return;
    // Reserved on the server first and recorded in the journal next, so a failure in between
    // leaves those numbers unused. The last 40 characters of the path are passed along because the
    // telling part, offline- with its twelve digits, stands at the end.
    const procs::SerialBlock block
        = procs::reserveSerialBlock(server, operatorNo, QStringLiteral("X"), keep - free, journal.db().config().path.right(40));
    journal.addNumbers(operatorNo, block.numbers);
}

Selling &Selling::instance()
{
    static Selling selling;
    return selling;
}

// The previous journal is destroyed before the new one opens, so a reference taken from its db()
// is no longer valid after this call.
Journal::OpenResult Selling::openJournal(const QString &path, const QString &shopId)
{
    m_journal = std::make_unique<Journal>();
    return m_journal->open(path, shopId);
}

// available tells whether the snapshot could be asked at all, found whether it knows the operator.
// The password is not compared here; the stored hash is only handed back.
TfrmBaseDataModule::OfflineOperator Selling::offlineOperator(const DbConfig &server, const QString &operatorNo)
{
    TfrmBaseDataModule::OfflineOperator op;
    // Only a shop on a server sells offline.
    if (server.engine != DbConfig::Engine::Postgres)
        return op;
    if (!available()) {
        // Kept local until it has opened, so a refused file does not become m_journal. An accepted
        // one stays for the selling that follows the login.
        auto journal = std::make_unique<Journal>();
        if (!journal->openExisting(Journal::defaultPath(server)))
            return op;
        m_journal = std::move(journal);
    }
    try {
        if (!m_journal->hasSnapshot())
            return op;
        QSqlQuery q = m_journal->db().exec(QStringLiteral("SELECT BNNAME, BNPOST, BNPASSWORD FROM BMAN WHERE BNNO = ?"),
                                           {operatorNo});
        op.available = true;
        if (q.next()) {
            op.found = true;
            op.name = q.value(0).toString();
            op.post = q.value(1).toString();
            op.passwordHash = q.value(2).toString();
        }
    } catch (const DbError &e) {
        applog::error(QStringLiteral("offline"), QStringLiteral("offline login: journal unreadable: %1").arg(e.text()));
        // Cleared again, as the error may come after available was set.
        op.available = false;
    }
    return op;
}

// The offline state ends with the journal, since without one there is nowhere to store a sale.
void Selling::closeJournal()
{
    m_journal.reset();
    m_offline = false;
}

// The order counts: the right shop's journal has to be open before the snapshot and numbers are
// written to it. A DbError is logged and not passed on, and the caller gets the message gathered
// so far; an empty text means nothing to report.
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
        // A journal opened for a login without the server was not checked against the shop yet.
        if (!available() || m_journal->path() != Journal::defaultPath(server.config()) || m_journal->shopId() != shop) {
            // Reached when the path or the shop differs. A journal of another shop is not handled
            // here: open finds the difference, moves the file aside and supplies the message.
            const Journal::OpenResult opened = openJournal(Journal::defaultPath(server.config()), shop);
            message = opened.message;
        }
        // The server has just answered, so the till starts online even if the sending below leaves
        // sales behind.
        m_offline = false;
        m_journal->refreshSnapshot(server, unitName, unitTel, unitOther);
        topUpNumbers(server, *m_journal, operatorNo);
        // Without a data module nothing is sent, and the sales stay in the journal.
        if (TfrmDM *dm = TfrmDM::instance(); dm && m_journal->pendingCount() > 0) {
            const SyncReport report = sendWaiting(server, *dm, *m_journal);
            if (!report.complete() && message.isEmpty()) {
                message = QStringLiteral("脱机销售还有%1笔未能上传，请与管理员联系！").arg(report.left);
                if (!report.message.isEmpty())
                    message += u'\n' + report.message;
            }
        }
        // Added to whatever message is there, and repeated at each login while ASIDE has entries.
        if (const QString aside = asideNotice(m_journal->asideNumbers()); !aside.isEmpty())
            message += (message.isEmpty() ? QString() : QStringLiteral("\n")) + aside;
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

// The status starts as Failed and becomes Saved only after storeSale has returned a number, so
// each early return and exception reads as a failure. Refusals put their text in amountMessage,
// database errors in error.
SaveResult Selling::saveOffline(const SaleDocument &doc)
{
    SaveResult result;
    result.status = SaveStatus::Failed;
    if (!available()) {
        result.amountMessage = QStringLiteral("本机没有脱机销售文件，不能脱机销售！");
        return result;
    }
    // Tenders and products are tested before storeSale, so a refused sale uses up no reserved
    // number.
    if (doc.split) {
        for (const TenderLine &t : doc.split->lines()) {
            if (const auto refused = tenderRefusal(t.code)) {
                result.amountMessage = *refused;
                applog::warning(QStringLiteral("offline"), QStringLiteral("offline sale refused: tender %1").arg(t.code));
                return result;
            }
        }
    }
    try {
        // One code missing from the snapshot refuses the whole sale.
        for (const SaleLine &line : doc.lines) {
            if (!m_journal->db().scalar(QStringLiteral("SELECT 1 FROM SPB WHERE SPNO = ?"), {line.code}).isValid()) {
                result.amountMessage = unknownProductMessage(line.code);
                return result;
            }
        }
        const auto number = m_journal->storeSale(doc, QDateTime::currentDateTime());
        // The pool is refilled only by topUpNumbers, which needs the server, so trying again
        // offline gives the same answer.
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

// Only the stored-value tender is refused here. Other codes pass and are judged at sending, when
// rebuildSplit holds them against the server's list.
std::optional<QString> Selling::tenderRefusal(const QString &tenderCode)
{
    if (tenderCode == kStoredValueTender)
        return kNoStoredValueOffline;
    return std::nullopt;
}

// An incomplete report leaves m_offline as it was, so a sale that cannot be sent keeps an offline
// till offline. Once all is sent, a failed refresh is only logged: the sales are on the server and
// the older snapshot is still there.
SyncReport Selling::trySync(Db &server, TfrmDM &dm, const QString &operatorNo)
{
    SyncReport report;
    if (!available())
        return report;
    report = sendWaiting(server, dm, *m_journal);
    if (report.complete()) {
        m_offline = false;
        try {
            // The header is read back from the journal and written again unchanged, as the caller
            // has none to give; empty texts here would wipe it.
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

// An empty text lets the day end go on. Only this cashier's sales count, and those set aside are
// named before those waiting: with one aside and two waiting, the text speaks of the one.
QString Selling::dayEndRefusal(const QString &cashierNo) const
{
    if (!available() || cashierNo.isEmpty())
        return {};
    int waiting = 0;
    int aside = 0;
    try {
        waiting = m_journal->waitingCount(cashierNo);
        aside = m_journal->asideCount(cashierNo);
    } catch (const DbError &) {
        // With the counts unreadable nobody can tell whether sales are missing, so the answer is a
        // refusal.
        return QStringLiteral("脱机销售文件无法读取，不能日结，请与管理员联系！");
    }
    // A sale set aside as unreadable is not on the server: its takings would be missing from the day.
    if (aside > 0)
        return QStringLiteral("该收银员有%1笔脱机销售无法读取，未上传，请与管理员联系后再日结！").arg(aside);
    if (waiting == 0)
        return {};
    return QStringLiteral("该收银员还有%1笔脱机销售未上传，上传后才能日结！").arg(waiting);
}

// The local tests come first, so the server is not waited for when selling offline is impossible
// anyway.
bool Selling::serverGone(Db &server)
{
    // Only a shop on a server sells offline, and only from a snapshot.
    if (!server.isPostgres() || !available())
        return false;
    try {
        if (!m_journal->hasSnapshot())
            return false;
    } catch (const DbError &e) {
        applog::error(QStringLiteral("offline"), QStringLiteral("journal unreadable: %1").arg(e.text()));
        return false;
    }
    // A statement that may be run again: a connection found broken is re-opened (a few tries) before
    // this gives up.
    try {
        server.scalar(QStringLiteral("SELECT 1"));
        return false;
    } catch (const DbError &e) {
        // Another kind of error does not show that the server is gone, so the till stays online.
        return e.connectionLost();
    }
}

// The result has three forms: nullopt leaves the command to its usual path, an empty text opens it
// offline, and any other text is the reason it is refused.
std::optional<QString> Selling::commandGate(Db &server, const QString &command, const QString &operatorNo)
{
    if (!isOffline()) {
        // The connection went under the open main window: the retail till opens selling offline (as after
        // a login from the journal); every other command keeps its usual path.
        if (command != kRetailTillCommand || !serverGone(server))
            return std::nullopt;
        applog::warning(QStringLiteral("offline"),
                        QStringLiteral("the server cannot be reached: the retail till opens selling offline"));
        // Set before the right is tested, so even a refused operator leaves the till offline, and
        // the next command goes through the reconnect below.
        m_offline = true;
        return snapshotRight(operatorNo, command) ? QString() : QStringLiteral("您没有使用此功能的权限！");
    }
    // While offline, each command first tries the server. A connection alone is not enough: only
    // when trySync has ended the offline state does the command take its usual path.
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

// A missing journal, operator or row, a zero RSRIGHT and a read error all give false, so a right
// that cannot be proved is not granted.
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

// While offline the count is shown even at 0; online it appears only when sales are waiting.
// Entries set aside are added in both cases, and an empty text means nothing to show.
QString Selling::statusText() const
{
    if (!available())
        return {};
    int waiting = 0;
    QString aside;
    try {
        waiting = m_journal->waitingCount();
        aside = asideNotice(m_journal->asideNumbers());
    } catch (const DbError &e) {
        applog::error(QStringLiteral("offline"), QStringLiteral("journal unreadable: %1").arg(e.text()));
        return QStringLiteral("脱机销售文件无法读取，请与管理员联系！");
    }
    QString text;
    if (m_offline || waiting > 0)
        text = QStringLiteral("脱机销售 待上传%1笔").arg(waiting);
    if (!aside.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("  ")) + aside;
    return text;
}

} // namespace sales::offline
