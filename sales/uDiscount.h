#pragma once

#include "sales/Discounts.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace sales {

// 折扣: the cashier types a percent off (edRebatePercent) or an amount off (edRebateMoney).
class TfrmDiscount final : public QDialog
{
    Q_OBJECT
public:
    struct Asked
    {
        DiscountKind kind = DiscountKind::Percent;
        Money value;
    };
    TfrmDiscount(const QString &what, Money before, std::optional<Asked> *asked, QWidget *owner = nullptr);

private:
    void bitYesClick();

    QLineEdit *edRebatePercent = nullptr;
    QLineEdit *edRebateMoney = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitCancel = nullptr;
    std::optional<Asked> *m_asked;
};

// 主管授权: a manager's number and password allow a discount above the cashier's limit.
class TfrmManagerAuth final : public QDialog
{
    Q_OBJECT
public:
    // The manager is checked in db: the server, or the offline till's snapshot.
    TfrmManagerAuth(Db &db, const QString &reason, const DiscountRequest &request, QString *approver,
                    QWidget *owner = nullptr);

private:
    void bitYesClick();

    QLabel *lbReason = nullptr;
    QLineEdit *edManagerNo = nullptr;
    QLineEdit *edManagerPassword = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitCancel = nullptr;
    Db &m_db;
    DiscountRequest m_request;
    QString *m_approver;
};

// What the cashier asks for: nullopt when he cancels.
std::optional<TfrmDiscount::Asked> askDiscount(QWidget *owner, const QString &what, Money before);
// Whether the discount may be given: the operator's own limit, else a manager's approval. Returns the
// approving manager's number (empty when the operator's own limit sufficed), nullopt when refused.
// Limits, rights and passwords are read in db (the till's source: the server, or the snapshot offline);
// a query that fails throws its DbError rather than reading as no right or a wrong password.
std::optional<QString> approveDiscount(QWidget *owner, Db &db, const QString &operatorNo, const DiscountRequest &request);

} // namespace sales
