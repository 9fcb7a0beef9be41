#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "core/Db.h"
#include "setup/Wickset.h"
#include "setup/uFirstStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextStream>
#include <QTemporaryDir>
#include <QTest>

// The first start: the window that asks for the shop, the settings it writes and the database it
// creates through wickset's installation.
class TestFirstStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void userSettingsFileIsUnderXdgConfig();
    void writtenSettingsReadBack_data();
    void writtenSettingsReadBack();
    void windowAsksForTheShopName();
    void firstStartCreatesTheDatabaseOnce();
    void welcomeComesForADatabaseWicksetMade();

private:
    QTemporaryDir m_home;
};

void TestFirstStart::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qunsetenv("TALLYWICK_INI");
}

void TestFirstStart::init()
{
    settings::setIniPath({});
    settings::clearDbOverride();
}

void TestFirstStart::userSettingsFileIsUnderXdgConfig()
{
    // No SysSet.ini beside the test program: the user's file, never the build folder.
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/SysSet.ini")));
    QCOMPARE(settings::iniPath(), m_home.filePath(QStringLiteral("config/tallywick/SysSet.ini")));
    settings::setIniPath(QStringLiteral("/elsewhere/SysSet.ini"));
    QCOMPARE(settings::iniPath(), QStringLiteral("/elsewhere/SysSet.ini"));
}

void TestFirstStart::writtenSettingsReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("readName");
    QTest::addColumn<QString>("readTel");
    QTest::newRow("chinese") << QStringLiteral("东街便利店") << QStringLiteral("东街便利店") << QStringLiteral("0571-8888");
    // A typed line break stays inside the name: it cannot set another key.
    QTest::newRow("lineBreakInjectsNoKey") << QStringLiteral("店\nTEL=evil") << QStringLiteral("店 TEL=evil")
                                           << QStringLiteral("0571-8888");
    QTest::newRow("blanksTrimmed") << QStringLiteral("  小店  ") << QStringLiteral("小店") << QStringLiteral("0571-8888");
}

void TestFirstStart::writtenSettingsReadBack()
{
    QFETCH(QString, name);
    QFETCH(QString, readName);
    QFETCH(QString, readTel);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/folder/SysSet.ini"));
    StudioSettings s;
    s.unitName = name;
    s.unitTel = QStringLiteral("0571-8888");
    s.unitOther = QStringLiteral("东街1号");
    QCOMPARE(settings::writeFirstStart(path, s, QStringLiteral("/data/pos.db")), QString());
    settings::setIniPath(path);
    const StudioSettings read = settings::readStudio();
    QCOMPARE(read.unitName, readName);
    QCOMPARE(read.unitTel, readTel);
    QCOMPARE(read.unitOther, QStringLiteral("东街1号"));
    const DbConfig db = settings::readDb();
    QCOMPARE(db.engine, DbConfig::Engine::Sqlite);
    QCOMPARE(db.path, QStringLiteral("/data/pos.db"));
}

void TestFirstStart::windowAsksForTheShopName()
{
    QStringList said;
    ui::setMessageHook([&](const ui::MessageRequest &r) {
        said << r.text;
        return ui::Answer::Ok;
    });
    TfrmFirstStart w;
    QCOMPARE(w.windowTitle(), QStringLiteral("欢迎使用"));
    auto *ok = w.findChild<QPushButton *>(QStringLiteral("bitOk"));
    QVERIFY(ok);
    w.show();
    ok->click();
    QCOMPARE(said, QStringList{QStringLiteral("请填写商店名称。")});
    QVERIFY(w.isVisible()); // still asking

    // Typed Chinese arrives through the input method: set as the text.
    w.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("东街便利店"));
    QTest::keyClicks(w.findChild<QLineEdit *>(QStringLiteral("edTel")), QStringLiteral("0571-8888"));
    w.findChild<QLineEdit *>(QStringLiteral("edAddress"))->setText(QStringLiteral("东街1号"));
    w.findChild<QCheckBox *>(QStringLiteral("cbDemo"))->setChecked(true);
    ok->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.studio().unitName, QStringLiteral("东街便利店"));
    QCOMPARE(w.studio().unitTel, QStringLiteral("0571-8888"));
    QCOMPARE(w.studio().unitOther, QStringLiteral("东街1号"));
    QVERIFY(w.demo());
    ui::setMessageHook({});
}

void TestFirstStart::firstStartCreatesTheDatabaseOnce()
{
    const QString db = m_home.filePath(QStringLiteral("data/tallywick/pos.db"));
    QVERIFY(!QFile::exists(db));
    QVERIFY(firststart::needed());
    StudioSettings s;
    s.unitName = QStringLiteral("东街便利店");
    QCOMPARE(firststart::apply(s, false), QString());
    QVERIFY(QFile::exists(db));
    QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("config/tallywick/SysSet.ini"))));
    QCOMPARE(settings::readStudio().unitName, QStringLiteral("东街便利店"));
    QCOMPARE(settings::readDb().path, db);
    // The second start has its settings and its database: nothing is asked again.
    QVERIFY(!firststart::needed());
}

// run.sh --demo and the packaged launcher make the database before the program starts: the first
// start still asks for the shop (not for the demo, the database is there), keeps what the database
// holds and stores the quick-scan choice in it.
void TestFirstStart::welcomeComesForADatabaseWicksetMade()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", config);
        qputenv("XDG_DATA_HOME", data);
    });
    const QString db = home.filePath(QStringLiteral("data/tallywick/pos.db"));
    QCOMPARE(settings::readDb().path, db);
    QString said;
    QTextStream out(&said);
    QCOMPARE(wickset::run({QStringLiteral("wickset"), QStringLiteral("--single"), db, QStringLiteral("--demo")}, out, out), 0);
    QVERIFY(firststart::needed());
    QVERIFY(firststart::databaseExists());

    TfrmFirstStart w(nullptr, firststart::databaseExists());
    w.show();
    QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("cbDemo"))->isHidden());
    auto *quickScan = w.findChild<QCheckBox *>(QStringLiteral("cbQuickScan"));
    QVERIFY(quickScan->isVisible());
    QVERIFY(quickScan->isChecked());
    w.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("西街超市"));
    quickScan->setChecked(false);
    w.findChild<QPushButton *>(QStringLiteral("bitOk"))->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(!w.demo());
    QCOMPARE(firststart::apply(w.studio(), w.demo(), w.quickScan()), QString());
    QCOMPARE(settings::readStudio().unitName, QStringLiteral("西街超市"));
    QCOMPARE(settings::readDb().path, db);
    QVERIFY(!firststart::needed());

    DbConfig c;
    c.engine = DbConfig::Engine::Sqlite;
    c.path = db;
    Db check(QStringLiteral("check"));
    QVERIFY(check.open(c));
    // The demo shop is still there, and the tills take the ordinary entry as chosen.
    QVERIFY(check.scalar(QStringLiteral("SELECT COUNT(*) FROM SPB")).toInt() > 0);
    QCOMPARE(check.scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isQuickScan'")).toString(),
             QStringLiteral("0"));
}

QTEST_MAIN(TestFirstStart)
#include "tst_first_start.moc"
