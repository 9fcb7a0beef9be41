#include "menu/uVarSet.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "menu/SysVarsData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

QGroupBox *radioGroup(QWidget *parent, const QString &name, const QString &caption, QButtonGroup **group)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    *group = new QButtonGroup(box);
    const QString items[] = {QStringLiteral("超市模式（小票）"), QStringLiteral("商场模式（表格）")};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QRadioButton(items[i], box);
        (*group)->addButton(b, i);
        layout->addWidget(b);
    }
    return box;
}

void setIndex(QButtonGroup *group, int index)
{
    if (QAbstractButton *b = group->button(index)) {
        b->setChecked(true);
        return;
    }
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

// The stored dates are yyyy-MM-dd text; the picker's lowest date stands for "not set".
const QDate kNoDate(2000, 1, 1);

QDate storedDate(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d > kNoDate ? d : kNoDate;
}

QString dateValue(const QDateEdit *edit)
{
    return edit->date() > kNoDate ? edit->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

TfrmVarSet::TestPrinter &testPrinter()
{
    static TfrmVarSet::TestPrinter printer;
    return printer;
}

} // namespace

void TfrmVarSet::setTestPrinter(TestPrinter printer)
{
    testPrinter() = std::move(printer);
}

TfrmVarSet::TfrmVarSet(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmVarSet"));
    setWindowTitle(QStringLiteral("系统变量设置"));
    resize(620, 560);
    buildControls();
    FormCreate();
}

void TfrmVarSet::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    auto *period = new QGroupBox(QStringLiteral("结转起止期（只需在第一次使用时设置即可）"), pnBaseHint);
    auto *periodForm = new QFormLayout(period);
    // Date pickers, as every date the program asks for; a value not set yet shows empty.
    auto datePicker = [period](const char *name) {
        auto *edit = new QDateEdit(period);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setMinimumDate(kNoDate);
        edit->setSpecialValueText(QStringLiteral(" "));
        edit->setDate(kNoDate);
        return edit;
    };
    edBalaBegDate = datePicker("edBalaBegDate");
    edBalaEndDate = datePicker("edBalaEndDate");
    periodForm->addRow(QStringLiteral("上次结转起期"), edBalaBegDate);
    periodForm->addRow(QStringLiteral("上次结转止期"), edBalaEndDate);
    grid->addWidget(period, 0, 0);

    auto *checked = new QGroupBox(QStringLiteral("结转日期"), pnBaseHint);
    auto *checkedForm = new QFormLayout(checked);
    edCheckedDate = new QLineEdit(checked);
    edCheckedDate->setObjectName(QStringLiteral("edCheckedDate"));
    checkedForm->addRow(QStringLiteral("每月结转日期"), edCheckedDate);
    grid->addWidget(checked, 0, 1);

    auto storeFrame = [this](const QString &name, const QString &caption, QComboBox **list, const QString &listName) {
        auto *box = new QGroupBox(caption, pnBaseHint);
        box->setObjectName(name);
        auto *l = new QVBoxLayout(box);
        *list = new QComboBox(box);
        (*list)->setObjectName(listName);
        l->addWidget(*list);
        return box;
    };
    rgRetailSaleType = storeFrame(QStringLiteral("rgRetailSaleType"), QStringLiteral("零售默认销售仓库"), &lcbRetailStore,
                                  QStringLiteral("lcbRetailStore"));
    rgBatchSaleType = storeFrame(QStringLiteral("rgBatchSaleType"), QStringLiteral("批发默认销售仓库"), &lcbBatchStore,
                                 QStringLiteral("lcbBatchStore"));
    grid->addWidget(rgRetailSaleType, 2, 0);
    grid->addWidget(rgBatchSaleType, 2, 1);

    auto *printBox = new QGroupBox(QStringLiteral("默认打印票据"), pnBaseHint);
    cbPrint = new QCheckBox(QStringLiteral("打印票据"), printBox);
    cbPrint->setObjectName(QStringLiteral("cbPrint"));
    (new QVBoxLayout(printBox))->addWidget(cbPrint);
    auto *stockBox = new QGroupBox(QStringLiteral("默认销售时是否检测库存"), pnBaseHint);
    cbCheckStore = new QCheckBox(QStringLiteral("检测库存"), stockBox);
    cbCheckStore->setObjectName(QStringLiteral("cbCheckStore"));
    (new QVBoxLayout(stockBox))->addWidget(cbCheckStore);
    // The three switches share one row, so that the window fits a 600-high screen.
    auto *switches = new QHBoxLayout;
    switches->addWidget(printBox);
    switches->addWidget(stockBox);
    grid->addLayout(switches, 3, 0, 1, 2);

    rgRetailPrintMode = radioGroup(pnBaseHint, QStringLiteral("rgRetailPrintMode"), QStringLiteral("零售销售单打印模式"),
                                   &m_retailPrintMode);
    rgBatchPrintMode = radioGroup(pnBaseHint, QStringLiteral("rgBatchPrintMode"), QStringLiteral("批发销售单打印模式"),
                                  &m_batchPrintMode);
    m_retailPrintMode->button(0)->setChecked(true);
    grid->addWidget(rgRetailPrintMode, 4, 0);
    grid->addWidget(rgBatchPrintMode, 4, 1);

    auto *scanBox = new QGroupBox(QStringLiteral("收银扫码方式"), pnBaseHint);
    cbQuickScan = new QCheckBox(QStringLiteral("快速扫码：扫到商品条码立即加一件，可先输入“数量*”"), scanBox);
    cbQuickScan->setObjectName(QStringLiteral("cbQuickScan"));
    (new QVBoxLayout(scanBox))->addWidget(cbQuickScan);
    switches->addWidget(scanBox, 1);

    // The tills' roll printer: where it is, its paper, the drawer; a test print checks all three.
    auto *printerBox = new QGroupBox(QStringLiteral("票据打印机"), pnBaseHint);
    auto *printerRow = new QHBoxLayout(printerBox);
    edReceiptPrinter = new QLineEdit(printerBox);
    edReceiptPrinter->setObjectName(QStringLiteral("edReceiptPrinter"));
    edReceiptPrinter->setPlaceholderText(QStringLiteral("cups:队列名、/dev/usb/lp0 或 tcp:地址[:端口]；空为普通打印"));
    edReceiptPrinter->setToolTip(edReceiptPrinter->placeholderText());
    cbReceiptPaper = new QComboBox(printerBox);
    cbReceiptPaper->setObjectName(QStringLiteral("cbReceiptPaper"));
    cbReceiptPaper->addItem(QStringLiteral("80毫米"), QStringLiteral("80"));
    cbReceiptPaper->addItem(QStringLiteral("58毫米"), QStringLiteral("58"));
    cbCashDrawer = new QCheckBox(QStringLiteral("现金收款时打开钱箱"), printerBox);
    cbCashDrawer->setObjectName(QStringLiteral("cbCashDrawer"));
    cbCashDrawer->setChecked(true);
    bitTestPrint = new QPushButton(QStringLiteral("测试打印"), printerBox);
    bitTestPrint->setObjectName(QStringLiteral("bitTestPrint"));
    printerRow->addWidget(edReceiptPrinter, 1);
    printerRow->addWidget(new QLabel(QStringLiteral("纸宽"), printerBox));
    printerRow->addWidget(cbReceiptPaper);
    printerRow->addWidget(cbCashDrawer);
    printerRow->addWidget(bitTestPrint);
    grid->addWidget(printerBox, 5, 0, 1, 2);

    Panel1 = new QLabel(QStringLiteral("系统变量仅在初次使用时设置，设置后请勿轻易改变！！"), pnBaseHint);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(Panel1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitExit = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitExit->setObjectName(QStringLiteral("bitExit"));
    buttons->addWidget(bitYes);
    buttons->addWidget(bitExit);
    layout->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { bitExitClick(); });
    connect(bitTestPrint, &QPushButton::clicked, this, [this] { bitTestPrintClick(); });
}

