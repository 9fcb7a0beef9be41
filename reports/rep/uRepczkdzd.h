#pragma once

#include "reports/rep/uBaseReport.h"

#include <QString>

// 储值卡对帐单: one stored-value card's ledger, in the order it was written, under the card number,
// its loaded total and its balance (labels lbCardNo, lbTotal, lbBalance).
class TfrmRepczkdzd final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepczkdzd(Db *db, QObject *owner = nullptr);
    // The statement over the card's ledger rows, and the three labels.
    void setCard(const QString &cardNo, const QString &totalText, const QString &balanceText);
};
