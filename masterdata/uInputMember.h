#pragma once

#include "masterdata/uBaseInput.h"

class QDateTimeEdit;

// 会员信息维护: members. The birthday and join date are shown in disabled date pickers; Add sets
// both pickers to the current date and time and writes the join date into the new row (a birthday
// nobody entered is left empty rather than stored as today).
class TfrmInputMember final : public TfrmBaseInput
{
    Q_OBJECT
public:
    explicit TfrmInputMember(QWidget *owner = nullptr);

protected:
    void BitAddClick() override;
    void currentRowChanged() override;

private:
    QDateTimeEdit *dtBirthday = nullptr;
    QDateTimeEdit *dtJoinDate = nullptr;
};
