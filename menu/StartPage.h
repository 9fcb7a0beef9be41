#pragma once

#include "core/Money.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Db;
class QAction;
class QLabel;
class QToolButton;

namespace startpage {

// Today's figures of the start page.
struct Figures
{
    Money takings;           // money taken at both tills (SYYSKB), handed in or not
    int sales = 0;           // sales, retail and wholesale, not voided (XSB)
    int belowLowerLimit = 0; // products whose stock is below their lower limit, as "补货" in the quick stock query
};
// The figures of the day; database errors pass (DbError).
Figures read(Db &db, const QDate &day);

// A large button of the start page and the main-window command it triggers.
struct Shortcut
{
    QString button;  // object name of the button
    QString command; // component name of the command
    QString caption;
    QString icon; // freedesktop icon name
};
const QList<Shortcut> &shortcuts();

// Which commands let an operator see a figure: the takings and the number of sales are for those
// who may look at sales, the products to restock for those who may look at stock.
const QStringList &salesFigureCommands();
const QStringList &stockFigureCommands();

} // namespace startpage

// The start page in the main window's otherwise empty area: today's figures and large buttons for
// the commands used most. A button triggers the main window's own command, so it opens the window
// exactly as the menu does and only when the command is enabled; the button is hidden while the
// operator lacks the right. A figure is shown only to an operator who may open a window that shows
// it anyway. The figures are read again whenever the main window becomes active.
class StartPage final : public QFrame
{
    Q_OBJECT
public:
    using CommandLookup = std::function<QAction *(const QString &name)>;
    StartPage(CommandLookup commands, QWidget *parent);

    // Shows the buttons and figures the operator may use and reads the figures again.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool anyEnabled(const QStringList &commands) const;
    void scheduleRefresh();
    void updateVisibility();
    void readFigures();
    void trigger(const QString &command);

    CommandLookup m_commands;
    QFrame *pnTakings = nullptr;
    QFrame *pnSales = nullptr;
    QFrame *pnBelowLimit = nullptr;
    QLabel *lbTodayTakings = nullptr;
    QLabel *lbTodaySales = nullptr;
    QLabel *lbBelowStockLimit = nullptr;
    QList<std::pair<QToolButton *, QString>> m_buttons;
    bool m_watching = false;
    bool m_refreshPending = false;
};
