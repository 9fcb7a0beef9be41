#pragma once

#include "core/Db.h"

#include <QString>

#include <functional>

// Saves one document in one transaction, and settles a commit whose outcome is unknown.
//
// Every document save of the program goes through one of these (docs/data.md, "Saving a document"):
//
//     DocumentSave &saver = ...;   // one per open document window, kept while the window lives
//     const DocumentSave::Outcome o = saver.run(db, [&] {
//         const QString no = procs::spGetSerialNo(db, operatorNo, "J"); // numbers inside the transaction
//         ... lock stock rows in canonical order, write the document ...
//         return no;               // the number the document is stored under
//     });
//     if (o.status == DocumentSave::Saved) ...         // success path (o.documentNo)
//     else /* Unknown */ ...                           // say so, naming o.documentNo
//
// - The body runs inside one transaction; anything it throws rolls the whole document back and is
//   thrown on to the caller (a DbError of kind ConnectionLost when the connection broke before
//   COMMIT: nothing was stored).
// - When the connection breaks at COMMIT the outcome is unknown. run() re-opens the connection,
//   waits until the server has finished with the cut session, and looks the document number up with
//   lookupSql: stored means Saved; not stored throws DbError(ConnectionLost); unreachable returns
//   Unknown and the saver stays unsettled.
// - While unsettled, the next run() first settles the earlier number: stored returns Saved for it
//   without running the body again, still unreachable returns Unknown again, and not stored saves
//   the document afresh. One document is never stored twice.
class DocumentSave final
{
public:
    enum Status { Saved, Unknown };
    struct Outcome
    {
        Status status = Saved;
        QString documentNo;
    };

    // what: the document's name for the log ("销售单"); lookupSql: one bound value, the number,
    // returning a row when the document is stored, e.g. "SELECT 1 FROM XSB WHERE XSNO = ?".
    DocumentSave(QString what, QString lookupSql);

    Outcome run(Db &db, const std::function<QString()> &body);
    // Settles an unsettled save without saving again: Saved (stored), Unknown (still unreachable);
    // throws DbError(ConnectionLost) when it was not stored (the saver is then settled).
    Outcome settle(Db &db);

    bool unsettled() const { return !m_unsettledNo.isEmpty(); }
    const QString &unsettledNo() const { return m_unsettledNo; }

    // The message for an unknown outcome, naming the number to check.
    static QString unknownMessage(const QString &documentNo);

private:
    QString m_what;
    QString m_lookupSql;
    QString m_unsettledNo;
};
