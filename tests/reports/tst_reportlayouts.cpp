/*
 * Builds report layouts and checks the geometry of their totals without printing anything. One
 * test walks the real report classes, the other feeds small hand-made specs to rep::buildLayout;
 * both pass the finished Layout to checkLayout, which looks at item rectangles band by band and
 * counts the sums it meets. A layout problem is recorded inside checkLayout and signalled through
 * its ok flag, so the calling test must look at that flag before it uses the count. The builder
 * test then goes on to check the exact place of caption and unit.
 */
#include "reports/rep/LayoutBuilder.h"
#include "reports/rep/Reports.h"

#include <QTest>

#include <algorithm>

using namespace reports;

// Where the built layouts put their totals: every sum exactly under the column it adds up
// (same x, width and alignment as the column's line field), the total's caption in columns that
// hold no sum and left of them, and no two items of a band on top of each other.
class TestReportLayouts : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests; the C locale keeps number formatting independent of the
    // machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Qt Test pairs the two slots by name: the _data slot fills a table and the test slot runs
    // once for each of its rows.
    void familySumsSitUnderTheirColumns_data();
    void familySumsSitUnderTheirColumns();
    void builderPlacesSumsAndCaption_data();
    void builderPlacesSumsAndCaption();
};

namespace {

// Tolerance for comparing computed positions, so that rounding in the last digits does not count
// as a misplacement.
constexpr double kEps = 1e-6;

// Drops the vertical bits, so a sum centred vertically still matches a column field aligned to the
// top, as long as both are left, right or centred alike.
Qt::Alignment horizontal(Qt::Alignment a) { return a & Qt::AlignHorizontal_Mask; }

// Rectangles that merely touch do not overlap: with a from 0 to 10 and b from 10 to 20, the test
// 10 < 10 - kEps is false. Neighbouring columns share such an edge.
bool overlaps(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() - kEps && b.left() < a.right() - kEps && a.top() < b.bottom() - kEps
           && b.top() < a.bottom() - kEps;
}

QString describe(const Item &item)
{
    return item.kind == Item::Kind::Sum     ? QStringLiteral("sum of %1%2").arg(item.field, item.factor)
           : item.kind == Item::Kind::Field ? QStringLiteral("field %1").arg(item.field)
                                            : QStringLiteral("label '%1%2'").arg(item.text, item.name);
}

// Checks every band of the layout; returns the number of sums it found. Fails the test (with the
// report and item named) at the first misplaced item.
int checkLayout(const Layout &layout, bool &ok)
{
    // Stays false until the last band has passed, so each early return reports failure. The count
    // returned with it is then only partial.
    ok = false;
    const QString name = layout.name;
    const double pageWidth = layout.contentSize().width();
    // The detail band's fields are the columns the sums are matched against, so a layout that has
    // sums must have this band.
    const Band *detail = layout.band(BandKind::Detail);
    int sums = 0;
    for (const Band &band : layout.bands) {
        for (std::size_t i = 0; i < band.items.size(); ++i) {
            const Item &a = band.items[i];
            if (a.rect.right() > pageWidth + kEps) {
                // QFAIL expands to a plain return and cannot be used in a function returning int,
                // so qFail records the failure and the return follows by hand.
                QTest::qFail(qPrintable(QStringLiteral("%1/%2: %3 runs past the page").arg(name, band.name, describe(a))),
                             __FILE__, __LINE__);
                return sums;
            }
            // Starting at i + 1 compares each pair once and never an item with itself.
            for (std::size_t j = i + 1; j < band.items.size(); ++j) {
                const Item &b = band.items[j];
                if (overlaps(a.rect, b.rect)) {
                    QTest::qFail(qPrintable(QStringLiteral("%1/%2: %3 overlaps %4")
                                                .arg(name, band.name, describe(a), describe(b))),
                                 __FILE__, __LINE__);
                    return sums;
                }
            }
        }
        // The page and overlap checks above hold for all bands; the total checks below apply only
        // to the two kinds that carry sums.
        if (band.kind != BandKind::GroupFooter && band.kind != BandKind::Summary)
            continue;
        // Becomes the left edge of the leftmost sum. Starting at the page width, it puts no limit
        // on captions while no sum has been seen.
        double firstSumLeft = pageWidth;
        for (const Item &sum : band.items) {
            if (sum.kind != Item::Kind::Sum)
                continue;
            ++sums;
            const Item *line = nullptr;
            // Field and factor must both match: a sum of price times quantity belongs under the
            // column with that same product, not under the plain price column.
            for (const Item &f : detail->items)
                if (f.kind == Item::Kind::Field && f.field.compare(sum.field, Qt::CaseInsensitive) == 0
                    && f.factor.compare(sum.factor, Qt::CaseInsensitive) == 0)
                    line = &f;
            const QString what = QStringLiteral("%1/%2: %3").arg(name, band.name, describe(sum));
            if (!line) {
                QTest::qFail(qPrintable(what + QStringLiteral(" has no column")), __FILE__, __LINE__);
                return sums;
            }
            if (qAbs(sum.rect.left() - line->rect.left()) > kEps || qAbs(sum.rect.width() - line->rect.width()) > kEps
                || horizontal(sum.align) != horizontal(line->align)) {
                QTest::qFail(qPrintable(QStringLiteral("%1 at x %2 w %3 align %4, its column at x %5 w %6 align %7")
                                            .arg(what)
                                            .arg(sum.rect.left())
                                            .arg(sum.rect.width())
                                            .arg(int(horizontal(sum.align)))
                                            .arg(line->rect.left())
                                            .arg(line->rect.width())
                                            .arg(int(horizontal(line->align)))),
                             __FILE__, __LINE__);
                return sums;
            }
            // A unit printed inside a right-aligned sum pushes the figure left of the column's figures.
            if ((sum.align & Qt::AlignRight) && !sum.suffix.isEmpty()) {
                QTest::qFail(qPrintable(what + QStringLiteral(" ends in '%1', its figure left of the column's").arg(sum.suffix)),
                             __FILE__, __LINE__);
                return sums;
            }
            firstSumLeft = std::min(firstSumLeft, sum.rect.left());
        }
        for (const Item &caption : band.items) {
            if (caption.kind != Item::Kind::Label)
                continue;
            // A unit ("元") follows its sum, touching it; the figure itself stays under the column.
            const bool unit = std::any_of(band.items.begin(), band.items.end(), [&caption](const Item &sum) {
                // A label counts as a unit only if it starts where a right-aligned sum ends and
                // shares its top edge. Such a label is exempt from the rule that captions stand
                // left of the sums.
                return sum.kind == Item::Kind::Sum && qAbs(sum.rect.right() - caption.rect.left()) < kEps
                       && qAbs(sum.rect.top() - caption.rect.top()) < kEps && (sum.align & Qt::AlignRight);
            });
            const QString what = QStringLiteral("%1/%2: caption '%3'").arg(name, band.name, caption.text);
            // A label without a font of its own is measured with the layout's font.
            const double pointSize = caption.font ? caption.font->pointSize : layout.font.pointSize;
            if (rep::textWidthMm(caption.text, pointSize) > caption.rect.width() + kEps) {
                QTest::qFail(qPrintable(what + QStringLiteral(" does not fit its place")), __FILE__, __LINE__);
                return sums;
            }
            // Beside the sums, the caption comes first; on a row of its own it lies above them.
            bool besideASum = false;
            // True when the vertical extents of caption and sum intersect, that is, when they
            // share a row.
            for (const Item &sum : band.items)
                if (sum.kind == Item::Kind::Sum && caption.rect.top() < sum.rect.bottom() - kEps
                    && sum.rect.top() < caption.rect.bottom() - kEps)
                    besideASum = true;
            if (!unit && besideASum && caption.rect.right() > firstSumLeft + kEps) {
                QTest::qFail(qPrintable(what + QStringLiteral(" is not left of the sums")), __FILE__, __LINE__);
                return sums;
            }
        }
    }
    ok = true;
    return sums;
}

// Test shorthand that uses the field name for the first two members, so each column is captioned
// or named alike.
rep::Column column(const char *field, double weight, Format format = Format::Auto, const char *factor = "")
{
    return rep::Column{QString::fromLatin1(field), QString::fromLatin1(field), weight, format, QString::fromLatin1(factor)};
}

rep::TotalSpec total(const char *field, Format format = Format::Money, const char *factor = "")
{
    return rep::TotalSpec{QString::fromLatin1(field), QString::fromLatin1(factor), format, {}};
}

} // namespace

