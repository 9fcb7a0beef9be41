#pragma once

#include "core/uBase.h"
#include "sales/Tenders.h"
#include "sales/TillLogic.h"

#include <QHash>
#include <QPointer>
#include <QString>

class QCheckBox;
class QComboBox;
class QTableWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace sales {

class TillWindow;

// The payment window both tills share: the amount due, the amount handed over and the change;
// "存盘Enter" stores the sale once, prints the receipt and clears the till. The retail window
// (TfrmPrintSellsData) and the wholesale window (TfrmPrintJobSellsData) differ in what the
// save and the printing take from their till, which the till's kind decides.
class PaymentWindow : public TfrmBase
{
    Q_OBJECT
public:
    // The text receipt and the sale bill (both only when "打印票据" is ticked). They throw when
    // the printer refuses.
    void PrintSellsText(const QString &saleNo);
    void PrintSellsBill(const QString &saleNo);

protected:
    PaymentWindow(TillWindow &till, QWidget *owner);

    bool FormKeyDown(QKeyEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void edTrueMoneyChange();
    void edTrueMoneyKeyDown();
    void bitPrintClick();
    void bitCloseClick();
    // Tender lines other than cash (F2 adds the line typed, F3 removes the last one); the cash handed
    // over stays in edTrueMoney, so that all cash is still one key press.
    void bitAddTenderClick();
    void bitDelTenderClick();
    void showTenderLines();
    // Why a stored-value card line cannot pay (no card, unknown card, balance short); empty if it can.
    QString storeCardRefusal(const TenderLine &line);
    // The split of this payment: the tender lines and the cash typed.
    SplitPayment splitPayment(Money cash) const;
    // The amount handed over the receipt prints: the cash typed, or every tender's sum.
    QString handedText() const;
    QStringList tenderTexts() const;

    QLabel *pnTotalMoney = nullptr;
    QLabel *lbFalseMoney = nullptr;
    QLineEdit *edTrueMoney = nullptr;
    QLabel *lbPayMoney = nullptr;
    QCheckBox *cbPrintCheck = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitClose = nullptr;
    QPlainTextEdit *mmPrintData = nullptr;
    QComboBox *cbTender = nullptr;
    QLineEdit *edTenderMoney = nullptr;
    QLineEdit *edTenderRef = nullptr;
    QPushButton *bitAddTender = nullptr;
    QTableWidget *sgTenders = nullptr;
    QList<Tender> m_tenders;
    QList<TenderLine> m_tenderLines; // the tenders other than cash, in the order added
    QHash<QString, Money> m_cardBalances; // stored-value cards' balances as read when their lines were added

    QPointer<TillWindow> m_till;
    Payment m_payment;
    bool m_saving = false;
    bool m_saved = false;
};

} // namespace sales
