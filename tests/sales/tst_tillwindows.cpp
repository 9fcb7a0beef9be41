/*
 * Drives the tills, the day-end window and the settings window as a cashier would, and checks what
 * the screen shows together with what reached the tables and the printer. Most tests run once per
 * database engine: a Program sets up a small shop, a window is shown and made active, keys are
 * queued and settle delivers them. MessageLog collects the message texts, and ModalDriver runs a
 * prepared step inside the next modal dialog, so that step must be registered before the key that
 * opens the dialog. Expected texts and amounts rest on the one product P1, its price of 12.5 and
 * its stock of 100.
 */
#include "core/Gbk.h"
#include "core/Settings.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "reports/engine/Printing.h"
#include "sales/uJobPOS.h"
#include "sales/uOperatorDayBalance.h"
#include "sales/uPOS.h"
#include "sales/EscPosReceipt.h"
#include "sales/RollPrinter.h"
#include "sales/SalesWindows.h"
#include "menu/uVarSet.h"
#include "tests/beyond/EscPosDecode.h"
#include "tests/core/UiTestSupport.h"
#include "tests/support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cmath>

namespace {

// The program's start-up for one test: a fresh database with a small shop, the connection, the
// data module and the logged-in operator 001.
struct Program
{
    explicit Program(const QString &engine) : tdb(engine)
    {
        // The settings file must be in place before the connection is opened, and the login must
        // come before the data module is used, since its callback hands out CurrentOperatorNo.
        settings::setIniPath(tdb.writeIni(dir.path(), QStringLiteral("NAME=好又多商店\nTEL=010-5550100\nDL=北京路1号\n")));
        connection.DataModuleConnect();
        QVERIFY(connection.IsConnected());
        QVERIFY(connection.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
        dm = std::make_unique<TfrmDM>(appDb(), [] { return CurrentOperatorNo; });
        Db &db = appDb();
        db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个')"));
        db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '供应商一')"));
        db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES ('Z01', '张三', '1')"));
        db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXDH, LXDZ) VALUES ('K01', '批发客户甲', '5550101', '北街1号')"));
        // Amounts go in through toDb because the tables hold money in a scaled unit, not in yuan.
        // The first price, 12.5, is the one the retail till offers for P1.
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES ('P1', '铅笔', '个', ?, ?, ?)"),
                {Money::parse(u"12.5")->toDb(), Money::fromYuan(10).toDb(), Money::fromYuan(8).toDb()});
        Transaction tx(db);
        // The 100 pieces arrive through the data module's own booking. Tests that sell P1 later
        // read this stock back as CKKCSL in YPDSJB.
        QVERIFY(dm->SaveInStore(QStringLiteral("J1"), QStringLiteral("F1"), QString(), QStringLiteral("S01"), QString(),
                                QDateTime::currentDateTime(), QString(), QStringLiteral("P1"), QString(),
                                QStringLiteral("个"), 100, Money::fromYuan(8), QStringLiteral("W1"), QStringLiteral("001")));
        tx.commit();
        // From here on print jobs become files in a folder of the temporary directory, where
        // printedFiles counts them.
        printing::setRedirectDir(dir.filePath(QStringLiteral("print")));
        // A new shop scans quickly; these tests drive the ordinary entry unless they turn it on.
        db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isQuickScan'"));
    }
    // The print folder and the login belong to the whole process, not to this object. Left set,
    // they would carry over into the next test.
    ~Program()
    {
        printing::setRedirectDir(QString());
        ClearLoginState();
    }

    // Jobs that reached the (redirected) printer.
    int printedFiles() const
    {
        // A folder that was not created yet lists nothing, so the count is 0 when no job was
        // printed.
        return int(QDir(dir.filePath(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    }

    int count(const QString &table)
    {
        // A table name cannot be a bound parameter, so it is put into the statement text; callers
        // pass fixed names.
        return appDb().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    // Order matters: members are destroyed from the last to the first, so the data module goes
    // before the connection it works on, and the connection before the directory and the database.
    testdb::TestDatabase tdb;
    QTemporaryDir dir;
    TfrmBaseDataModule connection;
    std::unique_ptr<TfrmDM> dm;
};

// Finds a control by its object name at any depth. A missing one ends the whole run through
// qFatal, so callers use the result without a null check; renaming a control in a window therefore
// shows up here at once.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Keys as a scanner or a fast typist sends them: all queued before the first is handled, each
// delivered to whatever control has the focus when its turn comes. '\r' is Enter.
void queueKeys(const QString &keys)
{
    for (const QChar c : keys) {
        // Each key is its own posted event on the application object, and such events are
        // delivered in the order they were posted. The focus is looked up on delivery, so an Enter
        // that moves the focus decides where the next key lands. The character is captured by
        // value, as the string may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [c] {
                QWidget *w = QApplication::focusWidget();
                if (!w)
                    return;
                // toLatin1 gives 0 for a character outside Latin-1, so Chinese text cannot be
                // typed this way; tests put it in with setText.
                if (c == u'\r')
                    QTest::keyClick(w, Qt::Key_Return);
                else
                    QTest::keyClick(w, c.toLatin1());
            },
            Qt::QueuedConnection);
    }
}

// Types into the real message box once one is up (no message hook): what a scanner sends while
// a box is shown. The box's text is added to *seen.
void typeIntoNextBox(QObject *owner, const QString &keys, QStringList *seen)
{
    // The timer belongs to owner and ends with it if no box comes up. It looks every 5 ms for an
    // active modal message box and passes over other modal windows, such as the payment dialog.
    // The list behind seen must outlive the timer.
    auto *timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, keys, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before typing, because the keys can set off further events and a second round
        // would type the text again.
        timer->stop();
        timer->deleteLater();
        *seen << box->text();
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        for (const QChar c : keys) {
            if (c == u'\r')
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClick(target, c.toLatin1());
        }
    });
    timer->start();
}

