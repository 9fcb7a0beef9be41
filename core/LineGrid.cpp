#include "core/LineGrid.h"

#include <QLocale>

#include <cmath>

LineGrid::LineGrid(QStringList headings, int keyColumn, bool numbered)
    : m_columns(int(headings.size())), m_keyColumn(keyColumn), m_numbered(numbered)
{
    m_rows << headings << freeRow();
}

QStringList LineGrid::freeRow() const
{
    return QStringList(m_columns, QString());
}

QString LineGrid::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return QString();
    return m_rows.at(row).at(column);
}

void LineGrid::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return;
    m_rows[row][column] = text;
}

void LineGrid::setHeadings(const QStringList &headings)
{
    for (int c = 0; c < m_columns && c < headings.size(); ++c)
        m_rows[0][c] = headings.at(c);
}

int LineGrid::lineRows() const
{
    int n = 0;
    for (int r = 1; r < m_rows.size() && !cell(r, m_keyColumn).trimmed().isEmpty(); ++r)
        ++n;
    return n;
}

void LineGrid::insertTopLine(const QStringList &cells)
{
    QStringList line = freeRow();
    for (int c = 0; c < m_columns && c < cells.size(); ++c)
        line[c] = cells.at(c);
    m_rows.insert(1, line);
    renumberLines();
}

int LineGrid::findLine(const std::function<bool(const QStringList &)> &matches) const
{
    const int n = lineRows();
    for (int r = 1; r <= n; ++r) {
        if (matches(m_rows.at(r)))
            return r;
    }
    return -1;
}

bool LineGrid::deleteLine(int row)
{
    if (!isLineRow(row))
        return false;
    m_rows.removeAt(row);
    renumberLines();
    return true;
}

void LineGrid::clear()
{
    m_rows.resize(1);
    m_rows << freeRow();
}

void LineGrid::renumberLines()
{
    if (!m_numbered)
        return;
    const int n = lineRows();
    for (int r = 1; r < m_rows.size(); ++r)
        m_rows[r][0] = r <= n ? QString::number(r) : QString();
}

Money LineGrid::sumColumn(int column) const
{
    Money sum;
    const int n = lineRows();
    for (int r = 1; r <= n; ++r) {
        const auto m = Money::parse(cell(r, column));
        if (!m)
            return Money();
        sum += *m;
    }
    return sum;
}

double LineGrid::sumQuantity(int column, const std::function<bool(const QStringList &)> &matches) const
{
    double sum = 0;
    const int n = lineRows();
    for (int r = 1; r <= n; ++r) {
        if (!matches(m_rows.at(r)))
            continue;
        bool ok = false;
        const double v = QLocale::c().toDouble(cell(r, column).trimmed(), &ok);
        if (ok)
            sum += v;
    }
    return sum;
}

QString formatQuantity(double quantity)
{
    // Fifteen significant digits, as a general number format shows a double: binary noise
    // such as 0.30000000000000004 does not reach the screen.
    if (quantity == 0)
        return QStringLiteral("0");
    return QString::number(quantity, 'g', 15);
}

QString shortMoneyText(Money amount)
{
    QString s = amount.toString(4);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

std::optional<double> readQuantity(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> readWholeQuantity(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
