/*
 * Runs a till window from product entry to payment, holding or clearing. Typed codes, quick scans
 * and scale labels fill the same entry fields and all end in confirmEntry and AddSellsLine, which
 * put the line into m_grid. m_grid is the sale; the visible table is a copy that syncGrid must
 * refresh after each change. m_lookedUpProduct, m_catalogPrice, m_priceCheckedFor and
 * m_priceApprover describe the product now in the fields and are renewed by each successful
 * look-up. Product reads go through sourceDb, which becomes the offline journal's database while
 * the server is away.
 */
#include "sales/TillWindow.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "core/EditHelpers.h"
#include "core/Log.h"
#include "core/Look.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/ScaleCode.h"
#include "data/dm/uDM.h"
#include "reports/query/uQueryProductInfo.h"
#include "sales/ScanEntry.h"
#include "sales/TillLogic.h"
#include "sales/HeldSales.h"
#include "sales/OfflineSelling.h"
#include "sales/TillReceipt.h"
#include "sales/ShiftReport.h"
#include "sales/uDiscount.h"
#include "sales/uHeldSales.h"
#include "sales/MemberCard.h"
#include "sales/uMemberCard.h"
#include "sales/uQuickSearch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QScreen>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

namespace {

// Qt::UserRole itself holds the customer number, the data given to addItem, so telephone and
// address take the next two roles.
constexpr int kClientPhoneRole = Qt::UserRole + 1;
constexpr int kClientAddressRole = Qt::UserRole + 2;

// A price as the product table gives it to the price field: "12.5", "20", "0.3333".
QString moneyText(Money m)
{
    QString s = m.toString(4);
    // Zeros are cut only behind a decimal point: 12.5000 becomes 12.5, and 20.0000 loses its zeros
    // and then the point. Without the test, a text without decimals such as 20 would shrink to 2.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QLineEdit *makeEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Yellow fields through the palette, so read-only ones keep their text colour legible.
void makeYellow(QLineEdit *e, const QColor &textColor = Qt::black)
{
    QPalette p = e->palette();
    // The Disabled group is left alone, so a field that is disabled still looks so.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, look::colour(look::Colour::EntryField));
        p.setColor(group, QPalette::Text, textColor);
    }
    e->setPalette(p);
}

// Shown values the cashier reads but never types: read-only, out of the Enter walk, and
// drawn with the ordinary text colour (a disabled box greys its text out).
void makeReadOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
}

// Leaves a bold heading row and one empty row. The heading cells lack ItemIsSelectable, so a
// selection can only fall on the row below, where the current cell is put.
void resetSmallGrid(QTableWidget *grid, const QStringList &headings)
{
    grid->clearContents();
    grid->setRowCount(2);
    for (int c = 0; c < headings.size(); ++c) {
        auto *heading = new QTableWidgetItem(headings.at(c));
        heading->setFlags(Qt::ItemIsEnabled);
        QFont f = heading->font();
        f.setBold(true);
        heading->setFont(f);
        grid->setItem(0, c, heading);
        auto *empty = new QTableWidgetItem;
        empty->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(1, c, empty);
    }
    grid->setCurrentCell(1, 0);
}

} // namespace

TillWindow::TillWindow(TillKind kind, QWidget *owner) : TfrmBase(owner), m_kind(kind), m_grid(kind)
{
    // Fits an 800×600 screen; the grid takes whatever the window grows by.
    resize(790, 560);
    // The controls must exist before FormCreate, which fills them. Virtual calls made during
    // construction stop at this class, so overrides of a derived till do not run yet.
    buildControls();
    FormCreate();
}