void settle()
{
    // Queued keys are delivered here and not before, so each check of their effect needs this call
    // first. Several passes give events that were posted while handling others their turn, and the
    // fixed number of them cannot loop for ever.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void showActive(QWidget *w)
{
    // Keys go to QApplication::focusWidget(), which is null while no window is active. Without the
    // wait for activation, queueKeys would drop its first keys.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void setSysVariable(const QString &name, const QString &value)
{
    // Deleting first makes this work whether or not the variable already has a row, and leaves
    // exactly one. The tests call it before they build the window that depends on the value.
    appDb().exec(QStringLiteral("DELETE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
    appDb().exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) VALUES (?, ?, '')"), {name, value});
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    // Turns an sRGB channel from 0 to 1 into linear light: a straight division near black, a power
    // curve above it. The weights then favour green, to which the eye is most sensitive, and add
    // up to 1.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    // The lighter colour goes on top, so the order of the arguments does not matter. The added
    // 0.05 keeps black from dividing by zero: black on white gives 1.05 / 0.05 = 21, two equal
    // colours give 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The _data slots give each test one run per database engine, and the test fetches the engine's
// name to build its own Program. readOnlyFieldsLegible has no such slot and runs once.
class TestTillWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void scannerAtFullSpeed_data() { testdb::addEngineRows(); }
    void scannerAtFullSpeed();
    void quantityWithoutProductAddsNothing_data() { testdb::addEngineRows(); }
    void quantityWithoutProductAddsNothing();
    void closingWithUnpaidLinesAsksFirst_data() { testdb::addEngineRows(); }
    void closingWithUnpaidLinesAsksFirst();
    void saveEnterPressedRepeatedlySavesOnce_data() { testdb::addEngineRows(); }
    void saveEnterPressedRepeatedlySavesOnce();
    void printFailureKeepsTheSaleOnce_data() { testdb::addEngineRows(); }
    void printFailureKeepsTheSaleOnce();
    void failedSaveKeepsWindowOpen_data() { testdb::addEngineRows(); }
    void failedSaveKeepsWindowOpen();
    void failingAccountEntryKeepsWindowOpen_data() { testdb::addEngineRows(); }
    void failingAccountEntryKeepsWindowOpen();
    void stockCheckingOffNeitherChecksNorBooks_data() { testdb::addEngineRows(); }
    void stockCheckingOffNeitherChecksNorBooks();
    void dayEndSumsAgainWhenTheDateMoves_data() { testdb::addEngineRows(); }
    void dayEndSumsAgainWhenTheDateMoves();
    void dayEndRefusesAmountNotANumber_data() { testdb::addEngineRows(); }
    void dayEndRefusesAmountNotANumber();
    void quickScanBurstGivesOneLinePerCode_data() { testdb::addEngineRows(); }
    void quickScanBurstGivesOneLinePerCode();
    void scannedCodeInPriceBoxRefused_data() { testdb::addEngineRows(); }
    void scannedCodeInPriceBoxRefused();
    void lineOutOfMoneyRangeRefused_data() { testdb::addEngineRows(); }
    void lineOutOfMoneyRangeRefused();
    void focusInEntryRowAtOpeningAndAfterPayment_data() { testdb::addEngineRows(); }
    void focusInEntryRowAtOpeningAndAfterPayment();
    void readOnlyFieldsLegible();
    void wholesaleTillReadsNoMemberCard_data() { testdb::addEngineRows(); }
    void wholesaleTillReadsNoMemberCard();
    void scanWhileSuccessBoxIsUpReachesTheCodeBox_data() { testdb::addEngineRows(); }
    void scanWhileSuccessBoxIsUpReachesTheCodeBox();
    void quickScanShowsTheSaleInTheTill_data() { testdb::addEngineRows(); }
    void quickScanShowsTheSaleInTheTill();
    void lettersInQuickScanOpenThePickList_data() { testdb::addEngineRows(); }
    void lettersInQuickScanOpenThePickList();
    void tillOpensMaximisedWithScrollingLines_data() { testdb::addEngineRows(); }
    void tillOpensMaximisedWithScrollingLines();
    void printerSettingsAndTestPrint_data() { testdb::addEngineRows(); }
    void printerSettingsAndTestPrint();
    void splitPaymentOnTheRollPrinterAndItsReprint_data() { testdb::addEngineRows(); }
    void splitPaymentOnTheRollPrinterAndItsReprint();
};

void TestTillWindows::scannerAtFullSpeed()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    // The trace of the keys that follow: Z01 and Enter lead to the code box. After P1 the four
    // Enters look it up, accept the price, accept the quantity, which adds the line and returns to
    // the promoter box, and confirm the promoter again. P1 with three Enters then repeats the
    // scan.
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    // Promoter, then two scans of the same code, each confirmed with Enter on price and quantity.
    queueKeys(QStringLiteral("Z01\rP1\r\r\r\rP1\r\r\r"));
    settle();
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
    auto *grid = child<QTableWidget>(pos.get(), "sgSellsData");
    // Row 0 is the heading, so the newest line is row 1. Both scans merged there: quantity 2,
    // amount 2 x 12.5 = 25.00.
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("P1"));
    QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("2"));
    QCOMPARE(grid->item(1, 6)->text(), QStringLiteral("25.00"));
    QCOMPARE(grid->item(1, 11)->text(), QStringLiteral("张三"));
    // Heading, one line and the empty row that follows the last line. The same sum gives 22 rows
    // for twenty lines in the quick-scan test.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edOffNO"));
}

void TestTillWindows::closingWithUnpaidLinesAsksFirst()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // "No" keeps the till and its line.
    messages.answerYes = false;
    // The refusal must leave everything as it was: the window visible and the line still counted.
    // The question names the number of unpaid lines, here one.
    child<QPushButton>(pos.get(), "bitClose")->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("还有1行商品未结账，退出将放弃这些商品，确定要退出吗？")});
    QVERIFY(pos->isVisible());
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // "Yes" closes it (the window then releases itself).
    messages.answerYes = true;
    // Ownership is given up before the click, since the window may delete itself on closing and
    // the smart pointer would then delete it twice. QPointer turns null in that case, and the
    // delete at the end takes care of a window that was merely hidden.
    QPointer<TfrmPOS> till = pos.release();
    child<QPushButton>(till.data(), "bitClose")->click();
    QCOMPARE(messages.texts().size(), 2);
    QTRY_VERIFY(till.isNull() || !till->isVisible());
    delete till.data();
}

