#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/engine/Printing.h"
#include "stock/uGoodsWithdraw.h"
#include "stock/uOutStoreroom.h"
#include "stock/uReceiveProduct.h"
#include "tests/core/UiTestSupport.h"
#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// A fresh database with one product holding 100 in store 001, a sample store and a shop store;
// operator 001 logged in.
struct Program
{
    explicit Program(const QString &engine) : tdb(engine)
    {
        settings::setIniPath(tdb.writeIni(dir.path(), QStringLiteral("NAME=好又多商店\n")));
        connection.DataModuleConnect();
        QVERIFY(connection.IsConnected());
        QVERIFY(connection.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
        dm = std::make_unique<TfrmDM>(appDb(), [] { return CurrentOperatorNo; });
        Db &db = appDb();
        db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('S01', '样品库', '1')"));
        db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES ('002', '门市部', '2')"));
        db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '台')"));
        db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('02', '个')"));
        db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商一')"));
        db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '0')"));
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES ('P1', '电扇', '台', ?, ?, ?)"),
                {Money::fromYuan(120).toDb(), Money::fromYuan(100).toDb(), Money::fromYuan(80).toDb()});
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES ('P2', '风扇罩', '个', ?, ?, ?)"),
                {Money::fromYuan(12).toDb(), Money::fromYuan(10).toDb(), Money::fromYuan(8).toDb()});
        Transaction tx(db);
        QVERIFY(dm->SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"), QString(),
                                QDateTime::currentDateTime(), QString(), QStringLiteral("P1"), QStringLiteral("电扇"),
                                QStringLiteral("台"), 100, Money::fromYuan(80), QStringLiteral("W1"),
                                QStringLiteral("001")));
        QVERIFY(dm->SaveInStore(QStringLiteral("J2"), QStringLiteral("F2"), QString(), QStringLiteral("S01"), QString(),
                                QDateTime::currentDateTime(), QString(), QStringLiteral("P1"), QStringLiteral("电扇"),
                                QStringLiteral("台"), 10, Money::fromYuan(80), QStringLiteral("W2"),
                                QStringLiteral("002")));
        tx.commit();
        printing::setRedirectDir(dir.filePath(QStringLiteral("print")));
    }
    ~Program()
    {
        printing::setRedirectDir(QString());
        ClearLoginState();
    }
    QString read(const QString &sql) { return appDb().scalar(sql).toString(); }
    double number(const QString &sql) { return appDb().scalar(sql).toDouble(); }
    double stock() { return appDb().scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '001' AND SPNO = 'P1'")).toDouble(); }
    int printed() const
    {
        return int(QDir(dir.filePath(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    }

    testdb::TestDatabase tdb;
    QTemporaryDir dir;
    TfrmBaseDataModule connection;
    std::unique_ptr<TfrmDM> dm;
};

template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// The entry row as a person fills it: store, product, quantity, then the focus leaves the quantity.
struct Entry
{
    QWidget *w;
    void store(const QString &key)
    {
        auto *c = child<QComboBox>(w, "lcbStore");
        c->setCurrentIndex(c->findData(key));
    }
    void product(const QString &code, bool enter)
    {
        auto *e = child<QLineEdit>(w, "edProductNo");
        e->setFocus();
        e->setText(code);
        if (enter)
            QTest::keyClick(e, Qt::Key_Return);
        child<QLineEdit>(w, "edOutCount")->setFocus();
    }
    void quantity(const QString &text)
    {
        auto *e = child<QLineEdit>(w, "edOutCount");
        e->setFocus();
        e->setText(text);
        child<QLineEdit>(w, "edProductNo")->setFocus();
    }
};

} // namespace

class TestSampleWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void displayOut_data() { testdb::addEngineRows(); }
    void displayOut();
    void shelfReturn_data() { testdb::addEngineRows(); }
    void shelfReturn();
    void emptyProductBoxKeepsLines_data();
    void emptyProductBoxKeepsLines();
    void nonPositiveQuantityRefusedAtEntry_data();
    void nonPositiveQuantityRefusedAtEntry();
    void displayOutShortageNamesProduct_data() { testdb::addEngineRows(); }
    void displayOutShortageNamesProduct();
    void receiptAmountOutOfRangeAddsNoLine_data();
    void receiptAmountOutOfRangeAddsNoLine();
};

namespace {

void addKindRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("displayOut");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("displayOut")))) << e << true;
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("shelfReturn")))) << e << false;
    }
}

