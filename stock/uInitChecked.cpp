#include "stock/uInitChecked.h"

#include "core/DateText.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

TfrmInitChecked::TfrmInitChecked(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmInitChecked"));
    setWindowTitle(QStringLiteral("初始化盘点数据"));
    resize(360, 240);
    buildControls();
    FormCreate();
}

void TfrmInitChecked::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    Memo1 = new QPlainTextEdit(pnBaseHint);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setPlainText(QStringLiteral("\n本操作仅在每次盘点前初始化一次!"));
    Memo1->setMaximumHeight(70);
    layout->addWidget(Memo1);

    auto *form = new QFormLayout;
    layout->addLayout(form);
    for (QDateEdit **edit : {&dtBeginDate, &dtEndDate}) {
        *edit = new QDateEdit(pnBaseHint);
        (*edit)->setDisplayFormat(settings::shortDateFormat());
        // The period comes from the database; it is shown, not chosen.
        (*edit)->setReadOnly(true);
        (*edit)->setButtonSymbols(QAbstractSpinBox::NoButtons);
        (*edit)->setFocusPolicy(Qt::NoFocus);
    }
    dtBeginDate->setObjectName(QStringLiteral("dtBeginDate"));
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    form->addRow(QStringLiteral("起始日期"), dtBeginDate);
    form->addRow(QStringLiteral("终止日期"), dtEndDate);

    auto *buttons = new QHBoxLayout;
    bitYes = new QPushButton(QStringLiteral("初始化"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitClose = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    buttons->addWidget(bitYes);
    buttons->addWidget(bitClose);
    layout->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

void TfrmInitChecked::FormCreate()
{
    TfrmBase::FormCreate();
    bool read = false;
    try {
        if (TfrmDM *dm = TfrmDM::instance()) {
            const QDate begin = settings::readShortDate(dm->GetCheckedDate(QStringLiteral("beg")));
            const QDate end = settings::readShortDate(dm->GetCheckedDate(QStringLiteral("end")));
            if (begin.isValid() && end.isValid()) {
                dtBeginDate->setDate(begin);
                dtEndDate->setDate(end);
                read = true;
            }
        }
    } catch (const std::exception &) {
        read = false;
    }
    if (!read) {
        bitYes->setEnabled(false);
        ui::info(this, QStringLiteral("上次初始化日期变量不存在，请检查后再操作！"));
    }
}

void TfrmInitChecked::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    FormActivate();
}

void TfrmInitChecked::FormActivate()
{
    if (bitYes->isEnabled())
        bitYes->setFocus();
    else
        bitClose->setFocus();
}

void TfrmInitChecked::bitYesClick()
{
    const auto ask = [this](const QString &text) {
        return ui::message({this, QStringLiteral("警告"), text, ui::Icon::Warning, ui::Buttons::OkCancel})
               == ui::Answer::Ok;
    };
    if (!ask(QStringLiteral("是否确定要初始化盘点数据？")))
        return;
    if (!ask(QStringLiteral("单击[确定]将初始化盘点数据!!!")))
        return;
    TfrmDM *dm = TfrmDM::instance();
    const bool ok = dm
                    && dm->InitCheckedData(dtBeginDate->date().startOfDay(), dtEndDate->date().startOfDay());
    if (ok) {
        ui::info(this, QStringLiteral("初始化已完成！"));
        bitYes->setEnabled(false);
        bitClose->setFocus();
    } else {
        ui::info(this, QStringLiteral("初始化失败，请稍后再操作！"));
    }
}

void TfrmInitChecked::bitCloseClick()
{
    close();
}
