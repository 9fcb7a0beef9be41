/*
 * Checks text and settings helpers that work without a database: amounts in Chinese capitals, the
 * filter for typed keys, text widths in GBK bytes and the reading of the ini file. Qt Test runs a
 * slot such as gbkWidth once for each row that gbkWidth_data adds, and the slot fetches the
 * columns by name. The ini tests work on process-wide state, the path given to
 * settings::setIniPath and the globals UnitName, UnitTel and UnitOther, so they set it up before
 * they read.
 */
#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/uComm.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

#include <limits>

// The common routines that need no database: capital amounts, the numeric key filter,
// GBK widths and the settings file.
class TestComm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void moneyToCapitals_data();
    void moneyToCapitals();
    void moneyToCapitalsExtremesDoNotCrash();
    void numericKeyFilter_data();
    void numericKeyFilter();
    void gbkWidth_data();
    void gbkWidth();
    void leftByWidth_data();
    void leftByWidth();
    void iniValues_data();
    void iniValues();
    void unitSettingsFromFile_data();
    void unitSettingsFromFile();
};

void TestComm::initTestCase()
{
    // Fixes the default locale, so that code going through a default QLocale gives the same text
    // whatever the machine's regional settings are.
    QLocale::setDefault(QLocale::c());
}

void TestComm::moneyToCapitals_data()
{
    // Amounts stay text, so that 0.005 reaches Money::parse exactly, which a double could not
    // promise.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capitals");
    // The sale bill's positional wording.
    QTest::newRow("one") << "1" << "壹元整";
    QTest::newRow("ten") << "10" << "壹拾元整";
    QTest::newRow("jiaoAndFen") << "12.34" << "壹拾贰元叁角肆分";
    QTest::newRow("zeroYuanDigitBeforeJiao") << "10.5" << "壹拾元零伍角";
    QTest::newRow("zeroInTheMiddle") << "101" << "壹佰零壹元整";
    // The yuan digits after the 1 and the jiao digit are all zero; the whole run gives a single 零,
    // written after 元.
    QTest::newRow("fenOnlyAfterThousands") << "1000.01" << "壹仟元零壹分";
    QTest::newRow("zeroAfterWan") << "10010" << "壹万零壹拾元整";
    QTest::newRow("wanZeroYuan") << "20005.6" << "贰万零伍元陆角";
    // The ten-thousands digit is 0 and the thousands digit 5: the zero run is spoken after 万, not
    // before it.
    QTest::newRow("zeroRunThroughWan") << "1005000" << "壹佰万零伍仟元整";
    QTest::newRow("wholeWan") << "1100000" << "壹佰壹拾万元整";
    QTest::newRow("allPositions") << "123456789.12" << "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分";
    QTest::newRow("fenAfterWholeYuan") << "3.05" << "叁元零伍分";
    QTest::newRow("largestNineDigits") << "999999999.99" << "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
    // Rounded to whole fen first.
    QTest::newRow("roundsDown") << "0.994" << "玖角玖分";
    // 99.6 fen become 100 fen, so the carry must reach the yuan part and bring the 整 ending with
    // it.
    QTest::newRow("roundsUpToOneYuan") << "0.996" << "壹元整";
    QTest::newRow("halfFenRoundsUp") << "0.005" << "壹分";
    // Below one yuan: the conventional wording.
    QTest::newRow("zero") << "0" << "零元整";
    QTest::newRow("halfYuan") << "0.5" << "伍角";
    QTest::newRow("fenOnly") << "0.05" << "伍分";
    QTest::newRow("jiaoAndFenOnly") << "0.55" << "伍角伍分";
    // From one 亿 on: no 万 for an empty 万 group.
    QTest::newRow("wholeYi") << "100000000" << "壹亿元整";
    QTest::newRow("yiAndOneYuan") << "100000001" << "壹亿零壹元整";
    QTest::newRow("yiAndThousand") << "100001000" << "壹亿零壹仟元整";
    // The 万 group is 0005, so one 零 stands before 伍万, and the empty group below it adds nothing.
    QTest::newRow("yiAndWan") << "100050000" << "壹亿零伍万元整";
    QTest::newRow("yiAndJiao") << "100000000.5" << "壹亿元零伍角";
    QTest::newRow("yiAndFullWan") << "110000000" << "壹亿壹仟万元整";
    QTest::newRow("tenYi") << "1000000000" << "壹拾亿元整";
    QTest::newRow("tenDigits") << "1234567890.12" << "壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零壹角贰分";
    // This is 10000 times 亿, so the part in front of 亿 is itself worded with 万.
    QTest::newRow("wanYi") << "1000000000000" << "壹万亿元整";
    // Negative amounts: the sign in words before the magnitude.
    QTest::newRow("negative") << "-12.34" << "负壹拾贰元叁角肆分";
    QTest::newRow("negativeBelowOneYuan") << "-0.5" << "负伍角";
    // The sign is decided after rounding: zero fen carries no 负.
    QTest::newRow("negativeRoundsToZero") << "-0.004" << "零元整";
}

