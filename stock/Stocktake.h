#pragma once

#include "core/Db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TfrmDM;

// The stocktake's operations without a screen: the temporary list of counted quantities, saving
// it into YPDSJB, booking the gains and losses, and the month-end close.
namespace stocktake {

// One counted line of the temporary list.
struct CountLine
{
    QString productNo;
    QString productName; // empty when the product was not found
    QString quantity;    // as shown: the shortest decimal form
    QString storeNo;     // empty when no store was chosen
    bool operator==(const CountLine &) const = default;
};

// The counted quantity typed by the counter: a finite number not below zero.
std::optional<double> parseCount(const QString &text);
// A quantity as the list shows it ("3", "2.5").
QString countText(double quantity);

// The temporary list: newest line first; a product counted again in the same store adds to its line.
class CountList
{
public:
    const QList<CountLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // Adds the quantity; returns the index of the line that holds it.
    int add(const QString &productNo, const QString &productName, double quantity, const QString &storeNo);
    // Removes the line unless its name is empty (such lines leave only with clear()); true when removed.
    bool remove(int index);
    void clear() { m_lines.clear(); }
    // True when a line with a product name is waiting to be saved.
    bool hasNamedLines() const;
    void setLines(QList<CountLine> lines) { m_lines = std::move(lines); }

private:
    QList<CountLine> m_lines;
};

struct SaveResult
{
    enum class Status { Saved, Failed };
    Status status = Status::Failed;
    // Lines for which YPDSJB holds no row of that product and store: nothing was counted for them.
    QList<CountLine> notFound;
};

// Saves every line's quantity as the count of its product and store, in one transaction; a line
// that finds no stocktake row is left out and reported. Any database failure rolls back every line.
SaveResult saveCounts(TfrmDM &dm, const QList<CountLine> &lines);
// The message naming the lines that were not counted.
QString notFoundMessage(const QList<CountLine> &lines);

struct UpdateResult
{
    bool ok = false;
    int rows = 0;       // rows whose gain or loss was fixed by this update
    int movements = 0;  // movement rows written (rows whose count differed from the book)
    QString movementNo; // the number of those movements, empty when there were none
    QString error;
};

// "更新库存": every counted row not yet updated (all stores) gets the difference count − book
// quantity added to its gain or loss and the updated flag, and the difference is booked as a
// "盘盈"/"盘亏" movement, so the store's stock equals the count afterwards. One transaction; a second
// run finds nothing left to update and changes nothing, unless a count was saved again meanwhile
// (a recount): then only the new difference is booked. progress(done, total) is called per row.
UpdateResult applyCounts(Db &db, const QString &operatorNo,
                         const std::function<void(int done, int total)> &progress = {});

// The month-end close of the period shown.
enum class CloseStatus { Closed, Reclosed, NotBegun, Failed };
// Runs MonthJZ for the period in one transaction. Reclosed: the period was already the last closed
// one, so its balances were computed again and the period stayed where it was. NotBegun: the
// period's first day is after today (the server's date); nothing was run.
CloseStatus closePeriod(TfrmDM &dm, const QDate &begin, const QDate &end);
QString closeMessage(CloseStatus status);

} // namespace stocktake