void TillWindow::buildControls()
{
    // Retail gets a free text field for the customer's name, wholesale a list to choose from. Just
    // one of edNameText and edNameList is created, so code that uses either must look at m_kind
    // first.
    const bool retail = m_kind == TillKind::Retail;
    // The entry fields and the pick lists side by side above, the sale's lines across the whole
    // width below: on an 800×600 screen the grid shows every column and several lines.
    auto *root = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    top->addLayout(left, 3);

    auto *storeBox = new QGroupBox(QStringLiteral("当前销售货位"), pnBaseHint);
    auto *storeLayout = new QHBoxLayout(storeBox);
    storeLayout->setContentsMargins(6, 2, 6, 4);
    lcbRetailStore = new QComboBox(storeBox);
    lcbRetailStore->setObjectName(QStringLiteral("lcbRetailStore"));
    storeLayout->addWidget(lcbRetailStore);
    storeBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Two fields to a row: label, field, unit, then the same again.
    auto *form = new QGridLayout;
    form->setVerticalSpacing(2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(4, 1);
    int row = 0;
    // Captures row by reference, so each ++row below moves the following calls down a line. A half
    // row takes three columns, label, field and unit, and starts at column 0 or 3. The unit label
    // goes to column + 2, so a field with a span above 1, such as the address over columns 1 to 4,
    // cannot have one.
    auto place = [&](int column, const QString &label, QWidget *w, const QString &after = QString(), int span = 1) {
        form->addWidget(new QLabel(label, pnBaseHint), row, column);
        form->addWidget(w, row, column + 1, 1, span);
        if (!after.isEmpty())
            form->addWidget(new QLabel(after, pnBaseHint), row, column + 2);
    };

    if (retail) {
        edNameText = makeEdit(pnBaseHint, "edName");
        edits::limitWidth(edNameText, 12);
        place(0, QStringLiteral("客户姓名："), edNameText);
    } else {
        edNameList = new QComboBox(pnBaseHint);
        edNameList->setObjectName(QStringLiteral("edName"));
        place(0, QStringLiteral("客户姓名："), edNameList);
    }
    edPhone = makeEdit(pnBaseHint, "edPhone");
    edAdress = makeEdit(pnBaseHint, "edAdress");
    if (retail) {
        edits::limitWidth(edPhone, 20);
        edits::limitWidth(edAdress, 30);
    } else {
        // They show the chosen customer's telephone and address.
        setDataBound(edPhone);
        setDataBound(edAdress);
    }
    place(3, QStringLiteral("联系电话："), edPhone);
    ++row;
    place(0, QStringLiteral("联系地址："), edAdress, QString(), 4);
    ++row;

    edOffNO = makeEdit(pnBaseHint, "edOffNO");
    edits::limitWidth(edOffNO, 3);
    edOffName = makeEdit(pnBaseHint, "edOffName");
    makeReadOnly(edOffName);
    lbOff = new QLabel(retail ? QStringLiteral("促销员") : QStringLiteral("销售人员"), pnBaseHint);
    lbOff->setObjectName(QStringLiteral("lbOff"));
    form->addWidget(lbOff, row, 0);
    form->addWidget(edOffNO, row, 1);
    form->addWidget(edOffName, row, 3, 1, 2);
    ++row;

    edSellCount = makeEdit(pnBaseHint, "edSellCount");
    makeReadOnly(edSellCount);
    makeYellow(edSellCount);
    place(0, QStringLiteral("可售数量"), edSellCount);
    edDw = makeEdit(pnBaseHint, "edDw");
    makeReadOnly(edDw);
    place(3, QStringLiteral("单位"), edDw);
    ++row;

    edProductNo = makeEdit(pnBaseHint, "edProductNo");
    edProductNo->setMaxLength(20);
    makeYellow(edProductNo);
    // What a scanner types while a box is up lands here once the box has closed.
    ui::setTypeAheadTarget(edProductNo);
    place(0, QStringLiteral("商品编码："), edProductNo);
    edProductName = makeEdit(pnBaseHint, "edProductName");
    makeReadOnly(edProductName);
    place(3, QStringLiteral("商品名称："), edProductName);
    ++row;

    edPrice = makeEdit(pnBaseHint, "edPrice");
    makeYellow(edPrice, QColor(0x8b, 0x00, 0x8b)); // dark magenta: legible on yellow
    place(0, QStringLiteral("商 品 价："), edPrice, QStringLiteral("元"));
    edCount = makeEdit(pnBaseHint, "edCount");
    makeYellow(edCount);
    place(3, QStringLiteral("数量："), edCount, QStringLiteral("个"));
    ++row;

    pnSellsCount = new QLabel(QStringLiteral("0"), pnBaseHint);
    pnSellsCount->setObjectName(QStringLiteral("pnSellsCount"));
    pnSellsCount->setFrameShape(QFrame::Panel);
    pnSellsCount->setFrameShadow(QFrame::Sunken);
    place(0, QStringLiteral("销售记录："), pnSellsCount, QStringLiteral("条"));
    pnSellsName = new QLabel(pnBaseHint);
    pnSellsName->setObjectName(QStringLiteral("pnSellsName"));
    pnSellsName->setFrameShape(QFrame::Panel);
    pnSellsName->setFrameShadow(QFrame::Sunken);
    place(3, QStringLiteral("收银员："), pnSellsName);
    ++row;
    pnSaleTotal = new QLabel(pnBaseHint);
    pnSaleTotal->setObjectName(QStringLiteral("pnSaleTotal"));
    pnSaleTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont totalFont = pnSaleTotal->font();
    totalFont.setPointSize(20);
    totalFont.setBold(true);
    pnSaleTotal->setFont(totalFont);
    form->addWidget(pnSaleTotal, row, 0, 1, 6);
    ++row;
    // In quick scan the saved sale is confirmed here instead of in a box a scan could close.
    pnLastSale = new QLabel(pnBaseHint);
    pnLastSale->setObjectName(QStringLiteral("pnLastSale"));
    pnLastSale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont lastFont = pnLastSale->font();
    lastFont.setPointSize(16);
    lastFont.setBold(true);
    pnLastSale->setFont(lastFont);
    QPalette lastPalette = pnLastSale->palette();
    lastPalette.setColor(QPalette::WindowText, QColor(0x00, 0x64, 0x00)); // dark green
    pnLastSale->setPalette(lastPalette);
    // Its height is kept while it is empty, so that the grid does not jump when it fills.
    pnLastSale->setMinimumHeight(QFontMetrics(lastFont).height());
    form->addWidget(pnLastSale, row, 0, 1, 6);
    ++row;

    // Never shown: it carries the product's lowest price from the look-up to checkPrice and into
    // the line.
    edMemPrice = makeEdit(pnBaseHint, "edMemPrice");
    edMemPrice->hide();
    // Never shown either: FormCreate sets it to 100, no discount, and AddSellsLine copies it into
    // each new line. Discounts are applied later, on the grid.
    edRebate = makeEdit(pnBaseHint, "edRebate");
    edRebate->setEnabled(false);
    edRebate->hide();

    left->addWidget(storeBox);
    left->addLayout(form);

    auto *buttons = new QHBoxLayout;
    bitSerch = makeButton(pnBaseHint, "bitSerch", QStringLiteral("&F查找"));
    bitSells = makeButton(pnBaseHint, "bitSells", QStringLiteral("收银[F1]"));
    bitDelete = makeButton(pnBaseHint, "bitDelete", QStringLiteral("删除[F8]"));
    bitClear = makeButton(pnBaseHint, "bitClear", QStringLiteral("清除[F9]"));
    bitClose = makeButton(pnBaseHint, "bitClose", QStringLiteral("退出&Q"));
    bitMemberCard = makeButton(pnBaseHint, "bitMemberCard", QStringLiteral("会员卡[F4]"));
    bitStoCard = makeButton(pnBaseHint, "bitStoCard", QStringLiteral("消费卡[F5]"));
    // The retail till reads member cards; the stored-value card is a tender of the payment window.
    bitMemberCard->setVisible(m_kind == TillKind::Retail);
    bitStoCard->hide();
    for (QPushButton *b : {bitSerch, bitSells, bitDelete, bitClear, bitClose, bitMemberCard, bitStoCard})
        buttons->addWidget(b);
    left->addLayout(buttons);

    sgSellsData = new QTableWidget(pnBaseHint);
    sgSellsData->setObjectName(QStringLiteral("sgSellsData"));
    sgSellsData->setColumnCount(SellsGrid::ColumnCount);
    sgSellsData->horizontalHeader()->hide();
    sgSellsData->verticalHeader()->hide();
    sgSellsData->verticalHeader()->setDefaultSectionSize(20);
    sgSellsData->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgSellsData->setSelectionMode(QAbstractItemView::SingleSelection);
    sgSellsData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long sale scrolls; the heading row scrolls with it, the total above stays in sight.
    sgSellsData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QList<int> widths = SellsGrid::widths(m_kind);
    for (int c = 0; c < widths.size(); ++c) {
        sgSellsData->setColumnWidth(c, widths.at(c));
        // A designed width of 0 marks a column this kind of till does not show at first. syncGrid
        // skips hidden columns when it fits the widths.
        sgSellsData->setColumnHidden(c, widths.at(c) == 0);
    }
    sgSellsData->horizontalHeader()->setStretchLastSection(true);
    sgSellsData->setMinimumHeight(124); // the heading and five lines
    root->addWidget(sgSellsData, 1);

    auto *right = new QVBoxLayout;
    top->addLayout(right, 2);
    DBGrid1 = new QTableView(pnBaseHint);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    qyOff = new QSqlQueryModel(this);
    qyOff->setObjectName(QStringLiteral("qyOff"));
    DBGrid1->setModel(qyOff);
    // The pick lists take the height of the entry fields beside them, never more.
    DBGrid1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    DBGrid1->setMinimumHeight(60);
    right->addWidget(DBGrid1, 1);
    auto *orderCaption = new QLabel(QStringLiteral("选择进货单"), pnBaseHint);
    orderCaption->setStyleSheet(QStringLiteral("QLabel { color: blue; font-weight: bold; font-size: 16pt; }"));
    right->addWidget(orderCaption);
    sgInOrder = new QTableWidget(pnBaseHint);
    sgInOrder->setObjectName(QStringLiteral("sgInOrder"));
    sgInOrder->setColumnCount(3);
    sgInOrder->horizontalHeader()->hide();
    sgInOrder->verticalHeader()->hide();
    sgInOrder->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgInOrder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgInOrder->setColumnWidth(0, 99);
    sgInOrder->setColumnWidth(1, 75);
    sgInOrder->setColumnWidth(2, 61);
    sgInOrder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    sgInOrder->setMinimumHeight(60);
    right->addWidget(sgInOrder, 1);

    // Enter walks the entry fields in this order.
    QList<QWidget *> order = {lcbRetailStore};
    // The cast is needed because a QLineEdit pointer and a QComboBox pointer have no common type
    // of their own in a conditional expression.
    order << (retail ? static_cast<QWidget *>(edNameText) : edNameList);
    order << edPhone << edAdress << edOffNO << edOffName << edSellCount << edProductNo << edProductName << edDw
          << edPrice << edCount << bitSerch << bitSells << bitDelete << bitClear << bitClose << sgSellsData << DBGrid1
          << sgInOrder;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    onExit(edOffNO, [this] { edOffNOExit(); });
    onExit(edPrice, [this] { edPriceExit(); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    connect(edCount, &QLineEdit::returnPressed, this, [this] { edCountKeyDown(); });
    // activated comes only from the user's own choice, not from setCurrentIndex. That lets
    // lcbRetailStoreCloseUp put the old store back, and recallSale select another, without raising
    // the question about clearing the sale.
    connect(lcbRetailStore, &QComboBox::activated, this, [this](int index) { lcbRetailStoreCloseUp(index); });
    // currentIndexChanged also comes from code, so selecting a customer in recallSale refreshes
    // telephone and address through showClient.
    if (edNameList)
        connect(edNameList, &QComboBox::currentIndexChanged, this, [this] { showClient(); });
    connect(bitSerch, &QPushButton::clicked, this, [this] { bitSerchClick(); });
    connect(bitSells, &QPushButton::clicked, this, [this] { bitSellsClick(); });
    connect(bitDelete, &QPushButton::clicked, this, [this] { bitDeleteClick(); });
    connect(bitClear, &QPushButton::clicked, this, [this] { clearByCashier(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
    connect(bitMemberCard, &QPushButton::clicked, this, [this] { bitMemberCardClick(); });
    connect(bitStoCard, &QPushButton::clicked, this, [this] { bitStoCardClick(); });
}

void TillWindow::FormCreate()
{
    TfrmBase::FormCreate();
    // The stores must be loaded before selectStore below, which finds its key among the items of
    // the list.
    loadStores();
    m_grid.clear();
    syncGrid();
    sgSellsData->setCurrentCell(1, 1);
    pnSellsCount->setText(QStringLiteral("0"));
    resetSmallGrid(sgInOrder, {QStringLiteral("进货单号"), QStringLiteral("商品编号"), QStringLiteral("销售数量")});
    loadPromoters();
    if (m_kind == TillKind::Wholesale)
        loadClients();
    edRebate->setText(QStringLiteral("100"));
    pnSellsName->setText(CurrentOperatorName);
    // Each kind of till has its own variable for the default store. Without a row no store is
    // selected, and storeKey gives an empty text.
    const auto defaultStore = sysVariableRow(
        sourceDb(), m_kind == TillKind::Retail ? QStringLiteral("RetailSaleType") : QStringLiteral("BatchSaleType"));
    if (defaultStore)
        selectStore(*defaultStore);
    // Taken from the list rather than from the variable, so a default store that is not in the
    // list leaves this empty, as the list shows.
    m_currentStore = storeKey();
    m_quickScan = isQuickScanOn(variable(kQuickScanVariable));
    showTotals();
    // Sales made offline go to the server as soon as it answers again; meanwhile the status bar counts them.
    connect(&m_offlineRetry, &QTimer::timeout, this, [this] { retryOnline(); });
    m_offlineRetry.start(30000);
    // Sales left in the journal by an earlier run are sent now instead of at the first tick, 30
    // seconds later.
    if (offline::Selling::instance().available()
        && (offline::Selling::instance().isOffline() || offline::Selling::instance().journal().pendingCount() > 0))
        retryOnline();
    showOfflineStatus();
}

// The answer changes when the till goes offline or comes back, so ask again for each use and do
// not keep the reference. The offline state is held by the one Selling instance, not by this
// window.
Db &TillWindow::sourceDb() const
{
    offline::Selling &selling = offline::Selling::instance();
    return selling.isOffline() ? selling.journal().db() : appDb();
}

bool TillWindow::isOffline() const
{
    return offline::Selling::instance().isOffline();
}

// Offline the variable is read from the journal's database, so settings can be read without the
// server.
QString TillWindow::variable(const QString &name) const
{
    return isOffline() ? sysVariable(sourceDb(), name) : GetSysVariable(name);
}

void TillWindow::showOfflineStatus()
{
    setPanelText(0, offline::Selling::instance().statusText());
}

void TillWindow::retryOnline()
{
    offline::Selling &selling = offline::Selling::instance();
    TfrmDM *dm = TfrmDM::instance();
    // Nothing to do without an offline store or the data module, or while online with an empty
    // journal. Online with sales still pending goes on, so a send that did not finish is tried
    // again at the next tick.
    if (!selling.available() || !dm || (!selling.isOffline() && selling.journal().pendingCount() == 0))
        return;
    // Only an offline till has to win its connection back first; if that fails, the next tick
    // tries again.
    if (selling.isOffline() && !appDb().reconnect())
        return;
    const offline::SyncReport report = selling.trySync(appDb(), *dm, CurrentOperatorNo);
    // The cashier is not interrupted by a shortfall: these sales were completed earlier, and the
    // count goes to the log.
    if (report.shortfalls > 0)
        applog::warning(QStringLiteral("offline"),
                        QStringLiteral("%1 products of offline sales went below zero (脱机销售库存不足)").arg(report.shortfalls));
    showOfflineStatus();
}

QSqlQuery TillWindow::productRow(const QString &code)
{
    // Callers read the columns by position: 0 name, 1 price, 2 lowest price (may be NULL), 3 unit.
    // The query stands before its first row, so next() must be called first, and false from it
    // means an unknown code. Changing the order here means changing edProductNoKeyDown and
    // quickScan.
    return lookUp(QStringLiteral("SELECT SPNAME, BZJG, ZDJG, SPDW FROM SPB WHERE SPNO = ?"), {code});
}

// Runs a read on the current source and, if the connection is lost in the middle, once more on the
// journal's database. It is meant for reads only, and the SQL must therefore be valid on both
// databases.
QSqlQuery TillWindow::lookUp(const QString &sql, const QVariantList &values)
{
    try {
        return sourceDb().exec(sql, values);
    } catch (const DbError &e) {
        // The server went away between two sales (its reconnect gave up): the till sells on from its
        // snapshot rather than stopping at the first product of the next customer.
        offline::Selling &selling = offline::Selling::instance();
        // Four cases go back to the caller: an error that is no lost connection, a till already
        // offline, no offline store, and a reconnect that worked. The reconnect stands last so
        // that it is tried only when the other tests leave a switch open; when it works the till
        // stays online and only this look-up fails.
        if (!e.connectionLost() || isOffline() || !selling.available() || appDb().reconnect())
            throw;
        // Must come before the second exec, because sourceDb picks the database by this state.
        selling.setOffline(true);
        showOfflineStatus();
        return sourceDb().exec(sql, values);
    }
}

bool TillWindow::refusedOffline(const QString &code)
{
    // Online the caller goes on to the product search; offline the code is refused here and the
    // search is not opened. Callers try scaleLabelEntry first, since a scale label is not found as
    // a product code either.
    if (!isOffline())
        return false;
    ui::info(this, offline::unknownProductMessage(code));
    focusAndSelect(edProductNo);
    return true;
}

void TillWindow::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Size and focus then stay as the cashier left them.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = this->screen()) {
        // Never larger than the screen's free area, whatever was asked for.
        const QSize free = screen->availableGeometry().size();
        // Although the window is maximised next, this size still matters: it is the one the window
        // returns to when it is restored.
        if (width() > free.width() || height() > free.height())
            resize(std::min(width(), free.width()), std::min(height(), free.height()));
    }
    // A till is worked all day: it takes the whole screen, and the grid every line of it.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Quick scan needs no promoter, so it starts in the code box; entry mode starts with the
    // promoter's number.
    if (m_quickScan)
        edProductNo->setFocus(Qt::OtherFocusReason);
    else
        edOffNO->setFocus(Qt::OtherFocusReason);
}

void TillWindow::loadStores()
{
    lcbRetailStore->clear();
    QSqlQuery q = sourceDb().exec(QStringLiteral("SELECT CKNO, CKNAME FROM STORE ORDER BY CKNO"));
    // The text is the store's name and the data its key; storeKey and selectStore work with the
    // data.
    while (q.next())
        lcbRetailStore->addItem(q.value(1).toString(), q.value(0).toString());
    // A combo box selects the first item added to an empty list. Taking that back keeps a sale
    // from being booked to a store nobody chose.
    lcbRetailStore->setCurrentIndex(-1);
}

void TillWindow::loadPromoters()
{
    // A list that cannot be read stays empty.
    QSqlQuery q(sourceDb().handle());
    // QSqlQuery::exec reports a failure by returning false, where Db::exec would throw. The
    // condition ZW = '1' is the one edOffNOExit checks, so the list offers just the numbers that
    // field accepts.
    if (q.exec(QStringLiteral("SELECT ZYNO, NAME FROM GZRYB WHERE ZW = '1' ORDER BY ZYNO")))
        qyOff->setQuery(std::move(q));
    qyOff->setHeaderData(0, Qt::Horizontal, QStringLiteral("代号"));
    qyOff->setHeaderData(1, Qt::Horizontal, QStringLiteral("姓名"));
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
}

void TillWindow::loadClients()
{
    // Without the block, the first addItem would select that customer and run showClient before
    // its telephone and address are stored. The one call at the end replaces all those signals and
    // empties both fields.
    edNameList->blockSignals(true);
    edNameList->clear();
    try {
        // Customer 000 is left out because customerNo gives that number to retail sales.
        QSqlQuery q = appDb().exec(
            QStringLiteral("SELECT KHNO, KHNAME, LXDH, LXDZ FROM KHB WHERE KHNO <> '000' ORDER BY KHNO"));
        while (q.next()) {
            edNameList->addItem(q.value(1).toString(), q.value(0).toString());
            const int i = edNameList->count() - 1;
            edNameList->setItemData(i, q.value(2).toString(), kClientPhoneRole);
            edNameList->setItemData(i, q.value(3).toString(), kClientAddressRole);
        }
    } catch (const DbError &) {
        // The list stays empty.
    }
    edNameList->setCurrentIndex(-1);
    edNameList->blockSignals(false);
    showClient();
}

void TillWindow::showClient()
{
    const int i = edNameList->currentIndex();
    // With no customer selected the index is -1 and both fields are emptied, so the previous
    // customer's details do not linger.
    edPhone->setText(i < 0 ? QString() : edNameList->itemData(i, kClientPhoneRole).toString());
    edAdress->setText(i < 0 ? QString() : edNameList->itemData(i, kClientAddressRole).toString());
}

QString TillWindow::customerNo() const
{
    if (m_kind == TillKind::Retail)
        return QStringLiteral("000");
    // An empty number means that no customer is chosen yet; confirmEntry refuses wholesale lines
    // in that state.
    return edNameList->currentIndex() < 0 ? QString() : edNameList->currentData().toString();
}

QString TillWindow::customerName() const
{
    if (m_kind == TillKind::Retail)
        return edNameText->text();
    return edNameList->currentIndex() < 0 ? QString() : edNameList->currentText();
}

QString TillWindow::customerAddress() const
{
    return edAdress->text();
}

QString TillWindow::customerPhone() const
{
    return edPhone->text();
}

QString TillWindow::storeKey() const
{
    return lcbRetailStore->currentIndex() < 0 ? QString() : lcbRetailStore->currentData().toString();
}

QString TillWindow::storeName() const
{
    return lcbRetailStore->currentIndex() < 0 ? QString() : lcbRetailStore->currentText();
}

void TillWindow::selectStore(const QString &key)
{
    // findData gives -1 for a key that is not in the list, which deselects the store instead of
    // leaving the former one standing.
    lcbRetailStore->setCurrentIndex(lcbRetailStore->findData(key));
}

SaleDocument TillWindow::saleDocument(Money due, Money handed) const
{
    // Copies the sale as it stands and changes nothing in the window; bitClearClick empties the
    // till afterwards. heldId is 0 unless the sale was recalled, and deletedLines takes the
    // deletions along so that they can be logged with the save.
    SaleDocument d;
    d.kind = m_kind;
    d.operatorNo = CurrentOperatorNo;
    d.due = due;
    d.handed = handed;
    d.customerNo = customerNo();
    d.customerName = customerName();
    d.address = customerAddress();
    d.phone = customerPhone();
    d.storeNo = storeKey();
    d.lines = saleLines(m_grid);
    d.heldId = m_recalledHeldId;
    d.memberCardNo = m_grid.memberCardNo();
    d.deletedLines = m_deletedLines;
    return d;
}

bool TillWindow::FormKeyDown(QKeyEvent *event)
{
    // In quick scan Enter in the code box adds the line and the focus stays there for the
    // next scan; everywhere else Enter moves on.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!(enter && m_quickScan && focusWidget() == edProductNo))
        TfrmBase::FormKeyDown(event);
    // The base class has seen the key by now, apart from Enter in the quick-scan code box. The
    // return value tells only whether this switch used the key.
    switch (event->key()) {
    case Qt::Key_F1:
        bitSellsClick();
        return true;
    case Qt::Key_F2:
        lineDiscount();
        return true;
    case Qt::Key_F3:
        saleDiscount();
        return true;
    case Qt::Key_F4:
        bitMemberCardClick();
        return true;
    case Qt::Key_F5:
        bitStoCardClick();
        return true;
    case Qt::Key_F6:
        holdSale();
        return true;
    case Qt::Key_F7:
        recallSale();
        return true;
    case Qt::Key_F8:
        bitDeleteClick();
        return true;
    case Qt::Key_F9: {
        clearByCashier();
        return true;
    }
    case Qt::Key_F12:
        reprintLastRollReceipt(this);
        return true;
    default:
        return false;
    }
}

void TillWindow::edOffNOExit()
{
    const QString no = edOffNO->text();
    // An empty number is allowed and takes the name away with it. It is also the way out of the
    // field for a cashier who does not know a valid number.
    if (no.isEmpty()) {
        edOffName->clear();
        return;
    }
    QSqlQuery q = lookUp(QStringLiteral("SELECT NAME FROM GZRYB WHERE ZW = '1' AND ZYNO = ?"), {no});
    if (!q.next()) {
        edOffName->clear();
        ui::warning(this, QStringLiteral("该员工号不存在，请重新输入！！！"));
        edOffNO->setFocus();
        return;
    }
    edOffName->setText(q.value(0).toString());
    // A valid number leads straight to the code box, whichever control the focus was moving to.
    edProductNo->setFocus();
}

void TillWindow::DBGrid1DblClick()
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return;
    // The number is not looked up again: the row was loaded under the same condition as
    // edOffNOExit uses, and it supplies the name as well.
    edOffNO->setText(qyOff->index(current.row(), 0).data().toString());
    edOffName->setText(qyOff->index(current.row(), 1).data().toString());
    edProductNo->setFocus();
}

QString TillWindow::lastPriceOfClient(const QString &productNo)
{
    // The price of the customer's latest purchase of the product, when it bought it at several.
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT C.SJ, MAX(X.XSDATE) FROM XSCBB C, XSB X "
                                              "WHERE C.SPNO = ? AND C.XSNO = X.XSNO AND X.KHNO = ? "
                                              "GROUP BY C.SJ ORDER BY 2 DESC"),
                               {productNo, customerNo()});
    // Grouping leaves one row per price with the last date it was used, newest first. A product
    // sold to the customer at 10 last week and at 9 yesterday gives 9; one never bought gives an
    // empty text, and the catalogue price stays.
    return q.next() ? moneyText(Money::fromDb(q.value(0))) : QString();
}

void TillWindow::edProductNoKeyDown()
{
    // Quick scan adds the line from the code box alone. Below, in entry mode, the look-up only
    // fills the fields, and the line is added later, when Enter in the quantity field runs
    // confirmEntry.
    if (m_quickScan) {
        quickScan();
        return;
    }
    const QString code = edProductNo->text();
    QSqlQuery q = productRow(code);
    if (!q.next()) {
        // The fields still show the previous product. Without a looked-up code, confirmEntry
        // refuses to add a line from them.
        m_lookedUpProduct.clear();
        q.finish();
        if (scaleLabelEntry(code, QStringLiteral("1")))
            return;
        if (refusedOffline(code))
            return;
        // Not a code: perhaps part of one, part of a name or the name's pinyin initials.
        const std::optional<QString> picked = code.trimmed().isEmpty() ? std::nullopt : pickProduct(this, code);
        // No value leads to the message below, an empty text ends quietly, and a code is looked up
        // in its turn. The comparison with code stops this method from calling itself for ever on
        // a picked code that productRow does not find.
        if (picked && !picked->isEmpty() && *picked != code) {
            edProductNo->setText(*picked);
            edProductNoKeyDown();
            return;
        }
        if (!picked)
            ui::info(this, QStringLiteral("该商品编号不存在，请重新输入或与管理员联系！"));
        edProductNo->setFocus();
        return;
    }
    edProductName->setText(q.value(0).toString());
    edPrice->setText(moneyText(Money::fromDb(q.value(1))));
    // A product without a lowest price may not go below its catalogue price: at 12.5 and NULL, a
    // typed 12.4 is refused.
    edMemPrice->setText(q.value(2).isNull() ? edPrice->text() : moneyText(Money::fromDb(q.value(2))));
    edCount->setText(QStringLiteral("1"));
    edDw->setText(q.value(3).toString());
    // Taken before a wholesale customer's past price replaces the field, so that approvePrice
    // measures the reduction from the catalogue price. The two resets keep an approval for the
    // last product from covering this one when both prices read the same.
    m_catalogPrice = edPrice->text();
    m_priceCheckedFor.clear();
    m_priceApprover.clear();
    q.finish();
    if (m_kind == TillKind::Wholesale && edNameList->currentIndex() >= 0) {
        const QString past = lastPriceOfClient(code);
        if (!past.isEmpty())
            edPrice->setText(past);
    }
    // Units already in this sale are still in the stock figure, so they are subtracted: 10 in
    // stock and 3 in the grid show 7. Offline the stock counts as 0 and the same sale shows -3,
    // which confirmEntry does not check then.
    const double sold = m_grid.soldQuantity(code);
    TfrmDM *dm = TfrmDM::instance();
    const double stock = dm && !isOffline() ? dm->GetStoreCount(code, m_currentStore) : 0;
    edSellCount->setText(formatQuantity(stock - sold));
    // Set last, when all fields belong to this product; from here on confirmEntry accepts them for
    // this code and no other.
    m_lookedUpProduct = code;
    focusAndSelect(edPrice);
}

bool TillWindow::refusePriceOutOfSense()
{
    // The comparison is with the catalogue price of the last look-up. A true result means that the
    // cashier has been told and the focus is back in the price field, so callers just return.
    const PriceSanity sanity = checkPriceSanity(edPrice->text(), m_catalogPrice);
    if (sanity == PriceSanity::Ok)
        return false;
    ui::warning(this, priceSanityMessage(sanity));
    focusAndSelect(edPrice);
    return true;
}

void TillWindow::edPriceExit()
{
    if (edPrice->text().isEmpty())
        return;
    // Runs ahead of the other checks, because a scanned code that landed in the price field would
    // read as a very high price and pass the lowest-price test.
    if (refusePriceOutOfSense())
        return;
    switch (checkPrice(edPrice->text(), edMemPrice->text())) {
    case PriceVerdict::Ok:
        // Asked on leaving the field so that the manager is called while the price is being
        // discussed; confirmEntry does not ask again for the same text.
        if (!approvePrice())
            focusAndSelect(edPrice);
        break;
    case PriceVerdict::BelowLowest:
        ui::warning(this, QStringLiteral("对不起，销售价不能低于最低销售价格，请重新输入！！！"));
        edPrice->setFocus();
        break;
    case PriceVerdict::Incomplete:
        ui::warning(this, QStringLiteral("对不起，商品目录价格信息不全，请重新维护！！！"));
        break;
    }
}

void TillWindow::edCountKeyDown()
{
    // On a refusal confirmEntry has already placed the focus.
    if (!confirmEntry())
        return;
    // The empty code box also stops a second Enter in the quantity field from adding the same line
    // twice, since confirmEntry needs a code there.
    edProductNo->clear();
    if (m_kind == TillKind::Retail)
        edOffNO->setFocus();
    else
        focusAndSelect(edOffNO);
}

void TillWindow::quickScan()
{
    // Splits a quantity typed before the code: 3*1001 gives count 3 and code 1001, and a plain
    // 1001 has count 1.
    const auto input = parseScanInput(edProductNo->text());
    if (!input) {
        ui::info(this, entryMessage(EntryVerdict::BadQuantity));
        focusAndSelect(edProductNo);
        return;
    }
    QSqlQuery q = productRow(input->code);
    if (!q.next()) {
        // As in entry mode, the fields of the previous product must not be added under an unknown
        // code. The order below matters too: scale label, offline refusal, then the search box.
        m_lookedUpProduct.clear();
        q.finish();
        if (scaleLabelEntry(input->code, input->count))
            return;
        if (refusedOffline(input->code))
            return;
        // Not a code: part of one, part of a name or the name's pinyin initials, as in entry mode.
        const std::optional<QString> picked = input->code.trimmed().isEmpty() ? std::nullopt
                                                                              : pickProduct(this, input->code);
        if (picked && !picked->isEmpty() && *picked != input->code) {
            // The quantity typed before the letters stays with the product picked.
            edProductNo->setText(input->count == u"1" ? *picked : input->count + u'*' + *picked);
            // The text is parsed afresh: with 3*ab typed and 1001 picked, the box now reads
            // 3*1001. The test above keeps a picked code that is not found from repeating this
            // without end.
            quickScan();
            return;
        }
        if (!picked)
            ui::info(this, QStringLiteral("该商品编号不存在，请重新输入或与管理员联系！"));
        focusAndSelect(edProductNo);
        return;
    }
    // The box must hold the bare code from here on. confirmEntry compares it with
    // m_lookedUpProduct and AddSellsLine stores it, and 3*1001 would match no product.
    edProductNo->setText(input->code);
    edProductName->setText(q.value(0).toString());
    edPrice->setText(moneyText(Money::fromDb(q.value(1))));
    edMemPrice->setText(q.value(2).isNull() ? edPrice->text() : moneyText(Money::fromDb(q.value(2))));
    edCount->setText(input->count);
    edDw->setText(q.value(3).toString());
    m_catalogPrice = edPrice->text();
    m_priceCheckedFor.clear();
    m_priceApprover.clear();
    q.finish();
    if (m_kind == TillKind::Wholesale && edNameList->currentIndex() >= 0) {
        const QString past = lastPriceOfClient(input->code);
        if (!past.isEmpty())
            edPrice->setText(past);
    }
    TfrmDM *dm = TfrmDM::instance();
    const double stock = dm && !isOffline() ? dm->GetStoreCount(input->code, m_currentStore) : 0;
    edSellCount->setText(formatQuantity(stock - m_grid.soldQuantity(input->code)));
    m_lookedUpProduct = input->code;
    // The lowest price holds here too: a past wholesale price may be below it.
    if (checkPrice(edPrice->text(), edMemPrice->text()) == PriceVerdict::BelowLowest) {
        // Entry mode makes this check in edPriceExit, which quick scan does not reach because the
        // focus never enters the price field.
        ui::warning(this, QStringLiteral("对不起，销售价不能低于最低销售价格，请重新输入！！！"));
        focusAndSelect(edProductNo);
        return;
    }
    // When it refuses, the code stays in the box, selected where the cashier should scan again;
    // only an added line empties it.
    if (!confirmEntry())
        return;
    edProductNo->clear();
    edProductNo->setFocus();
}

bool TillWindow::scaleLabelEntry(const QString &code, const QString &count)
{
    // False is returned only when the code is no scale label, and the caller then goes on
    // searching. In every other case, errors included, the code is dealt with here and the cashier
    // has been told, so the caller must stop.
    const scale::Line label = scale::read(sourceDb(), code);
    switch (label.outcome) {
    case scale::Outcome::NotScale:
        return false;
    case scale::Outcome::BadCheckDigit:
        ui::warning(this, QStringLiteral("称重条码校验位错误，请重新扫描！"));
        focusAndSelect(edProductNo);
        return true;
    case scale::Outcome::UnknownPlu:
        ui::info(this, QStringLiteral("称重条码的秤号%1没有对应的商品，请与管理员联系！").arg(label.decoded.plu));
        focusAndSelect(edProductNo);
        return true;
    case scale::Outcome::NoUnitPrice:
        ui::warning(this, QStringLiteral("对不起，商品目录价格信息不全，请重新维护！！！"));
        focusAndSelect(edProductNo);
        return true;
    case scale::Outcome::Ok:
        break;
    }
    // The label fixes the quantity: a count typed before it ("2*") would multiply a printed price.
    if (count != QStringLiteral("1")) {
        ui::info(this, QStringLiteral("称重条码不能输入数量，请直接扫描！"));
        focusAndSelect(edProductNo);
        return true;
    }
    const scale::Product &p = label.product;
    // The label's text is replaced by the product's own code, so the line, the stock count and the
    // check in confirmEntry all refer to the product and not to one printed label.
    edProductNo->setText(p.code);
    edProductName->setText(p.name);
    edPrice->setText(moneyText(p.unitPrice));
    edMemPrice->setText(p.lowestPrice ? moneyText(*p.lowestPrice) : edPrice->text());
    edCount->setText(label.quantityText());
    edDw->setText(p.unit);
    // The unit price is the list price here, so a label line starts without a reduction.
    m_catalogPrice = edPrice->text();
    m_priceCheckedFor.clear();
    m_priceApprover.clear();
    TfrmDM *dm = TfrmDM::instance();
    const double stock = dm && !isOffline() ? dm->GetStoreCount(p.code, m_currentStore) : 0;
    edSellCount->setText(formatQuantity(stock - m_grid.soldQuantity(p.code)));
    m_lookedUpProduct = p.code;
    // The line is added at once, as in quick scan: price and weight are the label's, and a
    // promoter is not required for it.
    m_labelAmount = label.amount.toString();
    // m_labelAmount is set for this one call. While it is set, confirmEntry asks for no promoter
    // and no price approval, and AddSellsLine gives the line the printed amount.
    const bool added = confirmEntry();
    // Cleared whether or not the line was added, or the next product would take over this label's
    // amount.
    m_labelAmount.clear();
    if (!added) {
        // Nothing else may add this line later without its label amount.
        m_lookedUpProduct.clear();
        focusAndSelect(edProductNo);
        return true;
    }
    edProductNo->clear();
    edProductNo->setFocus();
    return true;
}

bool TillWindow::confirmEntry()
{
    // In quick scan the cashier never reaches the quantity box: a refusal sends him back to
    // the code box with its text selected, so the next scan replaces it.
    QWidget *retry = m_quickScan ? static_cast<QWidget *>(edProductNo) : edCount;
    EntryCheck check;
    check.kind = m_kind;
    // Quick scan adds lines without a promoter; one typed in stays for every line.
    check.hasPromoter = m_quickScan || !m_labelAmount.isEmpty() || !edOffNO->text().isEmpty();
    check.hasCustomer = m_kind == TillKind::Wholesale && edNameList->currentIndex() >= 0;
    // Compares the box with the code last looked up. If 1001 was looked up and the box was then
    // changed to 1002, the line would otherwise carry the new code with the old name and price.
    check.productReady = !edProductNo->text().isEmpty() && edProductNo->text() == m_lookedUpProduct;
    check.count = edCount->text();
    check.price = edPrice->text();
    // Offline the stock is not known: the server records what a sale took beyond it when it is sent.
    check.checkStore = !isOffline() && isStockChecked(GetSysVariable(QStringLiteral("isCheckStore")));
    check.sellable = edSellCount->text();
    const EntryVerdict verdict = checkEntry(check);
    switch (verdict) {
    case EntryVerdict::Ignore:
        // No message and no move of the focus: at retail, in entry mode, Enter simply does nothing
        // until a promoter is entered.
        return false;
    case EntryVerdict::NoCustomer:
        ui::info(this, entryMessage(verdict));
        edNameList->setFocus();
        return false;
    case EntryVerdict::NoProduct:
        edProductNo->setFocus();
        return false;
    case EntryVerdict::BadQuantity:
    case EntryVerdict::NegativeQuantity:
        ui::info(this, entryMessage(verdict));
        focusAndSelect(retry);
        return false;
    case EntryVerdict::AboveSellable:
        ui::info(this, entryMessage(verdict));
        if (m_quickScan)
            focusAndSelect(retry);
        else
            edCount->setFocus();
        return false;
    case EntryVerdict::Accept:
        break;
    }
    // A price that is a scanned code never reaches a line, however the focus left the box.
    if (!m_quickScan && refusePriceOutOfSense())
        return false;
    // A price below the catalogue price needs the cashier's limit, or a manager's approval, however
    // the focus left the price box.
    if (m_labelAmount.isEmpty() && edPrice->text() != m_priceCheckedFor && !approvePrice()) {
        // m_priceCheckedFor holds the text that passed last, so an approval given on leaving the
        // price field is not asked for twice. It is compared as text: after 9.5 was approved, 9
        // asks again. Quick scan clears it at the look-up, so a reduced past price is judged here
        // for the first time.
        focusAndSelect(m_quickScan ? edProductNo : edPrice);
        return false;
    }
    // False means that the line's amounts do not fit; the grid is unchanged and the cashier can
    // enter a smaller quantity.
    if (!AddSellsLine()) {
        ui::warning(this, lineOverflowMessage());
        focusAndSelect(retry);
        return false;
    }
    return true;
}

bool TillWindow::AddSellsLine()
{
    SellsGrid::Entry e;
    e.productNo = edProductNo->text();
    e.productName = edProductName->text();
    e.price = edPrice->text();
    e.rebate = edRebate->text();
    e.count = edCount->text();
    if (edMemPrice->text().isEmpty())
        edMemPrice->setText(edPrice->text());
    e.memPrice = edMemPrice->text();
    e.store = lcbRetailStore->currentText();
    e.unit = edDw->text();
    e.offName = edOffName->text();
    e.offNo = edOffNO->text();
    e.labelAmount = m_labelAmount;
    // List price and approver are recorded only while the code is still the one they were found
    // for. A label line goes without them, since its amount is printed. lineDiscount and
    // saleDiscount later use the list price to judge the whole reduction.
    if (m_labelAmount.isEmpty() && edProductNo->text() == m_lookedUpProduct && !m_catalogPrice.isEmpty()) {
        e.listPrice = m_catalogPrice;
        e.approver = m_priceApprover;
    }
    // Tested before the grid is touched, so a line that is refused leaves nothing behind.
    if (!lineFits(m_grid, e))
        return false;
    m_grid.addLine(e);
    syncGrid();
    pnSellsCount->setText(QString::number(m_grid.lineCount()));
    // The last sale's figures stay until the next sale has begun.
    pnLastSale->clear();
    return true;
}

void TillWindow::showLastSale(const QString &due, const QString &handed, const QString &change)
{
    pnLastSale->setText(QStringLiteral("上一笔  应收 %1  实收 %2  找零 %3").arg(due, handed, change));
}

bool TillWindow::approvePrice()
{
    // Both are cleared first, so a refusal leaves no earlier approval that confirmEntry could
    // accept.
    m_priceApprover.clear();
    m_priceCheckedFor.clear();
    const auto price = readAsMoney(edPrice->text());
    const auto list = readAsMoney(m_catalogPrice);
    // Nothing to approve when a price cannot be read, when the price is not below the list price,
    // or when the code box no longer holds the product looked up. The price counts as checked
    // then, and the approver stays empty. With a list price of 12.5, 12.5 passes here and 12 goes
    // on to the approval.
    if (!price || !list || *price >= *list || edProductNo->text() != m_lookedUpProduct) {
        m_priceCheckedFor = edPrice->text();
        return true;
    }
    // The limit is a percent of the price: judged per unit, the lowest price having been checked already.
    const std::optional<QString> approver
        = approveDiscount(this, sourceDb(), CurrentOperatorNo, DiscountRequest{*list, *price, Money()});
    // No value is a refusal; m_priceCheckedFor stays empty, so confirmEntry will ask again.
    if (!approver)
        return false;
    m_priceApprover = *approver;
    m_priceCheckedFor = edPrice->text();
    return true;
}

void TillWindow::lineDiscount()
{
    const int row = sgSellsData->currentRow();
    if (!m_grid.isLineRow(row)) {
        ui::info(this, QStringLiteral("请先选择要打折的商品！"));
        return;
    }
    const Money price = readAsMoney(m_grid.cell(row, SellsGrid::ColPrice)).value_or(Money());
    const Money quantity = readAsMoney(m_grid.cell(row, SellsGrid::ColCount)).value_or(Money());
    // The discount starts from the undiscounted amount, so repeating it does not pile up: 2 at 10,
    // already reduced to 18, start again from 20. A scale line still at rate 100 starts from its
    // printed amount, which can differ from price times weight by rounding.
    const Money before = m_grid.labelAmount(row) && m_grid.cell(row, SellsGrid::ColRebate) == u"100"
                             ? *m_grid.labelAmount(row)
                             : lineAmount(price, Money::fromYuan(100), quantity);
    const auto asked = askDiscount(this, m_grid.cell(row, SellsGrid::ColName), before);
    if (!asked)
        return;
    const auto after = discountedAmount(before, asked->kind, asked->value);
    if (!after) {
        ui::info(this, discountMessage(DiscountVerdict::Invalid));
        return;
    }
    const auto list = readAsMoney(m_grid.cell(row, SellsGrid::ColListPrice));
    // The approval has to see the whole reduction, including a price already lowered at entry.
    // With list price 12, price 10 and quantity 2, 10 percent off turns 20 into 18, but the
    // request compares 18 with 24.
    const Money full = list && *list > price ? lineAmount(*list, Money::fromYuan(100), quantity) : before;
    // The lowest price applies to the whole line, so it is multiplied by the quantity; a missing
    // one counts as 0 and sets no floor.
    const Money lowest = lineAmount(readAsMoney(m_grid.cell(row, SellsGrid::ColMemPrice)).value_or(Money()),
                                    Money::fromYuan(100), quantity);
    const auto approver = approveDiscount(this, sourceDb(), CurrentOperatorNo, DiscountRequest{full, *after, lowest});
    if (!approver)
        return;
    // The grid changes only here, after question and approval, so a cancelled box leaves the line
    // as it was. The rate is that of the new amount to the undiscounted one: 18 of 20 is 90.
    m_grid.setDiscountedAmount(row, *after, ratePercent(before, *after), *approver);
    syncGrid();
    sgSellsData->setCurrentCell(row, 1);
}

void TillWindow::saleDiscount()
{
    const int n = m_grid.lineRows();
    if (n == 0) {
        ui::info(this, QStringLiteral("无销售纪录,不可打折！"));
        return;
    }
    // amounts and fulls hold one value per line in row order, so index r - 1 belongs to grid row
    // r.
    QList<Money> amounts, fulls;
    Money before, full, lowest;
    for (int r = 1; r <= n; ++r) {
        const Money price = readAsMoney(m_grid.cell(r, SellsGrid::ColPrice)).value_or(Money());
        const Money quantity = readAsMoney(m_grid.cell(r, SellsGrid::ColCount)).value_or(Money());
        // Unlike lineDiscount, this starts from the line's present amount: discounts given on
        // single lines stay, and the sale's discount comes on top of them.
        const Money amount = readAsMoney(m_grid.cell(r, SellsGrid::ColAmount)).value_or(Money());
        const auto list = readAsMoney(m_grid.cell(r, SellsGrid::ColListPrice));
        const Money lineFull = lineAmount(list && *list > price ? *list : price, Money::fromYuan(100), quantity);
        amounts << amount;
        // Without any discount, for the rate shown on the line. A line of 2 at 10 that stood at 18
        // and falls to 9 gets rate 45, measured from 20, not 50.
        fulls << lineAmount(price, Money::fromYuan(100), quantity);
        before += amount;
        full += lineFull;
        lowest += lineAmount(readAsMoney(m_grid.cell(r, SellsGrid::ColMemPrice)).value_or(Money()), Money::fromYuan(100),
                             quantity);
    }
    const auto asked = askDiscount(this, QStringLiteral("整单折扣"), before);
    if (!asked)
        return;
    const auto after = discountedAmount(before, asked->kind, asked->value);
    if (!after) {
        ui::info(this, discountMessage(DiscountVerdict::Invalid));
        return;
    }
    // One request for the sums of the whole sale, so the cashier or manager is asked once and not
    // for each line.
    const auto approver = approveDiscount(this, sourceDb(), CurrentOperatorNo, DiscountRequest{full, *after, lowest});
    if (!approver)
        return;
    // Divides the new total over the lines in the order of amounts, one share for each, which then
    // becomes that line's amount.
    const QList<Money> spread = spreadDiscount(amounts, *after);
    for (int r = 1; r <= n; ++r)
        m_grid.setDiscountedAmount(r, spread.at(r - 1), ratePercent(fulls.at(r - 1), spread.at(r - 1)), *approver);
    syncGrid();
}

void TillWindow::recordVoided(const QList<int> &rows)
{
    // Reads the cells, so it must run before the rows leave the grid. Rows that are no lines are
    // skipped, and a quantity or amount that cannot be read is recorded as 0.
    QList<VoidedLine> lines;
    for (int r : rows) {
        if (!m_grid.isLineRow(r))
            continue;
        lines.append({m_grid.cell(r, SellsGrid::ColCode), m_grid.cell(r, SellsGrid::ColName),
                      readQuantity(m_grid.cell(r, SellsGrid::ColCount)).value_or(0),
                      readAsMoney(m_grid.cell(r, SellsGrid::ColAmount)).value_or(Money())});
    }
    try {
        recordVoidedLines(appDb(), CurrentOperatorNo, lines);
    } catch (const DbError &e) {
        // The till goes on: a deleted line is not part of any sale.
        applog::error(QStringLiteral("till"), QStringLiteral("deleted lines not recorded: %1").arg(e.text()));
    }
}

void TillWindow::bitDeleteClick()
{
    const int row = sgSellsData->currentRow();
    // Works on a copy, because the line's text must be taken before deleteLine removes the row,
    // while the deletion may count only if deleteLine succeeds. The member is replaced after that.
    tillaudit::DeletedLines deleted = m_deletedLines;
    deleted.add(m_grid, row);
    if (m_grid.isLineRow(row))
        recordVoided({row});
    if (!m_grid.deleteLine(row))
        return;
    m_deletedLines = deleted;
    syncGrid();
    sgSellsData->setCurrentCell(1, 1);
    pnSellsCount->setText(QString::number(m_grid.lineCount()));
    edProductNo->setFocus();
}

void TillWindow::discardRecalledSale()
{
    // 0 means that the present sale was not recalled.
    if (m_recalledHeldId == 0)
        return;
    // Cleared by the cashier (or already gone with its sale): the recalled held sale is done with.
    // Without the server the clear goes to the journal and is applied at the next send.
    offline::Selling &selling = offline::Selling::instance();
    // Gives true once the journal has the discard. A failure to write it is logged here and gives
    // false.
    const auto keepForLater = [&] {
        try {
            selling.journal().recordDiscard(m_recalledHeldId, held::thisTill(), CurrentOperatorNo);
            applog::warning(QStringLiteral("till"), QStringLiteral("held sale %1 cleared offline: discarded at the next send")
                                                        .arg(m_recalledHeldId));
            return true;
        } catch (const DbError &e) {
            applog::error(QStringLiteral("till"), QStringLiteral("held sale %1 cleared offline not recorded: %2")
                                                      .arg(m_recalledHeldId)
                                                      .arg(e.text()));
            return false;
        }
    };
    if (isOffline()) {
        keepForLater();
    } else {
        try {
            held::discard(appDb(), m_recalledHeldId);
        } catch (const DbError &e) {
            // Only a lost connection is put off to the journal; any other error, or a journal that
            // does not take it, is logged. The order matters, since keepForLater writes to the
            // journal as soon as it is called.
            if (!(e.connectionLost() && selling.available() && keepForLater()))
                applog::error(QStringLiteral("till"),
                              QStringLiteral("held sale %1 not discarded: %2").arg(m_recalledHeldId).arg(e.text()));
        }
    }
    // Forgotten even if the discard failed, so that the next sale is not tied to a held sale it
    // has nothing to do with.
    m_recalledHeldId = 0;
}

bool TillWindow::writeAuditNow(const QList<std::optional<audit::Entry>> &entries, bool quiet)
{
    try {
        // A list without a set entry also gives true, so callers need not test whether there is
        // anything to log. With quiet, a failure goes to the program's log without a box.
        tillaudit::writeNow(appDb(), entries);
        return true;
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("audit log not written: %1").arg(e.text()));
        if (!quiet)
            ui::warning(this, QStringLiteral("数据库忙，请稍后再试！"));
        return false;
    }
}