void TestComm::moneyToCapitals()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    const auto money = Money::parse(amount);
    QVERIFY(money);
    QCOMPARE(MoneyToCapitals(*money), capitals);
}

void TestComm::moneyToCapitalsExtremesDoNotCrash()
{
    // 922,337,203,685,477.5807 yuan rounds to ...477.58.
    const QString largest = QStringLiteral("玖佰贰拾贰万叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分");
    QCOMPARE(MoneyToCapitals(Money::fromRaw(std::numeric_limits<qint64>::max())), largest);
    // The smallest qint64 has no positive counterpart in the same type, so a plain negation would
    // overflow. Its magnitude ends in .5808 instead of .5807 and rounds to the same 58 fen.
    QCOMPARE(MoneyToCapitals(Money::fromRaw(std::numeric_limits<qint64>::min())), QStringLiteral("负") + largest);
}

void TestComm::numericKeyFilter_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QChar>("result");
    QTest::newRow("digitZero") << QChar(u'0') << QChar(u'0');
    QTest::newRow("digitNine") << QChar(u'9') << QChar(u'9');
    QTest::newRow("point") << QChar(u'.') << QChar(u'.');
    // Backspace arrives as character 8 and has to pass, or typed digits could not be deleted.
    QTest::newRow("backspace") << QChar(8) << QChar(8);
    // QChar(0) as the result means that the key is dropped.
    QTest::newRow("letter") << QChar(u'a') << QChar(0);
    QTest::newRow("minus") << QChar(u'-') << QChar(0);
    QTest::newRow("comma") << QChar(u',') << QChar(0);
    QTest::newRow("blank") << QChar(u' ') << QChar(0);
    QTest::newRow("enter") << QChar(13) << QChar(0);
    // QChar::isDigit accepts this character, so the row fails any filter built on it instead of on
    // the range '0' to '9'.
    QTest::newRow("fullWidthDigit") << QChar(u'１') << QChar(0);
    QTest::newRow("chinese") << QChar(u'元') << QChar(0);
}

void TestComm::numericKeyFilter()
{
    QFETCH(QChar, key);
    QFETCH(QChar, result);
    QCOMPARE(NumericKeyFilter(key), result);
}

void TestComm::gbkWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("ascii") << "ABC123" << 6;
    QTest::newRow("chinese") << "零售客户" << 8;
    // One byte each for A and 4 and two for 纸 make 4.
    QTest::newRow("mixed") << "A4纸" << 4;
    QTest::newRow("fullWidthDigit") << "１" << 2;
    QTest::newRow("chinesePunctuation") << "，" << 2;
}

void TestComm::gbkWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(gbk::width(text), width);
    QCOMPARE(gbk::fits(text, width), true);
    // An empty text has no smaller width to try, so the row with width 0 stops here.
    if (width > 0)
        QCOMPARE(gbk::fits(text, width - 1), false);
}

void TestComm::leftByWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("left");
    QTest::newRow("fitsWhole") << "AB" << 5 << "AB";
    QTest::newRow("asciiCut") << "ABCDEF" << 3 << "ABC";
    // Two characters take 4 bytes and the third would need bytes 5 and 6, so the result may be
    // shorter than the limit.
    QTest::newRow("neverSplitsACharacter") << "零售客户" << 5 << "零售";
    QTest::newRow("mixedExact") << "A零B" << 3 << "A零";
    // After A one byte is left, too few for 零. The cut ends there; B is not pulled forward to fill
    // the gap.
    QTest::newRow("mixedOneShort") << "A零B" << 2 << "A";
    QTest::newRow("zeroWidth") << "零" << 0 << "";
}

void TestComm::leftByWidth()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, left);
    QCOMPARE(gbk::leftByWidth(text, maxBytes), left);
}

