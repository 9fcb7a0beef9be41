#pragma once

#include "masterdata/uBaseInput.h"

class QLineEdit;
class QPushButton;

// 储值卡信息维护: stored-value cards. An issued card cannot be changed here, only added or deleted;
// a new card's balance is its face value. A card is topped up here (loaded total and balance both
// rise, in the card's ledger) and its statement is shown and printed from here.
class TfrmInputStoreCard final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputStoreCard(QWidget *owner = nullptr);

protected:
    bool beforePost() override;

private:
    void bitTopUpClick();
    void bitStatementClick();
    // The card of the current row while browsing; empty otherwise.
    QString browsedCard() const;

    QLineEdit *edTopUp = nullptr;
    QPushButton *bitTopUp = nullptr;
    QPushButton *bitStatement = nullptr;
};