void TestTillWindows::quantityWithoutProductAddsNothing()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // The code field is empty now while name, price and quantity of P1 stay on screen.
    auto *count = child<QLineEdit>(pos.get(), "edCount");
    // The focus goes through the code box and back to the quantity, as a cashier might wander. The
    // Enter that follows finds the old quantity on screen but no code, and P1 must not be added a
    // second time.
    child<QLineEdit>(pos.get(), "edProductNo")->setFocus();
    count->setFocus();
    queueKeys(QStringLiteral("\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(child<QTableWidget>(pos.get(), "sgSellsData")->item(1, 5)->text(), QStringLiteral("1"));
    // The ignored Enter moves the focus to the code box, where the missing input belongs, and no
    // message is shown.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edProductNo"));
    // A code typed but never looked up (no Enter in the code field) adds nothing either.
    child<QLineEdit>(pos.get(), "edProductNo")->setText(QStringLiteral("P9"));
    count->setFocus();
    queueKeys(QStringLiteral("\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // F8 on the empty row after the last line removes nothing.
    auto *grid = child<QTableWidget>(pos.get(), "sgSellsData");
    // Row 1 holds P1, so row 2 is the empty one.
    grid->setCurrentCell(2, 1);
    QTest::keyClick(grid, Qt::Key_F8);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("P1"));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
}

void TestTillWindows::saveEnterPressedRepeatedlySavesOnce()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edName")->setText(QStringLiteral("王先生"));
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r3\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));

    // While the success message is up, the save is pressed again (a key queued behind the
    // message, or a click): it must not store the sale a second time.
    QPointer<QDialog> payWindow;
    int pressedAgain = 0;
    // This hook takes the place of the recorder that MessageLog set up, so it has to append each
    // request itself or messages.texts() would stay empty.
    ui::setMessageHook([&](const ui::MessageRequest &r) {
        messages.messages.append(r);
        if (payWindow && pressedAgain == 0) {
            // Counted before the button is pressed again: if the second press did bring another
            // message, the hook would be entered anew and must not press a third time.
            ++pressedAgain;
            auto *save = child<QPushButton>(payWindow, "bitPrint");
            // Emitting the signal reaches the save handler even when the button is disabled, which
            // click() would not. So the handler's own guard against a second save is tested, and
            // the Enter key after it tries the ordinary way.
            emit save->clicked();
            QTest::keyClick(save, Qt::Key_Return);
        }
        return ui::Answer::Ok;
    });
    // F1 opens the dialog modally and does not return until it is closed. All work inside the
    // dialog therefore has to be prepared here, and the checks after the key press see the
    // finished sale.
    modals.then([&](QDialog *pay) {
        payWindow = pay;
        QCOMPARE(pay->objectName(), QStringLiteral("frmPrintSellsData"));
        // Three pieces at 12.5 make 37.50, and the amount handed over starts out equal to it. The
        // typed 50 replaces that proposal, which gives the change of 12.50 on the receipt.
        QCOMPARE(child<QLabel>(pay, "lbFalseMoney")->text(), QStringLiteral("37.50"));
        QCOMPARE(child<QLineEdit>(pay, "edTrueMoney")->text(), QStringLiteral("37.50"));
        // Amount handed over, Enter to the save button, then Enter hammered on it.
        queueKeys(QStringLiteral("50\r\r\r\r\r"));
        settle();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(modals.opened(), QStringList({QStringLiteral("frmPrintSellsData")}));
    QCOMPARE(program.count(QStringLiteral("XSB")), 1);
    QCOMPARE(program.count(QStringLiteral("SYYSKB")), 1);
    // Money is stored in ten-thousandths of a yuan, so the 50 handed over reads 500000.
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT SKZE FROM XSB")).toLongLong(), 500000LL);
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据保存成功！")}));
    QCOMPARE(pressedAgain, 1);
    // The text receipt went to the printer (redirected): 19 lines of a one-line sale less two.
    QCOMPARE(program.printedFiles(), 1);
    QVERIFY(printing::lastText().contains(QStringLiteral("找    零：12.50")));
    QVERIFY(printing::lastText().contains(QStringLiteral("单位：王先生")));
    // The till is ready for the next sale; the customer name stays.
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("0"));
    QCOMPARE(child<QTableWidget>(pos.get(), "sgSellsData")->item(1, 1)->text(), QString());
    QCOMPARE(child<QLineEdit>(pos.get(), "edName")->text(), QStringLiteral("王先生"));
}

