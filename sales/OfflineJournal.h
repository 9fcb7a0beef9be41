#pragma once

#include "core/Db.h"
#include "sales/SaleSave.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace sales::offline {

// The till's own file for selling while the server is unreachable (docs/offline.md), one SQLite file
// per shop in the user's state folder, written with synchronous=FULL:
// - a snapshot of what the till reads (products, operators with their password hashes and rights,
//   staff, stores, system variables, scale code layouts, the shop's header), under the server's own
//   table names, so the till's look-ups run on it unchanged;
// - the sale numbers reserved for this till on the server, one row each, marked when used;
// - the sales made offline, in the order they were made, until the server has confirmed each.
// The file is bound to one shop (DPBSB.DPBS): a file of another shop, or one that is not such a
// file, is moved aside (never deleted) and a new one started.
class Journal final
{
public:
    enum class OpenStatus { Opened, Created, Corrupt, Foreign };
    struct OpenResult
    {
        OpenStatus status = OpenStatus::Created;
        QString keptAs;  // Corrupt, Foreign: where the refused file now lies
        QString message; // Corrupt, Foreign: what the till shows
    };

    Journal();
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // The journal of a shop on a server, in the user's state folder ($XDG_STATE_HOME/tallywick).
    static QString defaultPath(const DbConfig &server);

    // Opens (or creates) the file for the shop `shopId`. Throws DbError when the folder cannot be written.
    OpenResult open(const QString &path, const QString &shopId);
    // Opens a journal that already exists, without the server: the shop it belongs to is the one it
    // names. False (and nothing opened, nothing moved) when there is no such file, it is not a journal
    // or it holds no snapshot yet.
    bool openExisting(const QString &path);
    bool isOpen() const;
    // The shop the file belongs to (DPBSB.DPBS).
    QString shopId() const;
    const QString &path() const { return m_path; }
    // The connection on the file: the till runs its look-ups on it while offline.
    Db &db() { return *m_db; }

    // ---- Snapshot ----
    // Replaces the snapshot with the server's current tables, and the shop header, in one local transaction.
    void refreshSnapshot(Db &server, const QString &unitName, const QString &unitTel, const QString &unitOther);
    QString shopHeader(const QString &key) const; // NAME, TEL, DL
    bool hasSnapshot() const;

    // ---- Reserved numbers ----
    void addNumbers(const QString &operatorNo, const QStringList &numbers);
    // Reserved numbers of the operator not used yet.
    int freeNumbers(const QString &operatorNo) const;

    // ---- Waiting sales ----
    // Stores the sale under the operator's lowest free reserved number, taken and used in the same local
    // write transaction (two programs on one file cannot take the same number). Returns that number;
    // nullopt when the operator has no reserved number left.
    std::optional<QString> storeSale(const SaleDocument &doc, const QDateTime &soldAt);

    struct Entry
    {
        qint64 seq = 0;
        SaleDocument doc; // offlineSaleNo and soldAt filled; split left empty (see tenders)
        // The tender lines the sale was paid with, as the cashier entered them; none: all cash. The
        // split is rebuilt from them at sending, against the server's tender table.
        QList<TenderLine> tenders;
    };
    // The waiting sales in the order they were made. An entry that cannot be read is set aside: moved,
    // unchanged, to the file's ASIDE table (kept for whoever repairs it, never deleted) and logged with
    // its number, so the sales after it still go.
    QList<Entry> waiting() const;
    // The entries set aside as unreadable, and their sale numbers.
    int asideCount(const QString &operatorNo = {}) const;
    QStringList asideNumbers() const;
    int waitingCount(const QString &operatorNo = {}) const;
    // The held sales (GDB.GDNO) that waiting sales recalled, and those cleared offline: they are paid or
    // cleared, and leave the server at the next send.
    QSet<qint64> waitingHeldSales() const;
    // Removes a sale the server has confirmed.
    void remove(const QString &saleNo);

    // ---- Held sales cleared offline ----
    // A recalled held sale the cashier cleared while the server could not be reached: deleted on the
    // server (with its audit row) at the next send, as the till that recalled it (its recall mark).
    struct Discard
    {
        qint64 seq = 0;
        qint64 heldId = 0;
        QString till;
        QString operatorNo;
    };
    void recordDiscard(qint64 heldId, const QString &till, const QString &operatorNo);
    QList<Discard> discards() const;
    void removeDiscard(qint64 seq);
    // Sales and cleared held sales still to be sent.
    int pendingCount() const;

    // The journal's form of a sale (exposed for the tests of the format): the header, the lines with
    // their list prices and approvers, the member card, the tender lines, the lines deleted before
    // payment and the recalled held sale. An entry written before tenders, members and discounts were
    // kept reads as an all-cash sale without them, one written before held sales were kept as a sale
    // that recalled none. decode gives seq 0.
    static QByteArray encode(const SaleDocument &doc);
    static std::optional<Entry> decode(const QByteArray &data);

private:
    void createTables();
    // The tables a journal written by an older program lacks.
    void addNewerTables();
    OpenResult keepAside(OpenStatus status, const QString &shopId);

    std::unique_ptr<Db> m_db;
    QString m_path;
    QString m_connection;
};

} // namespace sales::offline