void TestReportLayouts::familySumsSitUnderTheirColumns_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("sums");
    // Every report of the family, with the number of sums it prints.
    const QHash<QString, int> withSums{{QStringLiteral("TfrmRepkhth"), 1},   {QStringLiteral("TfrmRepcsxscx"), 1},
                                       {QStringLiteral("TfrmRepcycl"), 1},   {QStringLiteral("TfrmRepBS"), 1},
                                       {QStringLiteral("TfrmRephjth"), 1},   {QStringLiteral("TfrmRepOperBala"), 2},
                                       {QStringLiteral("TfrmRepXSMX"), 2},   {QStringLiteral("TfrmRepgysth"), 1},
                                       {QStringLiteral("TfrmRepInStore"), 1}};
    // A class missing from the table above is expected to print no sums, so a report that gains a
    // total must be entered there too.
    for (const QString &name : reports::reportClassNames())
        QTest::newRow(qPrintable(name)) << name << withSums.value(name, 0);
}

void TestReportLayouts::familySumsSitUnderTheirColumns()
{
    QFETCH(QString, className);
    QFETCH(int, sums);
    // No database is given, since only the layout is asked for and no rows are fetched.
    auto report = reports::createReport(className, nullptr);
    QVERIFY(report);
    bool ok = false;
    const int found = checkLayout(report->layout(), ok);
    if (!ok)
        return;
    // checkLayout judges only the sums that are present; comparing the count catches one that is
    // missing altogether.
    QCOMPARE(found, sums);
}

