#include "stock/uMonthBala.h"

#include "core/DateText.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "data/dm/uDM.h"
#include "stock/Stocktake.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

TfrmMonthBala::TfrmMonthBala(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmMonthBala"));
    setWindowTitle(QStringLiteral("月终结转"));
    resize(380, 200);
    buildControls();
    FormCreate();
}

void TfrmMonthBala::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    const auto spin = [this](const char *name, int low, int high, int value) {
        auto *s = new QSpinBox(pnBaseHint);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(low, high);
        s->setValue(value);
        // The period comes from the database; the user cannot change it.
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
        s->setFocusPolicy(Qt::NoFocus);
        return s;
    };
    seBegYear = spin("seBegYear", 1900, 9999, 2000);
    seBegMonth = spin("seBegMonth", 1, 12, 1);
    seBegDay = spin("seBegDay", 1, 31, 1);
    seEndYear = spin("seEndYear", 1900, 9999, 2000);
    seEndMonth = spin("seEndMonth", 1, 12, 1);
    seEndDay = spin("seEndDay", 1, 31, 1);
    const auto row = [&](int r, const QString &label, QSpinBox *y, QSpinBox *m, QSpinBox *d) {
        grid->addWidget(new QLabel(label, pnBaseHint), r, 0);
        grid->addWidget(y, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("年"), pnBaseHint), r, 2);
        grid->addWidget(m, r, 3);
        grid->addWidget(new QLabel(QStringLiteral("月"), pnBaseHint), r, 4);
        grid->addWidget(d, r, 5);
        grid->addWidget(new QLabel(QStringLiteral("日"), pnBaseHint), r, 6);
    };
    row(0, QStringLiteral("结转起期"), seBegYear, seBegMonth, seBegDay);
    row(1, QStringLiteral("结转止期"), seEndYear, seEndMonth, seEndDay);

    auto *buttons = new QHBoxLayout;
    bitSave = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitSave->setObjectName(QStringLiteral("bitSave"));
    bitExit = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitExit->setObjectName(QStringLiteral("bitExit"));
    buttons->addWidget(bitSave);
    buttons->addWidget(bitExit);
    layout->addLayout(buttons);

    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { bitExitClick(); });
}

void TfrmMonthBala::FormCreate()
{
    TfrmBase::FormCreate();
    try {
        TfrmDM *dm = TfrmDM::instance();
        if (!dm)
            throw std::runtime_error("no data module");
        const QString begText = dm->GetCheckedDate(QStringLiteral("beg"));
        const QString endText = dm->GetCheckedDate(QStringLiteral("end"));
        const QDate begin = settings::readShortDate(begText);
        const QDate end = settings::readShortDate(endText);
        if (!begin.isValid())
            throw std::invalid_argument(QStringLiteral("“%1”不是有效的日期").arg(begText).toStdString());
        if (!end.isValid())
            throw std::invalid_argument(QStringLiteral("“%1”不是有效的日期").arg(endText).toStdString());
        seBegYear->setValue(begin.year());
        seBegMonth->setValue(begin.month());
        seBegDay->setValue(begin.day());
        seEndYear->setValue(end.year());
        seEndMonth->setValue(end.month());
        seEndDay->setValue(end.day());
    } catch (const DbError &e) {
        ui::message({this, QStringLiteral("错误"), e.text(), ui::Icon::Critical, ui::Buttons::Ok});
    } catch (const std::exception &e) {
        ui::message({this, QStringLiteral("错误"), QString::fromStdString(e.what()), ui::Icon::Critical,
                     ui::Buttons::Ok});
    }
}

void TfrmMonthBala::bitSaveClick()
{
    TfrmDM *dm = TfrmDM::instance();
    const QDate begin(seBegYear->value(), seBegMonth->value(), seBegDay->value());
    const QDate end(seEndYear->value(), seEndMonth->value(), seEndDay->value());
    const stocktake::CloseStatus status =
        dm && begin.isValid() && end.isValid() ? stocktake::closePeriod(*dm, begin, end)
                                               : stocktake::CloseStatus::Failed;
    ui::info(this, stocktake::closeMessage(status));
}

void TfrmMonthBala::bitExitClick()
{
    close();
}