void TfrmVarSet::FormCreate()
{
    TfrmBase::FormCreate();
    Db &db = appDb();
    QSqlQuery stores = db.exec(QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"));
    while (stores.next()) {
        lcbRetailStore->addItem(stores.value(1).toString(), stores.value(0).toString());
        lcbBatchStore->addItem(stores.value(1).toString(), stores.value(0).toString());
    }
    lcbRetailStore->setCurrentIndex(-1);
    lcbBatchStore->setCurrentIndex(-1);

    QStringList unreadable;
    auto number = [&](const QString &name, const QString &value) {
        const std::optional<int> n = sysvars::asInteger(value);
        if (!n)
            unreadable << QStringLiteral("%1（“%2”）").arg(name, value);
        return n;
    };
    if (auto v = sysvars::read(db, QStringLiteral("CheckedDate")))
        edCheckedDate->setText(*v);
    if (auto v = sysvars::read(db, QStringLiteral("BalaBegDate")))
        edBalaBegDate->setDate(storedDate(*v));
    if (auto v = sysvars::read(db, QStringLiteral("BalaEndDate")))
        edBalaEndDate->setDate(storedDate(*v));
    if (auto v = sysvars::read(db, QStringLiteral("RetailSaleType")))
        lcbRetailStore->setCurrentIndex(lcbRetailStore->findData(*v));
    if (auto v = sysvars::read(db, QStringLiteral("BatchSaleType")))
        lcbBatchStore->setCurrentIndex(lcbBatchStore->findData(*v));
    if (auto v = sysvars::read(db, QStringLiteral("RetailPrintMode"))) {
        if (auto n = number(QStringLiteral("RetailPrintMode"), *v))
            setIndex(m_retailPrintMode, *n);
    }
    if (auto v = sysvars::read(db, QStringLiteral("BatchPrintMode"))) {
        if (auto n = number(QStringLiteral("BatchPrintMode"), *v))
            setIndex(m_batchPrintMode, *n);
    }
    if (auto v = sysvars::read(db, QStringLiteral("isPrint"))) {
        if (auto n = number(QStringLiteral("isPrint"), *v))
            cbPrint->setChecked(*n != 0);
    }
    if (auto v = sysvars::read(db, QStringLiteral("isCheckStore"))) {
        if (auto n = number(QStringLiteral("isCheckStore"), *v))
            cbCheckStore->setChecked(*n != 0);
    }
    if (auto v = sysvars::read(db, QStringLiteral("isQuickScan"))) {
        // The till reads only "-1" as on; the box shows what the till will do.
        if (auto n = number(QStringLiteral("isQuickScan"), *v))
            cbQuickScan->setChecked(*n == -1);
    }
    if (auto v = sysvars::read(db, QStringLiteral("ReceiptPrinter")))
        edReceiptPrinter->setText(v->trimmed());
    if (auto v = sysvars::read(db, QStringLiteral("ReceiptPaper")))
        cbReceiptPaper->setCurrentIndex(v->trimmed() == u"58" ? 1 : 0);
    if (auto v = sysvars::read(db, QStringLiteral("isCashDrawer")))
        // As the tills read it: only "0" turns the drawer off.
        cbCashDrawer->setChecked(v->trimmed() != u"0");
    if (!unreadable.isEmpty())
        ui::info(this, QStringLiteral("以下系统变量的值不是数字，未能读出：") + unreadable.join(QStringLiteral("、")));
}

void TfrmVarSet::bitYesClick()
{
    Db &db = appDb();
    // One transaction: a failure leaves the settings as they were, never half saved.
    Transaction tx(db);
    sysvars::update(db, QStringLiteral("CheckedDate"), edCheckedDate->text());
    sysvars::update(db, QStringLiteral("BalaBegDate"), dateValue(edBalaBegDate));
    sysvars::update(db, QStringLiteral("BalaEndDate"), dateValue(edBalaEndDate));
    const auto store = [](QComboBox *list) { return list->currentIndex() < 0 ? QStringLiteral("") : list->currentData().toString(); };
    sysvars::upsert(db, QStringLiteral("RetailSaleType"), store(lcbRetailStore), QStringLiteral("零售默认销售方式"));
    sysvars::upsert(db, QStringLiteral("BatchSaleType"), store(lcbBatchStore), QStringLiteral("批发默认销售方式"));
    sysvars::upsert(db, QStringLiteral("isPrint"), cbPrint->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"),
                    QStringLiteral("默认打印票据"));
    sysvars::upsert(db, QStringLiteral("isCheckStore"), cbCheckStore->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"),
                    QStringLiteral("默认检测库存"));
    sysvars::upsert(db, QStringLiteral("isQuickScan"), cbQuickScan->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"),
                    QStringLiteral("快速扫码"));
    sysvars::upsert(db, QStringLiteral("RetailPrintMode"), QString::number(m_retailPrintMode->checkedId()),
                    QStringLiteral("零售默认打印模式"));
    sysvars::upsert(db, QStringLiteral("BatchPrintMode"), QString::number(m_batchPrintMode->checkedId()),
                    QStringLiteral("批发默认打印模式"));
    const ReceiptPrinterChoice printer = printerChoice();
    sysvars::upsert(db, QStringLiteral("ReceiptPrinter"), printer.printer,
                    QStringLiteral("票据打印机：cups:队列名、设备路径或 tcp:地址[:端口]；空为普通打印"));
    sysvars::upsert(db, QStringLiteral("ReceiptPaper"), printer.paper, QStringLiteral("票据纸宽：58 或 80 毫米"));
    sysvars::upsert(db, QStringLiteral("isCashDrawer"), printer.cashDrawer ? QStringLiteral("-1") : QStringLiteral("0"),
                    QStringLiteral("现金收款时打开钱箱"));
    tx.commit();
    ui::info(this, QStringLiteral("数据已成功保存！"));
}

ReceiptPrinterChoice TfrmVarSet::printerChoice() const
{
    return {edReceiptPrinter->text().trimmed(), cbReceiptPaper->currentData().toString(), cbCashDrawer->isChecked()};
}

void TfrmVarSet::bitTestPrintClick()
{
    const ReceiptPrinterChoice printer = printerChoice();
    if (printer.printer.isEmpty()) {
        ui::info(this, QStringLiteral("请先填写票据打印机。"));
        edReceiptPrinter->setFocus();
        return;
    }
    const QString reason = testPrinter() ? testPrinter()(printer) : QStringLiteral("没有可用的票据打印功能");
    if (reason.isEmpty())
        ui::info(this, QStringLiteral("测试票据已打印。"));
    else
        ui::warning(this, QStringLiteral("测试打印失败！\n%1").arg(reason));
}

void TfrmVarSet::bitExitClick()
{
    close();
}