bool TillWindow::clearByCashier()
{
    // The log comes first: if it cannot be written, the sale stays on the screen and false tells
    // lcbRetailStoreCloseUp to keep the old store.
    if (!writeAuditNow({m_deletedLines.entry(QStringLiteral("XSB"), QString()), tillaudit::saleCleared(m_grid)}))
        return false;
    QList<int> rows;
    for (int r = 1; r <= m_grid.lineRows(); ++r)
        rows << r;
    // Needs the lines still in the grid, so it stands before the clearing. Its failure does not
    // stop the clearing, as the audit row is already written.
    recordVoided(rows);
    m_deletedLines.clear();
    bitClearClick();
    return true;
}

void TillWindow::bitClearClick()
{
    // Makes the till ready for the next sale and logs no lines itself. Call it only when the lines
    // are dealt with: clearByCashier writes them to the log first, and holdSale stores them. Store
    // and promoter stay as chosen.
    showOfflineStatus();
    discardRecalledSale();
    m_deletedLines.clear(); // stored with the sale, or written when it ended unsaved
    m_grid.clear();
    sgSellsData->setColumnHidden(SellsGrid::ColMemPrice, true);
    sgSellsData->setColumnHidden(SellsGrid::ColMemAmount, true);
    syncGrid();
    sgSellsData->setCurrentCell(1, 1);
    resetSmallGrid(sgInOrder, {QStringLiteral("进货单号"), QStringLiteral("商品编号"), QStringLiteral("销售数量")});
    pnSellsCount->setText(QStringLiteral("0"));
    edProductNo->setFocus();
}