void TestReportLayouts::builderPlacesSumsAndCaption_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QString>("formats");          // columns A, B, C, ...: T text, M money, Q quantity
    QTest::addColumn<QVector<double>>("weights");
    QTest::addColumn<QString>("totals");           // columns summed, in order
    QTest::addColumn<QString>("unit");             // printed after the first total's figure
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("captionColumn");        // the column the caption starts in, -1 for a row of its own

    // The grouping travels through the table as an int and is cast back in the test.
    const int once = int(rep::Grouping::Once), perDoc = int(rep::Grouping::PerDocument),
              everyPage = int(rep::Grouping::EveryPage);
    QTest::newRow("sumsAfterWideColumns") << once << "TTMQ" << QVector<double>{3, 5, 2.5, 2} << "C,D" << "元" << "合计：" << 0;
    // Column B is very narrow here, yet the caption must still start in column A and fit its text
    // before the sum in C.
    QTest::newRow("narrowColumnBeforeTheSum") << once << "TTM" << QVector<double>{12, 0.6, 2.5} << "C" << "元" << "合计：" << 0;
    // The sum fills the first column and leaves no room to its left, so the caption needs a row
    // above it.
    QTest::newRow("sumInTheFirstColumn") << perDoc << "MTT" << QVector<double>{2.5, 5, 3} << "A" << "" << "合计" << -1;
    // Column D lies between the summed columns C and E and is not summed itself.
    QTest::newRow("sumsWithAGapBetween") << everyPage << "TTMQM" << QVector<double>{3, 3, 2.5, 2, 2.5} << "C,E" << "" << "合计" << 0;
    QTest::newRow("everyColumnSummed") << once << "MQ" << QVector<double>{2, 2} << "A,B" << "" << "合计" << -1;
    QTest::newRow("sumOfATextColumn") << once << "TT" << QVector<double>{3, 3} << "B" << "" << "合计" << 0;
}