void TestTillWindows::printFailureKeepsTheSaleOnce()
{
    QFETCH(QString, engine);
    Program program(engine);
    // The printer refuses: its output path cannot be created.
    QTemporaryFile blocker;
    // The blocker is an ordinary open file. A folder cannot be created beneath a file, so the
    // print path fails on each platform without touching permissions. This replaces the
    // redirection that Program had set.
    QVERIFY(blocker.open());
    printing::setRedirectDir(blocker.fileName() + QStringLiteral("/print"));
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmJobPOS>();
    showActive(pos.get());
    auto *customers = child<QComboBox>(pos.get(), "edName");
    // Choosing the customer by code, not by position, keeps the test independent of the list's
    // order. The phone number appearing shows that the choice was taken up.
    customers->setCurrentIndex(customers->findData(QStringLiteral("K01")));
    QCOMPARE(child<QLineEdit>(pos.get(), "edPhone")->text(), QStringLiteral("5550101"));
    child<QLineEdit>(pos.get(), "edProductNo")->setFocus();
    queueKeys(QStringLiteral("P1\r\r2\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));

    // Starts as true so that the test also fails if the dialog never opens and the prepared step
    // does not run.
    bool stillOpen = true;
    modals.then([&](QDialog *pay) {
        QCOMPARE(pay->objectName(), QStringLiteral("frmPrintJobSellsData"));
        child<QLineEdit>(pay, "edTrueMoney")->setText(QStringLiteral("10"));
        child<QPushButton>(pay, "bitPrint")->click();
        stillOpen = pay->isVisible();
        // The second press comes after the dialog has closed. It must not store the sale again,
        // which the single rows in XSB and XSMXB confirm.
        child<QPushButton>(pay, "bitPrint")->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(!stillOpen);
    QCOMPARE(program.count(QStringLiteral("XSB")), 1);
    QCOMPARE(program.count(QStringLiteral("XSMXB")), 1);
    // Saving and printing are reported in one message. The sale stands although the paper is
    // missing, and the till is emptied, so the cashier has no reason to enter it twice.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().at(0).startsWith(QStringLiteral("数据保存成功，但票据未能打印！")),
             qPrintable(messages.texts().at(0)));
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("0"));
}

void TestTillWindows::failedSaveKeepsWindowOpen()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r\r"));
    settle();
    modals.then([&](QDialog *pay) {
        auto *handed = child<QLineEdit>(pay, "edTrueMoney");
        // Two decimal points pass the key filter; such an amount shows no change and cannot be saved.
        handed->setFocus();
        // Selecting the proposed amount first lets the typed characters replace it instead of
        // being added to it.
        handed->selectAll();
        queueKeys(QStringLiteral("1.2.3"));
        settle();
        QCOMPARE(handed->text(), QStringLiteral("1.2.3"));
        QCOMPARE(child<QLabel>(pay, "lbPayMoney")->text(), QStringLiteral("0.00"));
        child<QPushButton>(pay, "bitPrint")->click();
        QVERIFY(pay->isVisible());
        handed->clear();
        child<QPushButton>(pay, "bitPrint")->click();
        QVERIFY(pay->isVisible());
        // Esc leaves the sale on the till.
        QTest::keyClick(handed, Qt::Key_Escape);
        QVERIFY(!pay->isVisible());
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // One message for each refused press: first for 1.2.3, then for the empty field. Nothing was
    // written in either case, and the line is still on the till after Esc.
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据库忙，请稍后再试！"), QStringLiteral("数据库忙，请稍后再试！")}));
    QCOMPARE(program.count(QStringLiteral("XSB")), 0);
    QCOMPARE(program.count(QStringLiteral("SYYSKB")), 0);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
}

void TestTillWindows::failingAccountEntryKeepsWindowOpen()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmJobPOS>();
    showActive(pos.get());
    auto *customers = child<QComboBox>(pos.get(), "edName");
    customers->setCurrentIndex(customers->findData(QStringLiteral("K01")));
    child<QLineEdit>(pos.get(), "edProductNo")->setFocus();
    queueKeys(QStringLiteral("P1\r\r8\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // The customer ledger is out of reach: the account entry fails after the sale rows were written.
    appDb().exec(QStringLiteral("ALTER TABLE KHJSWLB RENAME TO KHJSWLB_AWAY"));
    modals.then([&](QDialog *pay) {
        // Eight pieces cost more than 60 at each of P1's catalogue prices, as even the lowest, 8
        // yuan, gives 64. So a rest is left over for the customer's account, and the save has to
        // reach the renamed table.
        child<QLineEdit>(pay, "edTrueMoney")->setText(QStringLiteral("60"));
        child<QPushButton>(pay, "bitPrint")->click();
        // The window stays open with its save button enabled, so that the cashier can try again
        // once the ledger is back.
        QVERIFY(pay->isVisible());
        QVERIFY(child<QPushButton>(pay, "bitPrint")->isEnabled());
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("网络忙，请稍后重新操作！")}));
    // The sale, its details and the payment were written before the ledger failed, so finding no
    // rows means the whole transaction was taken back. The stock of 100 and the absence of a print
    // job belong to the same promise.
    for (const QString &table : {"SYYSKB", "XSB", "XSMXB", "XSCBB"})
        QCOMPARE(program.count(table), 0);
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE SPNO = 'P1'")).toDouble(), 100.0);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(program.printedFiles(), 0);
}

void TestTillWindows::stockCheckingOffNeitherChecksNorBooks()
{
    QFETCH(QString, engine);
    Program program(engine);
    // Plain updates are enough here because the fresh database already holds these variables. They
    // are set before the window is built.
    appDb().exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isCheckStore'"));
    appDb().exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '1' WHERE VRNAME = 'RetailPrintMode'"));
    appDb().exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '0' WHERE VRNAME = 'isPrint'"));
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    // 150 of the 100 in stock: no check.
    queueKeys(QStringLiteral("Z01\rP1\r\r150\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    modals.then([&](QDialog *pay) {
        // isPrint "0": the bill is not printed although the print mode asks for it.
        QCOMPARE(child<QCheckBox>(pay, "cbPrintCheck")->isChecked(), false);
        child<QPushButton>(pay, "bitPrint")->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据保存成功！")}));
    // The sale, its detail and the payment are recorded as usual. What is left out is the stock
    // side: no rows in XSCBB, no 销售 movement in QTJHDMXB, and the stock still at 100 after 150
    // were sold.
    QCOMPARE(program.count(QStringLiteral("XSB")), 1);
    QCOMPARE(program.count(QStringLiteral("XSMXB")), 1);
    QCOMPARE(program.count(QStringLiteral("SYYSKB")), 1);
    QCOMPARE(program.count(QStringLiteral("XSCBB")), 0);
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT COUNT(*) FROM QTJHDMXB WHERE WLTYPE = '销售'")).toInt(), 0);
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE SPNO = 'P1'")).toDouble(), 100.0);
    QCOMPARE(program.printedFiles(), 0);
}

void TestTillWindows::dayEndRefusesAmountNotANumber()
{
    QFETCH(QString, engine);
    Program program(engine);
    // The time comes from the engine's own expression for now, put in as SQL text, while the
    // amount is bound as a parameter. JKFLAG 0 lets the row count as money not yet handed in.
    appDb().exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES ('X1', %1, ?, '001', 0)")
                     .arg(appDb().nowExpr()),
                 {Money::fromYuan(30).toDb()});
    MessageLog messages;
    auto window = std::make_unique<TfrmOperatorDayBalance>();
    QWidget *w = window.get();
    showActive(w);
    auto *cashier = child<QComboBox>(w, "lcbOperatorNo");
    cashier->setCurrentIndex(cashier->findData(QStringLiteral("001")));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // window sums on that signal, so the test has to send it.
    emit cashier->activated(cashier->currentIndex());
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("30.00"));
    QVERIFY(child<QPushButton>(w, "bitYes")->isEnabled());
    child<QLineEdit>(w, "edTrueMoney")->setText(QStringLiteral("三十"));
    child<QPushButton>(w, "bitYes")->click();
    // The refused text must cost nothing: no row in SYYJKB, and the sum of 30.00 still on screen
    // for another try.
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("实缴款额不是有效的金额，请重新输入！")}));
    QCOMPARE(program.count(QStringLiteral("SYYJKB")), 0);
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("30.00"));

    // The amount handed in need not equal the sum: 29.5 against 30.00 is accepted and saved.
    child<QLineEdit>(w, "edTrueMoney")->setText(QStringLiteral("29.5"));
    child<QPushButton>(w, "bitYes")->click();
    QCOMPARE(messages.texts().last(), QStringLiteral("数据已保存！"));
    QCOMPARE(program.count(QStringLiteral("SYYJKB")), 1);
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QString());
    QVERIFY(!child<QPushButton>(w, "bitYes")->isEnabled());
    // Choosing the same cashier again sums afresh. The payment was marked as handed in, so 0.00 is
    // left and the button stays disabled; the same takings cannot be handed in twice.
    emit cashier->activated(cashier->currentIndex());
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("0.00"));
    QVERIFY(!child<QPushButton>(w, "bitYes")->isEnabled());
}

// The amount shown and handed in is always the day the picker shows: moving the date after the
// sum sums that day again, and the hand-in is dated on it.
void TestTillWindows::dayEndSumsAgainWhenTheDateMoves()
{
    QFETCH(QString, engine);
    Program program(engine);
    appDb().exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES ('X1', %1, ?, '001', 0)")
                     .arg(appDb().nowExpr()),
                 {Money::fromYuan(30).toDb()});
    MessageLog messages;
    auto window = std::make_unique<TfrmOperatorDayBalance>();
    QWidget *w = window.get();
    showActive(w);
    auto *cashier = child<QComboBox>(w, "lcbOperatorNo");
    cashier->setCurrentIndex(cashier->findData(QStringLiteral("001")));
    emit cashier->activated(cashier->currentIndex());
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("30.00"));
    auto *date = child<QDateTimeEdit>(w, "dtBalanceDate");
    const QDate today = QDate::currentDate();
    // The date alone is moved, with no new choice of cashier. Yesterday has no takings, so the sum
    // falls to 0.00 and the button is disabled; going back to today must restore both.
    date->setDate(today.addDays(-1));
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("0.00"));
    QVERIFY(!child<QPushButton>(w, "bitYes")->isEnabled());
    date->setDate(today);
    QCOMPARE(child<QLabel>(w, "pnMoney")->text(), QStringLiteral("30.00"));
    QVERIFY(child<QPushButton>(w, "bitYes")->isEnabled());
    child<QPushButton>(w, "bitYes")->click();
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据已保存！")}));
    // The stored date is read as text through an expression suited to the engine, so that both
    // engines can be compared with the ISO form of the day.
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT %1 FROM SYYJKB").arg(appDb().dateTextExpr("JKDATE"))).toString(),
             today.toString(Qt::ISODate));
}