void TillWindow::lcbRetailStoreCloseUp(int index)
{
    const QString key = index < 0 ? QString() : lcbRetailStore->itemData(index).toString();
    // Choosing the present store again must not cost the cashier the sale.
    if (key == m_currentStore)
        return;
    // clearByCashier runs only after a yes. If the cashier declines or the log refuses, the list
    // goes back to m_currentStore, so list and member stay equal. The sale is cleared because it
    // is stored under one store number and its stock was looked up for the old store.
    if (ui::askYesNo(this, QStringLiteral("更换库位将清除当前所售商品，确定要更换库位吗？")) && clearByCashier()) {
        m_currentStore = key;
    } else {
        selectStore(m_currentStore);
    }
}

void TillWindow::bitSellsClick()
{
    if (m_grid.lineCount() == 0) {
        ui::warning(this, QStringLiteral("无销售纪录,不可存盘！！！"));
        return;
    }
    try {
        // Worked out before the payment window is created, so a total that overflows is refused
        // here and m_saleTotal is current when the window opens.
        m_saleTotal = m_grid.total();
    } catch (const MoneyOverflow &) {
        ui::warning(this, totalOverflowMessage());
        return;
    }
    ui::openModal(createPaymentWindow());
    // Whatever the window manager does when the payment window goes, the till takes the
    // keys again: a cleared sale has put its focus in the code box.
    activateWindow();
    if (QWidget *f = focusWidget())
        f->setFocus(Qt::ActiveWindowFocusReason);
    else
        edProductNo->setFocus(Qt::ActiveWindowFocusReason);
}