void TestReportLayouts::builderPlacesSumsAndCaption()
{
    QFETCH(int, grouping);
    QFETCH(QString, formats);
    QFETCH(QVector<double>, weights);
    QFETCH(QString, totals);
    QFETCH(QString, unit);
    QFETCH(QString, caption);
    QFETCH(int, captionColumn);

    rep::ReportSpec spec;
    spec.className = QStringLiteral("TfrmRepTest");
    spec.title = QStringLiteral("测试");
    spec.grouping = rep::Grouping(grouping);
    spec.groupField = QStringLiteral("A");
    // Letters other than M and Q, such as T, give the automatic format.
    auto formatOf = [](QChar c) { return c == u'M' ? Format::Money : c == u'Q' ? Format::Quantity : Format::Auto; };
    // Columns are named by position, A for index 0, B for index 1 and so on, which lets the totals
    // refer to them by letter.
    for (int i = 0; i < formats.size(); ++i)
        spec.columns.push_back(column(QByteArray(1, char('A' + i)).constData(), weights[i], formatOf(formats[i])));
    const QStringList summed = totals.split(QLatin1Char(','));
    // Turns the letter back into an index to reuse the column's format: "C" gives 2, and formats
    // "TTMQ" has M there, so the total is money.
    for (const QString &s : summed)
        spec.totals.push_back(total(qPrintable(s), formatOf(formats[s[0].unicode() - 'A'])));
    // Only the first total gets the unit; this needs at least one entry in the totals column of
    // the table.
    spec.totals.front().suffix = unit;
    spec.totalCaption = caption;

    const Layout layout = rep::buildLayout(spec);
    bool ok = false;
    const int found = checkLayout(layout, ok);
    if (!ok)
        return;
    QCOMPARE(found, int(summed.size()));

    const Band *totalsBand = nullptr;
    for (const Band &b : layout.bands)
        for (const Item &item : b.items)
            if (item.kind == Item::Kind::Sum)
                totalsBand = &b;
    QVERIFY(totalsBand);
    // Totals of an every-page layout close the whole report, while the other two groupings put
    // them in the group's footer.
    QCOMPARE(totalsBand->kind, spec.grouping == rep::Grouping::EveryPage ? BandKind::Summary : BandKind::GroupFooter);
    const Item *label = nullptr;
    const Item *unitLabel = nullptr;
    // Sorts the labels into unit and caption by their text. With an empty unit each label goes to
    // the caption pointer.
    for (const Item &item : totalsBand->items)
        if (item.kind == Item::Kind::Label)
            (!unit.isEmpty() && item.text == unit ? unitLabel : label) = &item;
    if (!unit.isEmpty()) {
        QVERIFY(unitLabel);
        const Item &first = *std::find_if(totalsBand->items.begin(), totalsBand->items.end(),
                                          [](const Item &i) { return i.kind == Item::Kind::Sum; });
        // The unit must have left the sum and become a label of its own, so that the figure keeps
        // the column's right edge.
        QVERIFY(first.suffix.isEmpty());
        QCOMPARE(unitLabel->rect.left(), first.rect.right());
        QVERIFY(unitLabel->rect.right() <= layout.contentSize().width());
    }
    QVERIFY(label);
    QCOMPARE(label->text, caption);
    const Band *detail = layout.band(BandKind::Detail);
    // A caption on its own row pushes the sums down, and the band has to grow with them or they
    // would run out of it.
    double lowestSum = 0;
    for (const Item &item : totalsBand->items)
        if (item.kind == Item::Kind::Sum)
            lowestSum = std::max(lowestSum, item.rect.bottom());
    QVERIFY(lowestSum <= totalsBand->height + kEps);
    if (captionColumn >= 0) {
        // Relies on the detail items being in column order, so that the column number is also the
        // item index.
        QCOMPARE(label->rect.left(), detail->items[std::size_t(captionColumn)].rect.left());
        QCOMPARE(horizontal(label->align), Qt::AlignLeft);
    } else {
        for (const Item &item : totalsBand->items)
            if (item.kind == Item::Kind::Sum)
                QVERIFY(label->rect.bottom() <= item.rect.top() + kEps);
    }
}

// The test class is declared in this source file, so moc's output has to be included after it for
// the slots to be found.
QTEST_MAIN(TestReportLayouts)
#include "tst_reportlayouts.moc"
