#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace sales {

// 会员卡: the member's card number, typed or scanned (a scanner ends it with Enter); Esc or 取消
// leaves without a card.
class TfrmMemberCard final : public QDialog
{
    Q_OBJECT
public:
    TfrmMemberCard(QString *cardNo, QWidget *owner = nullptr);

private:
    void bitOKClick();

    QLineEdit *edCardNo = nullptr;
    QPushButton *bitOK = nullptr;
    QPushButton *bitCancel = nullptr;
    QString *m_cardNo;
};

// Asks for a member's card; the trimmed number, or empty when none was given.
QString askMemberCard(QWidget *owner);

} // namespace sales