void TillWindow::holdSale()
{
    if (m_grid.lineCount() == 0) {
        ui::warning(this, QStringLiteral("无销售纪录,不可挂单！！！"));
        return;
    }
    HeldSale h;
    h.kind = m_kind;
    h.operatorNo = CurrentOperatorNo;
    h.storeNo = storeKey();
    h.customerNo = customerNo();
    h.customerName = customerName();
    h.address = customerAddress();
    h.phone = customerPhone();
    qint64 id = 0;
    try {
        // The recalled number goes along so that the new held sale takes the place of the old one.
        // On failure both returns leave grid and number untouched, and the cashier can try again.
        id = held::hold(appDb(), h, m_grid, m_recalledHeldId);
    } catch (const MoneyOverflow &) {
        ui::warning(this, totalOverflowMessage());
        return;
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("hold: %1").arg(QString::fromUtf8(e.what())));
        ui::warning(this, QStringLiteral("挂单失败，请重试！"));
        return;
    }
    m_recalledHeldId = 0; // replaced by the new held sale
    // The lines deleted before the sale was held; the sale itself is kept, so a failure only goes to the log.
    writeAuditNow({m_deletedLines.entry(QStringLiteral("GDB"), QString::number(id))}, true);
    // m_recalledHeldId must be 0 by now, or discardRecalledSale would go on to discard the number
    // that was just replaced. The id is shown afterwards from the local copy.
    bitClearClick();
    ui::info(this, QStringLiteral("已挂单，挂单号 %1").arg(id));
}