void TestTillWindows::quickScanBurstGivesOneLinePerCode()
{
    QFETCH(QString, engine);
    Program program(engine);
    setSysVariable(QStringLiteral("isQuickScan"), QStringLiteral("-1"));
    // The twenty products below get no stock, so the stock check would refuse them if it were left
    // on.
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    QStringList codes;
    for (int i = 1; i <= 20; ++i) {
        // Eleven fixed digits and a two-digit number, filled up with a zero, give a thirteen-digit
        // code such as 6921002000001. Equal lengths matter for the check of the column width at
        // the end.
        codes << QStringLiteral("69210020000%1").arg(i, 2, 10, QLatin1Char('0'));
        appDb().exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', ?, ?, ?)"),
                     {codes.last(), QStringLiteral("商品%1").arg(i), Money::parse(u"2.5")->toDb(),
                      Money::parse(u"2.5")->toDb(), Money::fromYuan(1).toDb()});
    }
    MessageLog messages;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    auto *code = child<QLineEdit>(pos.get(), "edProductNo");
    // Quick scan opens with the code box ready: no click before the first scan.
    QCOMPARE(QApplication::focusWidget(), code);
    // Twenty codes, each with the one Enter a scanner sends, all queued before the first is
    // handled; then six of the first product, the quantity typed before the scan.
    queueKeys(codes.join(u'\r') + u'\r' + QStringLiteral("6*") + codes.first() + u'\r');
    settle();
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("20"));
    auto *grid = child<QTableWidget>(pos.get(), "sgSellsData");
    QCOMPARE(grid->rowCount(), 22);
    // Newest first: the last code stands in row 1 and the first in row 20. The final 6* entry
    // merges into row 20 without moving it, making 1 + 6 = 7 pieces and 7 x 2.5 = 17.50.
    QCOMPARE(grid->item(1, 1)->text(), codes.last());
    QCOMPARE(grid->item(20, 1)->text(), codes.first());
    QCOMPARE(grid->item(20, 3)->text(), QStringLiteral("2.5"));
    QCOMPARE(grid->item(20, 5)->text(), QStringLiteral("7"));
    QCOMPARE(grid->item(20, 6)->text(), QStringLiteral("17.50"));
    QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("1"));
    // After each line the code box is empty and keeps the focus. Without that, the next code in
    // the burst would run into the previous one or land in another box.
    QCOMPARE(code->text(), QString());
    QCOMPARE(QApplication::focusWidget(), code);
    // 26 units at 2.50.
    QCOMPARE(child<QLabel>(pos.get(), "pnSaleTotal")->text(), QStringLiteral("20 行   合计 65.00 元"));
    // A code column wide enough for thirteen digits.
    QVERIFY(grid->columnWidth(1) >= grid->fontMetrics().horizontalAdvance(codes.first()));
}

void TestTillWindows::scannedCodeInPriceBoxRefused()
{
    QFETCH(QString, engine);
    Program program(engine);
    // Catalogue price 12.50, so the bound is 1250.
    const struct
    {
        const char *typed;
        const char *message; // empty: accepted
    } cases[] = {
        {"6921002000017", "商品价格像是商品条码，不能作为价格，请重新输入！"},
        {"69210020", "商品价格像是商品条码，不能作为价格，请重新输入！"},
        {"1250.01", "商品价格超过标价的100倍，请重新输入！"},
        {"1250", ""},
    };
    // Both barcodes are also far above the bound of 1250, yet the barcode message is expected, so
    // that check has to come first. 1250.01 is just over the bound and refused, while 1250 equals
    // it and passes. A new window for each case keeps lines and messages apart.
    for (const auto &c : cases) {
        MessageLog messages;
        auto pos = std::make_unique<TfrmPOS>();
        showActive(pos.get());
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edOffNO"));
        // Promoter, a scan, then a second scan while the price box has the focus.
        // Refused: the one Enter after the price brings one message. Accepted: Enter on the
        // price, then on the quantity.
        queueKeys(QStringLiteral("Z01\rP1\r") + QString::fromLatin1(c.typed) + QString::fromLatin1(*c.message ? "\r" : "\r\r"));
        settle();
        auto *price = child<QLineEdit>(pos.get(), "edPrice");
        if (*c.message) {
            QCOMPARE(messages.texts(), QStringList({QString::fromUtf8(c.message)}));
            QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("0"));
            // The refused text stays in the price box, selected, so that the next keys replace it.
            // Leaving it unselected would glue the correct price onto the barcode.
            QCOMPARE(QApplication::focusWidget(), price);
            QCOMPARE(price->selectedText(), QString::fromLatin1(c.typed));
        } else {
            QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
            QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
            QCOMPARE(child<QTableWidget>(pos.get(), "sgSellsData")->item(1, 3)->text(), QStringLiteral("1250"));
        }
    }
}