TfrmBaseSampleInput *sampleWindow(bool displayOut)
{
    if (displayOut)
        return new TfrmOutStoreroom;
    return new TfrmGoodsWithdraw;
}

// The receipt window's entry row: supplier, handler and store chosen, the product entered with Enter.
struct ReceiptEntry
{
    QWidget *w;
    void header()
    {
        for (const char *name : {"lcbFactory", "lcbSelfMan", "lcbStore"})
            child<QComboBox>(w, name)->setCurrentIndex(0);
    }
    void line(const QString &code, const QString &price, const QString &count)
    {
        auto *product = child<QLineEdit>(w, "edProductNo");
        product->setFocus();
        product->setText(code);
        QTest::keyClick(product, Qt::Key_Return);
        auto *p = child<QLineEdit>(w, "edPrice");
        p->setFocus();
        p->setText(price);
        auto *c = child<QLineEdit>(w, "edCount");
        c->setFocus();
        c->setText(count);
        product->setFocus();
    }
};

} // namespace

void TestSampleWindows::displayOut()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto *w = new TfrmOutStoreroom;
    showActive(w);
    auto *stores = child<QComboBox>(w, "lcbStore");
    QCOMPARE(stores->findData(QStringLiteral("S01")), -1); // the sample store is never offered
    QVERIFY(stores->findData(QStringLiteral("002")) >= 0);
    Entry entry{w};

    auto *code = child<QLineEdit>(w, "edProductNo");
    code->setFocus();
    code->setText(QStringLiteral("ZZ"));
    stores->setFocus();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("无此商品，请重新录入！")});
    QVERIFY(code->hasFocus());
    code->clear();
    messages.messages.clear();

    entry.store(QStringLiteral("001"));
    entry.product(QStringLiteral("P1"), false);
    QCOMPARE(child<QLineEdit>(w, "edProductName")->text(), QStringLiteral("电扇"));
    entry.quantity(QStringLiteral("2.5"));
    entry.quantity(QString());
    QCOMPARE(messages.texts(), QStringList(2, QStringLiteral("数据非法，请重新录入！")));
    QCOMPARE(w->lines().lineRows(), 0);
    messages.messages.clear();

    entry.quantity(QStringLiteral("3"));
    entry.product(QStringLiteral("P1"), false);
    entry.quantity(QStringLiteral("2"));
    entry.store(QStringLiteral("002"));
    entry.product(QStringLiteral("P1"), false);
    entry.quantity(QStringLiteral("1"));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(w->lines().lineRows(), 2);
    QCOMPARE(w->lines().row(2).mid(1), (QStringList{"P1", "电扇", "5", "出样", "总仓库", "001"}));
    QCOMPARE(w->lines().cell(1, 6), QStringLiteral("002"));

    child<QPushButton>(w, "bitSave")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数据已成功保存！")});
    QCOMPARE(w->lines().lineRows(), 0);
    QVERIFY(CurrentDocumentNo.startsWith(u'C'));
    QCOMPARE(program.number(QStringLiteral("SELECT COUNT(DISTINCT CKDNO) FROM CKDB")), 1.0);
    QCOMPARE(program.number(QStringLiteral("SELECT SUM(SL) FROM CKDB")), 6.0);
    QCOMPARE(program.read(QStringLiteral("SELECT MIN(CKFS) FROM CKDB")), QStringLiteral("出样"));
    QCOMPARE(program.read(QStringLiteral("SELECT COUNT(*) FROM CKDB WHERE CKDNO = '%1' AND CKNO = '001' AND SL = 5")
                              .arg(CurrentDocumentNo)),
             QStringLiteral("1"));
    QCOMPARE(program.read(QStringLiteral("SELECT COUNT(DISTINCT WLNO) FROM QTJHDMXB WHERE WLTYPE = '出样'")),
             QStringLiteral("1"));
    QCOMPARE(program.stock(), 95.0);
    QCOMPARE(program.number(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = '002' AND SPNO = 'P1'")), 9.0);

    child<QPushButton>(w, "bitPreview")->click();
    QCOMPARE(program.printed(), 1);

    // Every line deleted: nothing to save, and no number is taken.
    messages.messages.clear();
    const QString serials = program.read(QStringLiteral("SELECT SUM(LASTNO) FROM SERIALNO"));
    entry.store(QStringLiteral("001"));
    entry.product(QStringLiteral("P1"), false);
    entry.quantity(QStringLiteral("1"));
    w->findChild<QTableWidget *>(QStringLiteral("sgBaseGrid"))->setCurrentCell(1, 1);
    child<QPushButton>(w, "bitDelete")->click();
    QCOMPARE(w->lines().lineRows(), 0);
    child<QPushButton>(w, "bitSave")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("单据中没有商品，无需保存！")});
    QCOMPARE(program.read(QStringLiteral("SELECT SUM(LASTNO) FROM SERIALNO")), serials);
    w->close();
}

