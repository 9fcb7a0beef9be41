#pragma once

#include "core/Db.h"
#include "core/uBaseDataModule.h"
#include "sales/OfflineJournal.h"
#include "sales/SaleSave.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TfrmDM;

namespace sales::offline {

// What one send of the waiting sales did.
struct SyncReport
{
    int sent = 0;          // stored now
    int alreadyStored = 0; // found stored (an earlier send's COMMIT was cut, or another copy sent it)
    int shortfalls = 0;    // products a sent sale took below zero
    int left = 0;          // still waiting
    int discarded = 0;     // held sales cleared offline, now deleted on the server
    int aside = 0;         // unreadable entries set aside in the journal (not sent; they need attention)
    SaveStatus stoppedBy = SaveStatus::Saved; // why the send stopped early (Saved: it did not)
    QString stoppedAt;     // the sale it stopped at
    QString error;
    QString message;       // why the sale it stopped at was refused, for the operator (empty: see error)
    bool complete() const { return left == 0; }
};

// Builds the split of a journal sale from its tender lines against the server's tenders now (a
// tender the server no longer accepts, or lines that no longer pay the sale, refuse it): nullopt and
// doc.split set, or the refusal naming the sale.
std::optional<QString> rebuildSplit(SaleDocument &doc, const QList<TenderLine> &lines, const QList<Tender> &serverTenders);

// Sends the journal's waiting sales to the server in the order they were made, each in its own
// transaction through saveSale under its own number and time. A sale is removed from the journal
// only once the server has confirmed it (committed, or found stored under its number). The send
// stops at the first sale the server neither stored nor holds; that sale and those after it wait.
// `confirmed` is told of each sale the server holds, before it leaves the journal (a till that dies
// in between finds it stored at the next send). An unreadable entry is set aside (Journal::waiting) and
// does not stop the others. Then the held sales cleared offline are discarded on the server, each with
// its audit row; one already gone, or taken by another till since, is dropped with a log line.
SyncReport sendWaiting(Db &server, TfrmDM &dm, Journal &journal,
                       const std::function<void(const QString &saleNo)> &confirmed = {});

// The shop's identity, as the server holds it (DPBSB).
QString shopIdentity(Db &server);

// Tops the operator's reserved numbers up to `keep` free ones when fewer than half are left: one
// block reserved on the server (procs::reserveSerialBlock), then recorded in the journal. Blocks come
// from the end of the day's series, so they are kept small: every login tops up again. Nothing is
// reserved on an SQLite shop.
void topUpNumbers(Db &server, Journal &journal, const QString &operatorNo, int keep = 30);

// The selling side of the till process: whether the till sells offline now, and its journal.
// PostgreSQL shops only: an SQLite shop's database is on the till's own disk and never goes away.
class Selling final
{
public:
    static Selling &instance();

    // At a login on the server: opens this shop's journal, refreshes the snapshot, reserves numbers for
    // the operator and sends what waits. Returns a message for the operator (a refused journal file, a
    // send that stopped), empty when there is nothing to say. Never throws.
    QString atLogin(Db &server, const QString &operatorNo, const QString &unitName, const QString &unitTel,
                    const QString &unitOther);
    // Opens a given journal file (the tests; atLogin opens the default one).
    Journal::OpenResult openJournal(const QString &path, const QString &shopId);
    void closeJournal();
    // A login while the server cannot be reached: the operator as this till's journal for `server`
    // holds it (opened from its file when not open yet). Not available without a journal with a snapshot.
    TfrmBaseDataModule::OfflineOperator offlineOperator(const DbConfig &server, const QString &operatorNo);

    bool available() const { return m_journal && m_journal->isOpen(); }
    bool isOffline() const { return m_offline && available(); }
    void setOffline(bool offline) { m_offline = offline; }
    Journal &journal() { return *m_journal; }

    // Stores the sale in the journal under a reserved number, at the till's clock. Saved with the number;
    // Failed with a message when the operator has no reserved number, a product is not in the snapshot
    // or a tender line cannot be taken offline (tenderRefusal).
    SaveResult saveOffline(const SaleDocument &doc);
    // Why a tender cannot be taken while the till sells offline: a stored-value card's balance is
    // kept on the server. nullopt: it can.
    static std::optional<QString> tenderRefusal(const QString &tenderCode);
    // The connection is back: sends what waits and, when all went, ends offline selling.
    SyncReport trySync(Db &server, TfrmDM &dm, const QString &operatorNo);

    // The cashier's day-end must wait while sales of that cashier wait here: the refusal naming how
    // many, empty when none wait.
    QString dayEndRefusal(const QString &cashierNo) const;

    // "脱机销售 待上传N笔" while offline or while sales wait, followed by the unreadable entries set
    // aside (asideNotice); empty otherwise.
    QString statusText() const;

    // Whether a main-window command may open (windows::Gate). Online: nullopt, the usual check, except
    // for the retail till on a server shop whose journal holds a snapshot: the server is asked first
    // (one statement), and when the connection is gone and its reconnect gives up the till goes offline
    // and the till opens as below. While offline the server is tried once more (and what waits sent);
    // still away, only the retail till opens, under the operator's right as the snapshot holds it, and
    // every other command is refused with kNeedsServer.
    std::optional<QString> commandGate(Db &server, const QString &command, const QString &operatorNo);
    bool snapshotRight(const QString &operatorNo, const QString &command) const;

private:
    // True when the till could sell offline (a server shop with a snapshot) and the server does not
    // answer: the connection is gone and a reconnect gave up.
    bool serverGone(Db &server);

    std::unique_ptr<Journal> m_journal;
    bool m_offline = false;
};

// The payment window's and the offline save's answer to a stored-value card tender while offline.
inline const QString kNoStoredValueOffline = QStringLiteral("脱机销售时不能使用储值卡付款！");

// What the other windows say while the till sells offline.
inline const QString kNeedsServer = QStringLiteral("脱机销售中，服务器无法连接：此功能需要连接服务器，请在服务器恢复后再使用！");
inline const QString kRetailTillCommand = QStringLiteral("miPOS");

// What the till says while unreadable journal entries lie set aside: empty when there are none.
QString asideNotice(const QStringList &saleNos);

// The message shown when a product is not in the offline snapshot.
QString unknownProductMessage(const QString &code);

} // namespace sales::offline