void TillWindow::recallSale()
{
    if (m_grid.lineCount() > 0) {
        ui::warning(this, QStringLiteral("当前销售未结账，请先挂单或结账！"));
        return;
    }
    // A sale whose lines were all deleted: those deletions, and a recalled held sale is discarded.
    if (!m_deletedLines.isEmpty()) {
        // If the log refuses, the recall stops with the deletions kept, so they are not lost under
        // another sale.
        if (!writeAuditNow({m_deletedLines.entry(QStringLiteral("XSB"), QString())}))
            return;
        m_deletedLines.clear();
    }
    discardRecalledSale();
    QList<HeldSale> sales;
    try {
        sales = held::list(appDb(), m_kind);
        // A held sale this till recalled and sold offline stays on the server until that sale is sent:
        // it is paid, and is not offered again here meanwhile.
        if (offline::Selling &selling = offline::Selling::instance(); selling.available()) {
            const QSet<qint64> paid = selling.journal().waitingHeldSales();
            // Filtered before the test for an empty list, so a list with nothing but paid sales
            // reads as none held.
            sales.removeIf([&paid](const HeldSale &h) { return paid.contains(h.id); });
        }
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("recall list: %1").arg(QString::fromUtf8(e.what())));
        ui::warning(this, QStringLiteral("取单失败，请重试！"));
        return;
    }
    if (sales.isEmpty()) {
        ui::info(this, QStringLiteral("没有挂起的销售单！"));
        return;
    }
    const std::optional<qint64> chosen = pickHeldSale(this, sales);
    if (!chosen) {
        edProductNo->setFocus();
        return;
    }
    std::optional<HeldSale> sale;
    try {
        // Another till can take the sale between the list and this call; the result then has no
        // value, and nothing in this window has changed so far.
        sale = held::take(appDb(), *chosen);
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("recall: %1").arg(QString::fromUtf8(e.what())));
        ui::warning(this, QStringLiteral("取单失败，请重试！"));
        return;
    }
    if (!sale) {
        ui::warning(this, QStringLiteral("该挂单已被其他收银台取走！"));
        return;
    }
    // Set as soon as the sale is taken, because holding, paying and clearing all refer to the held
    // sale by this number.
    m_recalledHeldId = sale->id;
    // A store that is no longer in the list leaves the present one selected. m_currentStore
    // follows the list, or the next choice of a store would be compared with the wrong one.
    if (!sale->storeNo.isEmpty() && lcbRetailStore->findData(sale->storeNo) >= 0) {
        selectStore(sale->storeNo);
        m_currentStore = sale->storeNo;
    }
    if (m_kind == TillKind::Retail) {
        edNameText->setText(sale->customerName);
    } else {
        const int at = edNameList->findData(sale->customerNo);
        if (at >= 0)
            edNameList->setCurrentIndex(at);
    }
    // After the customer is selected, because that selection fills both fields from the customer
    // table and the details held with the sale are to win.
    edPhone->setText(sale->phone);
    edAdress->setText(sale->address);
    // Before the columns are shown or hidden, since hasMember answers for the restored grid.
    held::restore(m_grid, *sale);
    // A sale held with a member's card comes back with it, its member columns in sight as F4 left them.
    sgSellsData->setColumnHidden(SellsGrid::ColMemPrice, !m_grid.hasMember());
    sgSellsData->setColumnHidden(SellsGrid::ColMemAmount, !m_grid.hasMember());
    syncGrid();
    sgSellsData->setCurrentCell(1, 1);
    pnSellsCount->setText(QString::number(m_grid.lineCount()));
    edProductNo->setFocus();
}