void TestSampleWindows::shelfReturn()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto *w = new TfrmGoodsWithdraw;
    showActive(w);
    QCOMPARE(child<QComboBox>(w, "lcbStore")->findData(QStringLiteral("S01")), -1);
    Entry entry{w};
    entry.store(QStringLiteral("001"));

    // A product not in the catalogue is the clerk's mistake: refused when the line is entered, not
    // at the save with a message that blames the network.
    entry.product(QStringLiteral("ZZ"), true);
    QCOMPARE(messages.texts(), QStringList());
    entry.quantity(QStringLiteral("1"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数据非法，请重新录入！")});
    QCOMPARE(w->lines().lineRows(), 0);
    QVERIFY(child<QLineEdit>(w, "edProductNo")->hasFocus());
    messages.messages.clear();
    // A product typed without Enter is looked up when the line is entered.
    entry.product(QStringLiteral("P1"), false);
    entry.quantity(QStringLiteral("2"));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(w->lines().row(1).mid(1), (QStringList{"P1", "电扇", "2", "总仓库", "001"}));
    entry.product(QStringLiteral("P1"), true);
    QCOMPARE(child<QLineEdit>(w, "edProductName")->text(), QStringLiteral("电扇"));
    entry.quantity(QStringLiteral("3"));
    entry.product(QStringLiteral("P2"), true);
    entry.quantity(QStringLiteral("1"));
    QCOMPARE(w->lines().lineRows(), 2);
    QCOMPARE(w->lines().cell(2, 3), QStringLiteral("5"));
    child<QPushButton>(w, "bitSave")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数据已成功保存！")});
    QVERIFY(CurrentDocumentNo.startsWith(u't'));
    QCOMPARE(program.read(QStringLiteral("SELECT THNO || '|' || SPNO || '|' || BNNO FROM HJTHB WHERE SPNO = 'P1'")),
             CurrentDocumentNo + QStringLiteral("|P1|001"));
    QCOMPARE(program.number(QStringLiteral("SELECT SUM(SL) FROM HJTHB WHERE SPNO = 'P1'")), 5.0);
    QCOMPARE(program.read(QStringLiteral("SELECT JHDNO || '|' || CKNO FROM QTJHDMXB WHERE WLTYPE = '退样' AND SPNO = 'P1'")),
             CurrentDocumentNo + QStringLiteral("|001"));
    QCOMPARE(program.number(QStringLiteral("SELECT SUM(SL) FROM QTJHDMXB WHERE WLTYPE = '退样' AND SPNO = 'P1'")), 5.0);
    // Each movement line carries its product's own unit (the fixed "台" would be wrong for the 个 of P2).
    QCOMPARE(program.read(QStringLiteral("SELECT JSDW FROM QTJHDMXB WHERE WLTYPE = '退样' AND SPNO = 'P1'")), QStringLiteral("台"));
    QCOMPARE(program.read(QStringLiteral("SELECT JSDW FROM QTJHDMXB WHERE WLTYPE = '退样' AND SPNO = 'P2'")), QStringLiteral("个"));
    QCOMPARE(program.stock(), 105.0);
    child<QPushButton>(w, "bitPrint")->click();
    QCOMPARE(program.printed(), 1);
    w->close();
}

void TestSampleWindows::emptyProductBoxKeepsLines_data()
{
    addKindRows();
}

// Leaving the quantity with an empty product box goes back to the product box: no empty line on
// top hides the lines entered before, and they are saved.
void TestSampleWindows::emptyProductBoxKeepsLines()
{
    QFETCH(QString, engine);
    QFETCH(bool, displayOut);
    Program program(engine);
    MessageLog messages;
    TfrmBaseSampleInput *w = sampleWindow(displayOut);
    showActive(w);
    Entry entry{w};
    entry.store(QStringLiteral("001"));
    entry.product(QStringLiteral("P1"), true);
    entry.quantity(QStringLiteral("2"));
    QCOMPARE(w->lines().lineRows(), 1);

    entry.quantity(QStringLiteral("3"));
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(w->lines().lineRows(), 1);
    QCOMPARE(w->lines().cell(1, 1), QStringLiteral("P1"));
    QVERIFY(child<QLineEdit>(w, "edProductNo")->hasFocus());

    child<QPushButton>(w, "bitSave")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数据已成功保存！")});
    QCOMPARE(program.stock(), displayOut ? 98.0 : 102.0);
    w->close();
}

void TestSampleWindows::nonPositiveQuantityRefusedAtEntry_data()
{
    addKindRows();
}

// A quantity of zero or below is refused when the line is entered, in the sample windows and in
// the goods receipt, instead of at the save.
void TestSampleWindows::nonPositiveQuantityRefusedAtEntry()
{
    QFETCH(QString, engine);
    QFETCH(bool, displayOut);
    Program program(engine);
    MessageLog messages;
    TfrmBaseSampleInput *w = sampleWindow(displayOut);
    showActive(w);
    Entry entry{w};
    entry.store(QStringLiteral("001"));
    for (const char *quantity : {"0", "-2"}) {
        entry.product(QStringLiteral("P1"), true);
        entry.quantity(QString::fromLatin1(quantity));
    }
    QCOMPARE(messages.texts(), QStringList(2, QStringLiteral("数据非法，请重新录入！")));
    QCOMPARE(w->lines().lineRows(), 0);
    w->close();

    messages.messages.clear();
    auto *r = new TfrmReceiveProduct;
    showActive(r);
    ReceiptEntry receipt{r};
    receipt.header();
    receipt.line(QStringLiteral("P1"), QStringLiteral("80"), displayOut ? QStringLiteral("0") : QStringLiteral("-1"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("数据非法，请重新录入！")});
    QCOMPARE(r->lines().lineRows(), 0);
    r->close();
}

// While stock is managed, a display-out of more than the store holds is refused at the save with the
// message that names the product and what is left, and the lines stay.
void TestSampleWindows::displayOutShortageNamesProduct()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto *w = new TfrmOutStoreroom;
    showActive(w);
    Entry entry{w};
    entry.store(QStringLiteral("001"));
    entry.product(QStringLiteral("P1"), false);
    entry.quantity(QStringLiteral("101"));
    child<QPushButton>(w, "bitSave")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("商品P1（电扇）库存不足，仅剩100，请修改数量！")});
    QCOMPARE(w->lines().lineRows(), 1);
    QCOMPARE(program.stock(), 100.0);
    QCOMPARE(program.read(QStringLiteral("SELECT COUNT(*) FROM CKDB")), QStringLiteral("0"));
    w->close();
}

