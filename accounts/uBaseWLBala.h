#pragma once

#include "accounts/AccountEntry.h"
#include "core/uBase.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace query {
class LazyQueryModel;
}

// The settlement entry window both ledgers share ("往来结算基类"): the party, its ledger newest
// first, a voucher number, a summary, an amount and a side, the new balance, and the save of one
// entry with its voucher. The payment (TfrmSuppBala) and collection (TfrmClientBala) windows name
// their party list and supply its rows.
class TfrmBaseWLBala : public TfrmBase
{
    Q_OBJECT
public:
    // The party chosen (the list's key), empty when none.
    QString partyNo() const;

protected:
    struct Design
    {
        accounts::Ledger ledger;
        QString caption;
        QString partyListName;  // lcbSupply / lcbClient
        QString partyLabel;     // 厂商 / 客户
        QString partySql;       // key and shown name of every party offered
    };
    TfrmBaseWLBala(const Design &design, QWidget *owner);

    void FormCreate();
    // Leaving the party list with a party chosen: its ledger, newest first.
    void lcbPartyExit();
    void edMoneyExit();
    void rgInOrOutClick();
    void bitSaveClick();
    void bitNextClick();
    void bitPreviewClick();
    void bitPrintClick();
    void bitCloseClick();

    QComboBox *lcbParty = nullptr;
    QLineEdit *edNo = nullptr;
    QLineEdit *edRemark = nullptr;
    QLineEdit *edMoney = nullptr;
    QGroupBox *rgInOrOut = nullptr;
    QButtonGroup *rgInOrOutItems = nullptr;
    QLineEdit *edYE = nullptr;
    QTableView *dgBase = nullptr;
    query::LazyQueryModel *qy = nullptr;
    QPushButton *bitNext = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitPreview = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitClose = nullptr;

private:
    void buildControls();
    void openPartyList();
    void voucher(bool preview);
    int sideIndex() const;

    Design m_design;
    DocumentSave m_saver;
    QString m_ledgerParty; // the party whose ledger qy shows
    bool m_saving = false;
};