void TillWindow::bitMemberCardClick()
{
    if (m_grid.lineCount() == 0) {
        ui::warning(this, QStringLiteral("无销售纪录,不可刷卡！！！"));
        return;
    }
    if (m_kind != TillKind::Retail)
        return;
    const QString cardNo = askMemberCard(this);
    if (cardNo.isEmpty()) {
        edProductNo->setFocus();
        return;
    }
    std::optional<Member> member;
    try {
        // Read from the server itself, not through sourceDb, so without a connection the card is
        // not accepted and the sale goes on without it.
        member = findMember(appDb(), cardNo);
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("member card look-up failed: %1").arg(e.text()));
        ui::info(this, QStringLiteral("数据库忙，请稍后再试！"));
        return;
    }
    if (!member) {
        ui::info(this, QStringLiteral("该会员卡不存在，请重新刷卡！"));
        edProductNo->setFocus();
        return;
    }
    // The card number comes from the record found, not from what was typed or swiped.
    m_grid.setMember(member->cardNo);
    // The member columns come into sight: the member price and the amount as sold.
    sgSellsData->setColumnHidden(SellsGrid::ColMemPrice, false);
    sgSellsData->setColumnHidden(SellsGrid::ColMemAmount, false);
    // After the columns are shown: syncGrid fits only visible columns and also writes the member's
    // saving beside the total.
    syncGrid();
    edProductNo->setFocus();
}

