#pragma once

#include "core/Money.h"
#include "core/uBase.h"
#include "sales/SaleSave.h"
#include "sales/SellsGrid.h"
#include "sales/TillAudit.h"

#include <QSqlQuery>
#include <QString>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTableWidget;

namespace sales {

// The till both sale windows share: the line entry, the grid, the keys and the checks. The
// retail window (TfrmPOS) and the wholesale window (TfrmJobPOS) differ in the customer
// fields, the salesperson label, the default store's variable, the past-price look-up and the
// payment window they open; the kind given at construction selects those.
class TillWindow : public TfrmBase
{
    Q_OBJECT
public:
    // What the payment windows read of the sale window.
    const SellsGrid &grid() const { return m_grid; }
    Money saleTotal() const { return m_saleTotal; }
    TillKind kind() const { return m_kind; }
    QString customerNo() const;
    QString customerName() const;
    QString customerAddress() const;
    QString customerPhone() const;
    // The store list's key value and shown text.
    QString storeKey() const;
    QString storeName() const;
    // The sale as the save takes it (amounts from the payment window).
    SaleDocument saleDocument(Money due, Money handed) const;

    // Clears the sale; the payment window runs it after a save.
    void bitClearClick();
    // The sale is stored (on the server, or in the journal while offline): the held sale it recalled went
    // with it (or goes when the journal sends it), so clearing the till must not discard it.
    void recalledSaleStored() { m_recalledHeldId = 0; }
    // Quick scan: the saved sale's amount due, amount handed over and change, large, until the
    // next line is added (pnLastSale).
    void showLastSale(const QString &due, const QString &handed, const QString &change);
    bool isQuickScan() const { return m_quickScan; }
    // The saver of this till's sales: it remembers a sale whose commit outcome is unknown until
    // that sale has been looked up, so the same sale is never stored twice.
    DocumentSave &saleSaver() { return m_saleSaver; }
    // Where the till reads products, staff, stores and variables: the server, or while it sells
    // offline the snapshot in its journal.
    Db &sourceDb() const;
    bool isOffline() const;
    // "脱机销售 待上传N笔" in the status bar while offline or while sales wait.
    void showOfflineStatus();

protected:
    TillWindow(TillKind kind, QWidget *owner);

    bool FormKeyDown(QKeyEvent *event) override;
    // The focus starts in the entry row: the promoter box, or the code box in quick scan.
    void showEvent(QShowEvent *event) override;
    // Closing by the window's own close button asks first when lines are still unpaid.
    void closeEvent(QCloseEvent *event) override;
    // The payment window of this till, owned by it.
    virtual TfrmBase *createPaymentWindow() = 0;

private:
    void buildControls();
    void FormCreate();
    void loadStores();
    void loadPromoters();
    void loadClients();
    void showClient();

    void edOffNOExit();
    void DBGrid1DblClick();
    void edProductNoKeyDown();
    void edPriceExit();
    void edCountKeyDown();
    bool AddSellsLine();
    // Runs the checks of a confirmed quantity and adds the line; false when it was refused
    // (the refusal has been shown and the focus placed).
    bool confirmEntry();
    void quickScan();
    // A code no product has may be a scale label: its product, weight or price become a line at
    // once. False when the code is no scale code; true when it was taken or refused.
    bool scaleLabelEntry(const QString &code, const QString &count);
    // A price that reads as a code or far above the catalogue price; true when refused.
    bool refusePriceOutOfSense();
    void showTotals();
    void bitDeleteClick();
    // F9, 清除 and a change of store: the sale is dropped, written to the audit log first (with
    // the lines deleted before); false, and nothing cleared, when the log cannot be written.
    bool clearByCashier();
    // Writes the till's audit entries now, in a short transaction; false (said to the cashier
    // unless quiet) when the database refuses them.
    bool writeAuditNow(const QList<std::optional<audit::Entry>> &entries, bool quiet = false);
    void lcbRetailStoreCloseUp(int index);
    void bitSellsClick();
    // F6 puts the sale aside in the database and starts a new one; F7 takes a held sale back.
    void holdSale();
    void recallSale();
    void bitMemberCardClick();
    void bitStoCardClick();
    void bitSerchClick();
    void bitCloseClick();

