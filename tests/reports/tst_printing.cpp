#include "reports/engine/Printing.h"
#include <QTest>
class TestPrinting : public QObject { Q_OBJECT private slots: void x() {} };
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
