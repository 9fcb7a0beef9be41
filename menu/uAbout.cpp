#include "menu/uAbout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(360, 220);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    auto *lines = new QVBoxLayout(Panel1);
    for (const QString &text : {QStringLiteral("BrightshelfV3.0"), QStringLiteral("商业零售批发管理系统"),
                                QStringLiteral("零售 · 批发 · 库存 · 往来结算 · 查询统计")}) {
        auto *label = new QLabel(text, Panel1);
        label->setAlignment(Qt::AlignCenter);
        lines->addWidget(label);
    }

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmAbout::BitBtn1Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void TfrmAbout::BitBtn1Click()
{
    close();
}
