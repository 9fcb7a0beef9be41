#pragma once

#include "reports/rep/uBaseReport.h"

// The sale bill: the lines of one sale (XSMXB) in ruled rows under the shop's title, with the
// customer, number, date and telephone above and the total in capitals, the remark and the
// store, salesperson and operator below. The payment window fills the labels (lbTitle, lbOther,
// lbDw, lbDH, lbDate, lbTel, lbUpCaseMoney, lbMoney, lbRemark, lbStore, lbOff, lbOper), sets
// the parameter XSNO and prints:
//
//     TfrmRepSell bill(&db, this);
//     bill.setLabel(QStringLiteral("lbTitle"), shopName + QStringLiteral("销售单"));
//     ...
//     bill.setParam(QStringLiteral("XSNO"), saleNo);
//     bill.print();
class TfrmRepSell final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepSell(Db *db, QObject *owner = nullptr);

    static reports::Layout sellLayout();
};