void TestSampleWindows::receiptAmountOutOfRangeAddsNoLine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("before"); // the product of a line of 500000000000000 entered first, if any
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    for (const QString &e : testdb::engines()) {
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("the line itself"))))
            << e << QString() << QStringLiteral("P2") << QStringLiteral("1") << QStringLiteral("1e16");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("the merged line"))))
            << e << QStringLiteral("P1") << QStringLiteral("P1") << QStringLiteral("500000000000000") << QStringLiteral("1");
        QTest::newRow(qPrintable(testdb::rowName(e, QStringLiteral("the document total"))))
            << e << QStringLiteral("P1") << QStringLiteral("P2") << QStringLiteral("500000000000000") << QStringLiteral("1");
    }
}

// A line whose amount, merged amount or document total leaves money's range is refused and adds
// nothing: the line before it stays as it was, and the quantity box keeps the focus to be corrected.
void TestSampleWindows::receiptAmountOutOfRangeAddsNoLine()
{
    QFETCH(QString, engine);
    QFETCH(QString, before);
    QFETCH(QString, code);
    QFETCH(QString, price);
    QFETCH(QString, count);
    Program program(engine);
    MessageLog messages;
    auto *w = new TfrmReceiveProduct;
    showActive(w);
    ReceiptEntry entry{w};
    entry.header();
    QStringList first;
    if (!before.isEmpty()) {
        entry.line(before, QStringLiteral("500000000000000"), QStringLiteral("1"));
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(w->lines().lineRows(), 1);
        first = w->lines().row(1);
    }
    const QString total = child<QLineEdit>(w, "edTotalMoney")->text();

    entry.line(code, price, count);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("金额超出范围，该商品未加入，请检查单价和数量！")});
    QCOMPARE(w->lines().lineRows(), before.isEmpty() ? 0 : 1);
    if (!before.isEmpty())
        QCOMPARE(w->lines().row(1), first);
    QCOMPARE(child<QLineEdit>(w, "edTotalMoney")->text(), total);
    QVERIFY(child<QLineEdit>(w, "edCount")->hasFocus());
    w->close();
}

TW_UI_TEST_MAIN(TestSampleWindows)
#include "tst_samplewindows.moc"