void TillWindow::bitStoCardClick()
{
    if (m_grid.lineCount() == 0)
        ui::warning(this, QStringLiteral("无销售纪录,不可刷卡！！！"));
}

void TillWindow::bitSerchClick()
{
    TfrmQueryProductInfo::searchProduct(this, QStringLiteral("View"), &appDb());
}

bool TillWindow::mayDropUnpaidLines()
{
    // True means the window may close; an empty sale is not worth a question.
    if (m_grid.lineCount() == 0)
        return true;
    return ui::askYesNo(this, QStringLiteral("还有%1行商品未结账，退出将放弃这些商品，确定要退出吗？").arg(m_grid.lineCount()));
}

void TillWindow::bitCloseClick()
{
    if (!mayDropUnpaidLines())
        return;
    close();
}

void TillWindow::closeEvent(QCloseEvent *event)
{
    // The window's own close button (a spontaneous close); 退出 has asked already.
    if (event->spontaneous() && !mayDropUnpaidLines()) {
        event->ignore();
        return;
    }
    // The unpaid lines the cashier agreed to drop: a sale cleared. The window closes even when the
    // database refuses the row (the failure is in the program's log).
    if (writeAuditNow({m_deletedLines.entry(QStringLiteral("XSB"), QString()), tillaudit::saleCleared(m_grid)}, true))
        m_deletedLines.clear();
    TfrmBase::closeEvent(event);
}

void TillWindow::syncGrid()
{
    // Read before the row count changes, because removing rows can move the table's current cell.
    const int current = sgSellsData->currentRow();
    sgSellsData->setRowCount(m_grid.rowCount());
    for (int r = 0; r < m_grid.rowCount(); ++r) {
        for (int c = 0; c < SellsGrid::ColumnCount; ++c) {
            QTableWidgetItem *item = sgSellsData->item(r, c);
            // Cells are created once and reused, so later calls only replace their text. Row 0 is
            // the heading: bold, in button colour and not selectable.
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(r == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (r == 0) {
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                    item->setBackground(palette().button());
                }
                sgSellsData->setItem(r, c, item);
            }
            item->setText(m_grid.cell(r, c));
        }
    }
    // The cashier's row stays selected if it still exists; otherwise the first line is taken, so
    // row 0, the heading, is never the current one.
    if (current >= 1 && current < m_grid.rowCount())
        sgSellsData->setCurrentCell(current, 1);
    else
        sgSellsData->setCurrentCell(1, 1);
    // Every shown column as wide as its widest text (13-digit codes, headings, amounts), never
    // narrower than designed; the last one takes the rest.
    const QList<int> widths = SellsGrid::widths(m_kind);
    for (int c = 0; c < widths.size(); ++c) {
        if (sgSellsData->isColumnHidden(c))
            continue;
        sgSellsData->resizeColumnToContents(c);
        // Fitted after the texts are set: a column designed 90 wide grows to 104 if its text needs
        // that and stays at 90 if 60 would do.
        sgSellsData->setColumnWidth(c, std::max(widths.at(c), sgSellsData->columnWidth(c)));
    }
    showTotals();
}

void TillWindow::showTotals()
{
    QString total;
    try {
        total = m_grid.total().toString();
    } catch (const MoneyOverflow &) {
        // A dash instead of a wrong figure; bitSellsClick refuses to open the payment for such a
        // total.
        total = QStringLiteral("—");
    }
    QString member;
    if (m_grid.hasMember()) {
        try {
            // If the saving overflows, the member part is left out and the total still shows.
            member = QStringLiteral("   会员 %1 优惠 %2 元").arg(maskedCardNo(m_grid.memberCardNo()), m_grid.memberSaving().toString());
        } catch (const MoneyOverflow &) {
        }
    }
    // The count fills %1 first; total and member then go in together, so %2 and %3 cannot be
    // confused by what either text contains.
    pnSaleTotal->setText(QStringLiteral("%1 行   合计 %2 元%3").arg(m_grid.lineCount()).arg(total, member));
}

} // namespace sales
