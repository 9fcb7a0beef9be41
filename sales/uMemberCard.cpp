/*
 * Asks for a member card number and returns it trimmed. askMemberCard lends the dialog the address
 * of a local string, which bitOKClick fills just before accepting; on any other way out the string
 * stays empty.
 */
#include "sales/uMemberCard.h"

#include "core/Ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {

TfrmMemberCard::TfrmMemberCard(QString *cardNo, QWidget *owner) : QDialog(owner), m_cardNo(cardNo)
{
    setWindowTitle(QStringLiteral("会员卡"));
    auto *label = new QLabel(QStringLiteral("请刷会员卡或输入卡号："), this);
    edCardNo = new QLineEdit(this);
    edCardNo->setObjectName(QStringLiteral("edCardNo"));
    edCardNo->setMaxLength(20);
    bitOK = new QPushButton(QStringLiteral("确定"), this);
    bitOK->setObjectName(QStringLiteral("bitOK"));
    bitCancel = new QPushButton(QStringLiteral("取消"), this);
    bitCancel->setObjectName(QStringLiteral("bitCancel"));
    // Enter in the edit already calls bitOKClick through returnPressed; an auto-default button
    // would be pressed by the same key as well.
    bitOK->setAutoDefault(false);
    bitCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitOK);
    buttons->addWidget(bitCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edCardNo);
    layout->addLayout(buttons);
    edCardNo->setFocus();
    connect(edCardNo, &QLineEdit::returnPressed, this, [this] { bitOKClick(); });
    connect(bitOK, &QPushButton::clicked, this, [this] { bitOKClick(); });
    connect(bitCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmMemberCard::bitOKClick()
{
    // Blank input leaves the dialog open, so an accepted dialog stands for a non-empty number.
    if (edCardNo->text().trimmed().isEmpty())
        return;
    if (m_cardNo)
        *m_cardNo = edCardNo->text().trimmed();
    accept();
}

QString askMemberCard(QWidget *owner)
{
    QString cardNo;
    ui::openModal(new TfrmMemberCard(&cardNo, owner));
    return cardNo;
}

} // namespace sales