    void syncGrid();
    void selectStore(const QString &key);
    QString lastPriceOfClient(const QString &productNo);
    QString variable(const QString &name) const;
    // The product's name, prices and unit, from the server or the snapshot; a server found gone
    // (and not back after the reconnect) turns the till offline and the snapshot answers.
    QSqlQuery productRow(const QString &code);
    QSqlQuery lookUp(const QString &sql, const QVariantList &values);
    // Offline: a code the snapshot does not know is refused with its own message (true).
    bool refusedOffline(const QString &code);
    // Back to the server when it answers: sends what waits.
    void retryOnline();
    QTimer m_offlineRetry;

protected:
    QComboBox *lcbRetailStore = nullptr;
    QLineEdit *edNameText = nullptr;   // retail: free text (object name edName)
    QComboBox *edNameList = nullptr;   // wholesale: the customer list (object name edName)
    QLineEdit *edPhone = nullptr;
    QLineEdit *edAdress = nullptr;
    QLabel *lbOff = nullptr;
    QLineEdit *edOffNO = nullptr;
    QLineEdit *edOffName = nullptr;
    QLineEdit *edSellCount = nullptr;
    QLineEdit *edProductNo = nullptr;
    QLineEdit *edProductName = nullptr;
    QLineEdit *edDw = nullptr;
    QLineEdit *edPrice = nullptr;
    QLineEdit *edCount = nullptr;
    QLabel *pnSellsCount = nullptr;
    QLabel *pnSellsName = nullptr;
    QLabel *pnSaleTotal = nullptr; // the running total, large
    QLabel *pnLastSale = nullptr;  // quick scan: the last sale's total, amount handed over and change
    QLineEdit *edMemPrice = nullptr;
    QLineEdit *edRebate = nullptr;
    QTableWidget *sgSellsData = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlQueryModel *qyOff = nullptr;
    QTableWidget *sgInOrder = nullptr;
    QPushButton *bitSerch = nullptr;
    QPushButton *bitSells = nullptr;
    QPushButton *bitDelete = nullptr;
    QPushButton *bitClear = nullptr;
    QPushButton *bitClose = nullptr;
    QPushButton *bitMemberCard = nullptr;
    QPushButton *bitStoCard = nullptr;

private:
    TillKind m_kind;
    SellsGrid m_grid;
    // The held sale recalled into the grid: kept, marked as this till's, until the sale is stored.
    qint64 m_recalledHeldId = 0;
    // The lines deleted from the sale in progress, logged with its save (or when it ends unsaved).
    tillaudit::DeletedLines m_deletedLines;
    void discardRecalledSale();
    DocumentSave m_saleSaver = makeSaleSaver();
    // Asks whether unpaid lines may be dropped; true when there are none or the cashier agrees.
    bool mayDropUnpaidLines();
    Money m_saleTotal;
    QString m_currentStore;
    QString m_lookedUpProduct; // the code whose name, price and stock the fields show
    QString m_catalogPrice;    // its catalogue price, the bound of a sensible price
    bool m_quickScan = false;  // a found code adds one unit at once (system variable isQuickScan)
    QString m_labelAmount;     // while a scale label's line is added: the amount it fixes
    QString m_priceApprover;   // the manager who allowed the price typed below the cashier's limit
    QString m_priceCheckedFor; // the price text that approvePrice last let through

    // Discounts under the operator's limit (F2 the current line, F3 the whole sale); a price typed
    // below the catalogue price is checked against the same limit when the price box is left.
    void lineDiscount();
    void saleDiscount();
    bool approvePrice();
    // Lines deleted (F8) or cleared (F9) before payment, for the shift report.
    void recordVoided(const QList<int> &rows);
};

} // namespace sales
