#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;

// 储值卡对帐单: one card's ledger (payments, returns, top-ups with the balance after each), with
// its printed form.
class TfrmCardStatement final : public QDialog
{
    Q_OBJECT
public:
    TfrmCardStatement(const QString &cardNo, QWidget *owner = nullptr);

private:
    void load();
    void bitPreviewClick();
    void bitPrintClick();

    QString m_cardNo;
    QString m_total;
    QString m_balance;
    QLabel *lbCard = nullptr;
    QTableWidget *sgCardLedger = nullptr;
    QPushButton *bitPreview = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitClose = nullptr;
};