void TestComm::iniValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("other");

    QTextCodec *gbkCodec = QTextCodec::codecForName("GBK");
    QVERIFY(gbkCodec);
    const QByteArray gbkFile = gbkCodec->fromUnicode(QStringLiteral("[STUDIO]\r\nNAME=明光商店\r\nTEL=0571-1234567\r\nDL=欢迎光临\r\n"));
    // Makes sure that the GBK bytes do not also read correctly as UTF-8; otherwise the gbkValues
    // row could pass without any GBK decoding.
    QVERIFY(QString::fromUtf8(gbkFile) != QStringLiteral("[STUDIO]\r\nNAME=明光商店\r\nTEL=0571-1234567\r\nDL=欢迎光临\r\n"));

    QTest::newRow("gbkValues") << gbkFile << "明光商店" << "0571-1234567" << "欢迎光临";
    QTest::newRow("utf8Values") << QStringLiteral("[STUDIO]\nNAME=明光商店\nTEL=88\nDL=欢迎\n").toUtf8() << "明光商店"
                                << "88" << "欢迎";
    // The three mark bytes must not stick to the first line, or [STUDIO] would not be recognised
    // and NAME would fall back to DEFAULT.
    QTest::newRow("utf8WithBom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("[STUDIO]\nNAME=店\n").toUtf8() << "店"
                                 << "DEFAULT" << "DEFAULT";
    QTest::newRow("empty") << QByteArray() << "DEFAULT" << "DEFAULT" << "DEFAULT";
    QTest::newRow("noStudioSection") << QByteArray("[DATABASE]\nEngine=sqlite\nNAME=x\n") << "DEFAULT" << "DEFAULT"
                                     << "DEFAULT";
    QTest::newRow("keysCaseInsensitive") << QByteArray("[studio]\nname=a\nTel=b\ndl=c\n") << "a" << "b" << "c";
    // A key that is present but empty gives an empty text; the default is for absent keys.
    QTest::newRow("emptyValueIsKept") << QByteArray("[STUDIO]\nNAME=\n") << "" << "DEFAULT" << "DEFAULT";
    QTest::newRow("malformedLinesSkipped")
        << QByteArray("garbage before any section\n[STUDIO\nNAME=a\n=novalue\n[STUDIO]\nno equals sign\n;NAME=comment\nNAME = b \n")
        << "b" << "DEFAULT" << "DEFAULT";
    // The length is given because the data starts with a zero byte, where a constructor without
    // length would stop. The 12 bytes are the three leading ones, the eight of [STUDIO] and \x01.
    QTest::newRow("binaryJunk") << QByteArray("\x00\xff\xfe[STUDIO]\x01\n", 12) << "DEFAULT" << "DEFAULT" << "DEFAULT";
}

void TestComm::iniValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, tel);
    QFETCH(QString, other);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SysSet.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out the buffered bytes before the settings are read from the same path.
    f.close();
    settings::setIniPath(path);

    const StudioSettings studio = settings::readStudio();
    QCOMPARE(studio.unitName, name);
    QCOMPARE(studio.unitTel, tel);
    QCOMPARE(studio.unitOther, other);
    // The parser on the bytes agrees with the file reader.
    const IniFile ini = IniFile::parse(bytes);
    QCOMPARE(ini.value(QStringLiteral("STUDIO"), QStringLiteral("NAME"), QStringLiteral("DEFAULT")), name);
}

void TestComm::unitSettingsFromFile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("missingFile") << false << "DEFAULT";
    QTest::newRow("presentFile") << true << "明光";
}

void TestComm::unitSettingsFromFile()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, expectedName);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SysSet.ini"));
    if (fileExists) {
        // The file closes at the end of this block, so its content is on disk before
        // ReadUnitSettings looks at it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[STUDIO]\nNAME=明光\nTEL=1\nDL=2\n").toUtf8());
    }
    settings::setIniPath(path);
    // With old values in place, the DEFAULT results show that a missing file overwrites all three
    // globals instead of leaving them alone.
    UnitName = UnitTel = UnitOther = QStringLiteral("stale");
    ReadUnitSettings();
    QCOMPARE(UnitName, expectedName);
    QCOMPARE(UnitTel, fileExists ? QStringLiteral("1") : QStringLiteral("DEFAULT"));
    QCOMPARE(UnitOther, fileExists ? QStringLiteral("2") : QStringLiteral("DEFAULT"));
    // A missing file still gives the default database settings.
    const DbConfig db = settings::readDb();
    QCOMPARE(db.engine, DbConfig::Engine::Sqlite);
    QCOMPARE(db.name, QStringLiteral("pos"));
    QCOMPARE(db.user, QStringLiteral("sa"));
}

QTEST_GUILESS_MAIN(TestComm)
#include "tst_comm.moc"