void TestTillWindows::lineOutOfMoneyRangeRefused()
{
    QFETCH(QString, engine);
    Program program(engine);
    // Seventy trillion pieces are far beyond the stock of 100, and the stock check would step in
    // before the range of the amount is tried.
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    MessageLog messages;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    // 7e13 at 12.50 is 8.75e14 yuan, just inside the range.
    queueKeys(QStringLiteral("Z01\rP1\r\r70000000000000\r"));
    settle();
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
    auto *grid = child<QTableWidget>(pos.get(), "sgSellsData");
    // In ten-thousandths of a yuan this amount is 8.75e18, still below the 9.22e18 that a signed
    // 64-bit integer holds. Twice as much would not fit.
    QCOMPARE(grid->item(1, 6)->text(), QStringLiteral("875000000000000.00"));
    const QString refused = QStringLiteral("金额超出范围，该商品未加入，请检查单价和数量！");
    // The same again would merge into 1.75e15: refused, the line as it was.
    queueKeys(QStringLiteral("\rP1\r\r70000000000000\r"));
    settle();
    // The merge is refused as a whole: quantity and amount keep their old values, and neither is
    // changed without the other. The leading Enter in these keys confirms the promoter, whose box
    // has the focus after an added line.
    QCOMPARE(messages.texts(), QStringList({refused}));
    QCOMPARE(grid->item(1, 5)->text(), QStringLiteral("70000000000000"));
    QCOMPARE(grid->item(1, 6)->text(), QStringLiteral("875000000000000.00"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edCount"));
    // A second product line whose own amount fits but whose total would not.
    child<QLineEdit>(pos.get(), "edProductNo")->setFocus();
    child<QLineEdit>(pos.get(), "edProductNo")->selectAll();
    queueKeys(QStringLiteral("P1\r13\r50000000000000\r"));
    settle();
    // Price 13 differs from 12.50, so this would be a line of its own: 13 x 5e13 = 6.5e14 fits by
    // itself, but with 8.75e14 the total would reach 1.525e15.
    QVERIFY2(messages.texts().size() == 2, qPrintable(messages.texts().join(u';')));
    QCOMPARE(messages.texts().last(), refused);
    // A quantity too large for any amount.
    queueKeys(QStringLiteral("1e300\r"));
    settle();
    // 1e300 reads as a number, so it must be caught by the range check and not by the parsing. It
    // brings the third refusal, and the grid still has its single line.
    QCOMPARE(messages.texts().size(), 3);
    QCOMPARE(messages.texts().last(), refused);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(program.count(QStringLiteral("XSB")), 0);
}

void TestTillWindows::focusInEntryRowAtOpeningAndAfterPayment()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edOffNO"));
    queueKeys(QStringLiteral("Z01\rP1\r\r\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    modals.then([&](QDialog *) {
        // The proposed amount is left as it is: the first Enter moves on to the save button, the
        // second one saves.
        queueKeys(QStringLiteral("\r\r"));
        settle();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据保存成功！")}));
    // Closing the dialog hands the activation back to the till through events, which need this
    // pass before active window and focus can be checked.
    settle();
    // The till has the keys again, in the code box, without a click.
    QCOMPARE(QApplication::activeWindow(), pos.get());
    // The till opens in the promoter box, but after a payment it goes on in the code box.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edProductNo"));
}

// Entry mode keeps its success box; a code scanned while it is up (digits, then the scanner's
// Enter, which closes the box) reaches the code box and is looked up once the box has closed.
void TestTillWindows::scanWhileSuccessBoxIsUpReachesTheCodeBox()
{
    QFETCH(QString, engine);
    Program program(engine);
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    ModalDriver modals; // no message hook: the boxes are real
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    queueKeys(QStringLiteral("Z01\rP1\r\r\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QStringList boxes;
    modals.then([&](QDialog *) {
        // Must be armed before the keys that save, because the success box holds up everything
        // that follows it. The till owns the timer, since the payment dialog is gone or going by
        // the time the box appears.
        typeIntoNextBox(pos.get(), QStringLiteral("P1\r"), &boxes);
        queueKeys(QStringLiteral("\r\r"));
        settle();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // The retrying checks are needed because the keys typed into the box reach the till through
    // later events, after the box has closed.
    QTRY_COMPARE(boxes, QStringList({QStringLiteral("数据保存成功！")}));
    QCOMPARE(program.count(QStringLiteral("XSB")), 1);
    auto *code = child<QLineEdit>(pos.get(), "edProductNo");
    // The code, and its Enter: looked up, the focus on to the price.
    QTRY_COMPARE(code->text(), QStringLiteral("P1"));
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edPrice"));
    QCOMPARE(child<QLineEdit>(pos.get(), "edPrice")->text(), QStringLiteral("12.5"));
    queueKeys(QStringLiteral("\r\r"));
    settle();
    // The payment had emptied the till, so this is the first line of a new sale and not a second
    // one beside the paid line.
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(child<QTableWidget>(pos.get(), "sgSellsData")->item(1, 1)->text(), QStringLiteral("P1"));
}

// Quick scan: no box after the payment; the till shows the sale's amounts until the next line,
// and a code scanned at once is the next sale's first line.
void TestTillWindows::quickScanShowsTheSaleInTheTill()
{
    QFETCH(QString, engine);
    Program program(engine);
    setSysVariable(QStringLiteral("isQuickScan"), QStringLiteral("-1"));
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    // The quantity goes before the code with a star. In quick scan the single Enter adds the line
    // without stopping at price and quantity, 2 x 12.5 = 25.00.
    queueKeys(QStringLiteral("2*P1\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    modals.then([&](QDialog *) {
        // The amount is set directly, as quick scan shows the same payment dialog. With 50 handed
        // over for 25.00 the change is 25.00, which the till must show afterwards.
        child<QLineEdit>(QApplication::activeModalWidget(), "edTrueMoney")->setText(QStringLiteral("50"));
        queueKeys(QStringLiteral("\r\r"));
        settle();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    settle();
    // An empty log is the point here: a success box would take the keys of the next scan.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
    QCOMPARE(program.count(QStringLiteral("XSB")), 1);
    auto *last = child<QLabel>(pos.get(), "pnLastSale");
    QCOMPARE(last->text(), QStringLiteral("上一笔  应收 25.00  实收 50.00  找零 25.00"));
    QVERIFY(last->isVisible());
    // A font sized in pixels reports a point size of -1 and would fail this as well, so the
    // label's size has to be given in points.
    QVERIFY(last->font().pointSize() >= 16);
    // The next customer's first scan, at once: the first line of the next sale.
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("0"));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edProductNo"));
    queueKeys(QStringLiteral("P1\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    // The amounts of the last sale vanish with the first line of the next, so they cannot be
    // mistaken for the new customer's.
    QCOMPARE(last->text(), QString());
}

// Letters in the code box are no code: in quick scan too they open the pick list, and the product
// picked is added at once.
void TestTillWindows::lettersInQuickScanOpenThePickList()
{
    QFETCH(QString, engine);
    Program program(engine);
    setSysVariable(QStringLiteral("isQuickScan"), QStringLiteral("-1"));
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    // Registered before the keys, because the list opens modally while they are being handled. The
    // letters qb are the pinyin initials of 铅笔, the name of P1. A single hit is still shown in the
    // list, and Enter picks it.
    modals.then([&](QDialog *list) {
        QCOMPARE(list->windowTitle(), QStringLiteral("商品查询"));
        QCOMPARE(child<QTableWidget>(list, "sgQuickSearch")->rowCount(), 1);
        QTest::keyClick(child<QTableWidget>(list, "sgQuickSearch"), Qt::Key_Return);
    });
    queueKeys(QStringLiteral("qb\r"));
    settle();
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
    QCOMPARE(modals.opened().size(), 1);
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));
    QCOMPARE(child<QTableWidget>(pos.get(), "sgSellsData")->item(1, 1)->text(), QStringLiteral("P1"));
    // The pick leaves the focus in the code box, ready for the next scan, just as a scanned code
    // does.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(pos.get(), "edProductNo"));
}

// A till for a whole day: the whole screen, a grid that scrolls, the total always in sight.
void TestTillWindows::tillOpensMaximisedWithScrollingLines()
{
    QFETCH(QString, engine);
    Program program(engine);
    setSysVariable(QStringLiteral("isQuickScan"), QStringLiteral("-1"));
    setSysVariable(QStringLiteral("isCheckStore"), QStringLiteral("0"));
    // Sixty products give more lines than a screen shows. The prices are written in stored units,
    // where 10000 is one yuan.
    for (int i = 1; i <= 60; ++i)
        appDb().exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPDW, BZJG, ZDJG, CBJG) VALUES (?, ?, '个', 10000, 10000, 5000)"),
                     {QStringLiteral("C%1").arg(i), QStringLiteral("商品%1").arg(i)});
    MessageLog messages;
    for (auto *till : {static_cast<QWidget *>(new TfrmPOS), static_cast<QWidget *>(new TfrmJobPOS)}) {
        // Each window is deleted at the end of its round, so the second till is not tested with
        // the first one still on screen.
        std::unique_ptr<QWidget> owner(till);
        showActive(till);
        // The window system may maximise a window some time after it is shown, so the state is
        // retried and not read once.
        QTRY_VERIFY(till->isMaximized());
        auto *grid = child<QTableWidget>(till, "sgSellsData");
        QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The retail till alone is filled with lines; for the wholesale till the layout is checked
        // empty. A scroll range above 0 means the lines really exceed the visible height.
        if (qobject_cast<TfrmPOS *>(till)) {
            QString keys;
            for (int i = 1; i <= 60; ++i)
                keys += QStringLiteral("C%1\r").arg(i);
            queueKeys(keys);
            settle();
            QCOMPARE(child<QLabel>(till, "pnSellsCount")->text(), QStringLiteral("60"));
            QVERIFY(grid->verticalScrollBar()->maximum() > 0);
        }
        // The grid takes the height the screen leaves, and the total stays inside the window.
        auto *total = child<QLabel>(till, "pnSaleTotal");
        QVERIFY(total->isVisible());
        // The label's position is translated into the window's coordinates first, since its own
        // are relative to its parent. The check after it lets the grid end at most 80 pixels above
        // the lower edge.
        QVERIFY(till->rect().contains(QRect(total->mapTo(till, QPoint(0, 0)), total->size())));
        QVERIFY(grid->mapTo(till, QPoint(0, grid->height())).y() >= till->height() - 80);
    }
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u';')));
}

// The receipt printer's settings in 系统变量设置: shown, saved, and tried with "测试打印" on a
// stand-in printer (a plain file as the device), which gets a test receipt and the drawer pulse.
void TestTillWindows::printerSettingsAndTestPrint()
{
    QFETCH(QString, engine);
    Program program(engine);
    registerSalesWindows();
    MessageLog messages;
    CurrentOperatorNo = QStringLiteral("001");
    const QString device = program.dir.filePath(QStringLiteral("lp0"));
    {
        // Creates the empty file that plays the printer. It has to exist beforehand, because
        // printing to a missing device is reported and does not create one.
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
        auto window = std::make_unique<TfrmVarSet>();
        showActive(window.get());
        // The values of a new shop: no printer named, 80 mm paper, drawer on.
        QCOMPARE(child<QLineEdit>(window.get(), "edReceiptPrinter")->text(), QString());
        QCOMPARE(child<QComboBox>(window.get(), "cbReceiptPaper")->currentData().toString(), QStringLiteral("80"));
        QVERIFY(child<QCheckBox>(window.get(), "cbCashDrawer")->isChecked());
        QVERIFY(child<QCheckBox>(window.get(), "cbQuickScan")->isVisible());

        // Each pulse opens the drawer without a sale: a row of the audit log, written before it is sent.
        const auto drawerRows = [] {
            return appDb().scalar(QStringLiteral("SELECT COUNT(*) FROM CZRZB WHERE CZLX = '无销售开钱箱'")).toInt();
        };
        // Nothing named: nothing to try.
        child<QPushButton>(window.get(), "bitTestPrint")->click();
        // The first press fails before a pulse is tried, so no row is written. The following
        // messages are read by position, one for each press; value() gives an empty text if one is
        // missing, so the test fails instead of stopping the program.
        QCOMPARE(drawerRows(), 0);
        QCOMPARE(messages.texts().value(0), QStringLiteral("请先填写票据打印机。"));

        // A device that is not there is reported, and never created.
        child<QLineEdit>(window.get(), "edReceiptPrinter")->setText(program.dir.filePath(QStringLiteral("none/lp9")));
        child<QPushButton>(window.get(), "bitTestPrint")->click();
        QVERIFY2(messages.texts().value(1).startsWith(QStringLiteral("测试打印失败！\n")), qPrintable(messages.texts().value(1)));
        QVERIFY(!QFile::exists(program.dir.filePath(QStringLiteral("none/lp9"))));

        child<QLineEdit>(window.get(), "edReceiptPrinter")->setText(device);
        auto *paper = child<QComboBox>(window.get(), "cbReceiptPaper");
        paper->setCurrentIndex(paper->findData(QStringLiteral("58")));
        child<QPushButton>(window.get(), "bitTestPrint")->click();
        QCOMPARE(messages.texts().value(2), QStringLiteral("测试票据已打印。"));
        QCOMPARE(drawerRows(), 2); // the refused device's attempt and this one
        QCOMPARE(appDb().scalar(QStringLiteral("SELECT MIN(BNNO) FROM CZRZB WHERE CZLX = '无销售开钱箱'")).toString(),
                 QStringLiteral("001"));
        QFile f(device);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The pulse follows directly after the reset and before the text, so the drawer opens
        // without waiting for the paper. The file holds this one job, as the attempt on the
        // missing device wrote nothing here.
        QVERIFY(bytes.startsWith(sales::escpos::initialise() + sales::escpos::drawerPulse()));
        QVERIFY(bytes.contains(gbk::encode(QStringLiteral("测试打印"))));
        QVERIFY(bytes.contains(sales::escpos::cut()));

        child<QCheckBox>(window.get(), "cbCashDrawer")->setChecked(false);
        child<QPushButton>(window.get(), "bitTestPrint")->click(); // the receipt alone: no pulse, no row
        QCOMPARE(messages.texts().value(3), QStringLiteral("测试票据已打印。"));
        QCOMPARE(drawerRows(), 2);
        child<QPushButton>(window.get(), "bitYes")->click();
        QCOMPARE(messages.texts().value(4), QStringLiteral("数据已成功保存！"));
    }
    // Read back through the settings reader that belongs to the printing code, not from the
    // window. A file path must come out as a device target, and the cleared drawer box as false.
    const sales::RollPrinterSettings stored = sales::readRollPrinterSettings(appDb());
    QCOMPARE(stored.target.kind, sales::RollPrinterTarget::Kind::Device);
    QCOMPARE(stored.target.target, device);
    QCOMPARE(stored.paper, sales::RollPaper::Mm58);
    QVERIFY(!stored.cashDrawer);
    // Opened again, the window shows what was saved.
    auto again = std::make_unique<TfrmVarSet>();
    QCOMPARE(child<QLineEdit>(again.get(), "edReceiptPrinter")->text(), device);
    QCOMPARE(child<QComboBox>(again.get(), "cbReceiptPaper")->currentData().toString(), QStringLiteral("58"));
    QVERIFY(!child<QCheckBox>(again.get(), "cbCashDrawer")->isChecked());
}

// A sale paid by card and cash at a till with a roll printer: the receipt lists both tenders under the
// change as they are stored, F12 prints them again on the copy, and the next sale in cash alone
// prints none.
void TestTillWindows::splitPaymentOnTheRollPrinterAndItsReprint()
{
    QFETCH(QString, engine);
    Program program(engine);
    const QString device = program.dir.filePath(QStringLiteral("lp0"));
    // What the printer was sent since the last call; the device is emptied for the next job.
    const auto printed = [&device]() -> QString {
        // Reading and emptying in one call makes each result hold the jobs since the last one. A
        // failure to open or decode comes back as text in angle brackets, so the checks on the
        // content fail and show the reason.
        QFile f(device);
        if (!f.open(QIODevice::ReadWrite))
            return QStringLiteral("<cannot read the printer>");
        const QByteArray bytes = f.readAll();
        f.resize(0);
        QString error;
        const QString text = sales::escposcheck::decodeEscPos(bytes, &error);
        return error.isEmpty() ? text : QStringLiteral("<%1>").arg(error);
    };
    {
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    setSysVariable(QStringLiteral("ReceiptPrinter"), device);
    setSysVariable(QStringLiteral("ReceiptPaper"), QStringLiteral("58"));
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmPOS>();
    showActive(pos.get());
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r2\r"));
    settle();
    QCOMPARE(child<QLabel>(pos.get(), "pnSellsCount")->text(), QStringLiteral("1"));

    modals.then([&](QDialog *pay) {
        auto *tender = child<QComboBox>(pay, "cbTender");
        // Two pieces cost 25.00. Once the card has taken 15, the cash box proposes the remaining
        // 10.00; 20 handed over then gives 10.00 in change.
        tender->setCurrentIndex(tender->findData(QStringLiteral("02")));
        child<QLineEdit>(pay, "edTenderMoney")->setText(QStringLiteral("15"));
        child<QLineEdit>(pay, "edTenderRef")->setText(QStringLiteral("6222"));
        child<QPushButton>(pay, "bitAddTender")->click();
        QCOMPARE(child<QLineEdit>(pay, "edTrueMoney")->text(), QStringLiteral("10.00"));
        child<QLineEdit>(pay, "edTrueMoney")->setText(QStringLiteral("20"));
        child<QPushButton>(pay, "bitPrint")->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(messages.texts(), QStringList({QStringLiteral("数据保存成功！")}));
    QCOMPARE(appDb().scalar(QStringLiteral("SELECT COUNT(*) FROM XSFKB WHERE FKNO = '02' AND CKHM = '6222'")).toInt(), 1);
    // Paper of 58 mm carries 32 columns. The label 付款方式： takes 10 and 银行卡 15.00 6222 takes 6 + 1 +
    // 5 + 1 + 4 = 17, so 5 spaces push the text to the right edge. The other gaps follow the same
    // sum with 5, 10 and 4 columns of text.
    const QString gap58(32 - 10 - 17, u' ');
    const QString receipt = printed();
    QVERIFY2(receipt.contains(QStringLiteral("找    零：") + QString(32 - 10 - 5, u' ') + QStringLiteral("10.00\n")
                              + QStringLiteral("付款方式：") + gap58 + QStringLiteral("银行卡 15.00 6222\n")
                              + QStringLiteral("付款方式：") + QString(32 - 10 - 10, u' ') + QStringLiteral("现金 20.00\n")),
             qPrintable(receipt));
    // Cash went in with the card: the drawer opened.
    QVERIFY2(receipt.startsWith(QStringLiteral("<ESC @><FS &><ESC p 0 25 250>")), qPrintable(receipt));

    // F12: the copy, marked and without a pulse, names the same tenders.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    // The device was emptied by the call before, so this holds the copy alone. No pulse may be in
    // it, because reprinting takes no money and must not open the drawer.
    const QString copy = printed();
    QVERIFY2(copy.contains(QStringLiteral("重印")), qPrintable(copy));
    QVERIFY(!copy.contains(QStringLiteral("<ESC p")));
    QVERIFY2(copy.contains(QStringLiteral("付款方式：") + gap58 + QStringLiteral("银行卡 15.00 6222\n")), qPrintable(copy));
    QVERIFY(copy.contains(QStringLiteral("现金 20.00\n")));

    // The next sale in cash alone lists no tender.
    child<QLineEdit>(pos.get(), "edOffNO")->setFocus();
    queueKeys(QStringLiteral("Z01\rP1\r\r1\r"));
    settle();
    modals.then([&](QDialog *pay) {
        child<QLineEdit>(pay, "edTrueMoney")->setText(QStringLiteral("20"));
        child<QPushButton>(pay, "bitPrint")->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QCOMPARE(program.count(QStringLiteral("XSB")), 2);
    // One piece at 12.5 paid with 20 leaves 7.50. Expecting the centred telephone line directly
    // after the change proves that no tender line stands between them.
    const QString cash = printed();
    QVERIFY2(cash.contains(QStringLiteral("找    零：") + QString(32 - 10 - 4, u' ') + QStringLiteral("7.50\n<ESC a 1>联系电话")),
             qPrintable(cash));
    QVERIFY(!cash.contains(QStringLiteral("付款方式")));
}

void TestTillWindows::readOnlyFieldsLegible()
{
    // No Program here: the test needs a login but no products, and its colours do not depend on
    // the engine, so one database will do.
    testdb::TestDatabase tdb(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    settings::setIniPath(tdb.writeIni(dir.path(), QString()));
    TfrmBaseDataModule connection;
    connection.DataModuleConnect();
    QVERIFY(connection.CheckLogin(QStringLiteral("001"), QStringLiteral("582")));
    for (auto *till : {static_cast<QWidget *>(new TfrmPOS), static_cast<QWidget *>(new TfrmJobPOS)}) {
        std::unique_ptr<QWidget> owner(till);
        showActive(till);
        for (const char *name : {"edOffName", "edSellCount", "edProductName", "edDw", "edPrice", "edProductNo"}) {
            auto *e = child<QLineEdit>(till, name);
            // A disabled field is painted from the palette's Disabled group, which the loop below
            // does not measure. The fields must therefore be read-only and not disabled for the
            // contrast check to mean what the cashier sees.
            QVERIFY2(e->isEnabled(), name);
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                const double ratio = contrast(e->palette().color(group, QPalette::Text),
                                              e->palette().color(group, QPalette::Base));
                // 4.5 to 1 is the least contrast that WCAG level AA asks for in text of normal
                // size. The inactive group counts too, since the till stays readable behind a
                // dialog.
                QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(ratio)));
            }
        }
        // The two entry boxes, price and code, are left out here; the other four just show what
        // was looked up.
        for (const char *name : {"edOffName", "edSellCount", "edProductName", "edDw"})
            QVERIFY2(child<QLineEdit>(till, name)->isReadOnly(), name);
    }
    // Done by hand because there is no Program whose destructor would end the login.
    ClearLoginState();
}

TW_UI_TEST_MAIN(TestTillWindows)
// The wholesale till keeps the design's hidden member-card button: F4 warns without lines and with
// lines opens nothing and changes nothing.
void TestTillWindows::wholesaleTillReadsNoMemberCard()
{
    QFETCH(QString, engine);
    Program program(engine);
    MessageLog messages;
    ModalDriver modals;
    auto pos = std::make_unique<TfrmJobPOS>();
    showActive(pos.get());
    // isHidden asks whether the button itself was hidden, not whether it can be seen at the
    // moment. The key is tried all the same, since a shortcut can work without a visible button.
    QVERIFY(child<QPushButton>(pos.get(), "bitMemberCard")->isHidden());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("无销售纪录,不可刷卡！！！")});
    auto *customers = child<QComboBox>(pos.get(), "edName");
    customers->setCurrentIndex(customers->findData(QStringLiteral("K01")));
    child<QLineEdit>(pos.get(), "edProductNo")->setFocus();
    queueKeys(QStringLiteral("P1\r\r2\r"));
    settle();
    auto *grid = child<QTableWidget>(pos.get(), "sgSellsData");
    // The amount before the key press is kept and not written out, so the test does not depend on
    // which of P1's prices the wholesale till uses.
    const QString amount = grid->item(1, 6)->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    settle();
    // The second F4 must be silent: no dialog, no message beyond the first warning, the same
    // amount, and column 7 still hidden.
    QVERIFY(modals.opened().isEmpty());
    QCOMPARE(messages.texts().size(), 1);
    QCOMPARE(grid->item(1, 6)->text(), amount);
    QVERIFY(grid->isColumnHidden(7));
}

#include "tst_tillwindows.moc"
