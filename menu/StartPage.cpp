#include "menu/StartPage.h"

#include "core/Db.h"
#include "core/Log.h"
#include "core/Look.h"
#include "core/uBaseDataModule.h"
#include "data/procs/ReportProcs.h"

#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace startpage {

Figures read(Db &db, const QDate &day)
{
    Figures f;
    // The day as a range of date-times bound as values: [day 00:00, next day 00:00).
    const QVariantList range = {QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0))};
    f.takings = Money::fromDb(
        db.scalar(QStringLiteral("SELECT SUM(SKMONEY) FROM SYYSKB WHERE SKDATE >= ? AND SKDATE < ?"), range));
    f.sales = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XSB WHERE XSDATE >= ? AND XSDATE < ? AND "
                                       "COALESCE(ZFBZ, 0) = 0"),
                        range)
                  .toInt();
    // The same rule as the quick stock query's "补货" mark, from the same procedure.
    f.belowLowerLimit = procs::spSelChecked(db, QStringLiteral("zzz"), QStringLiteral("zzz"), QStringLiteral("1")).rowCount();
    return f;
}

const QList<Shortcut> &shortcuts()
{
    static const QList<Shortcut> list = {
        {QStringLiteral("bitStartPOS"), QStringLiteral("miPOS"), QStringLiteral("零售"),
         QStringLiteral("accessories-calculator")},
        {QStringLiteral("bitStartJobPos"), QStringLiteral("miJobPos"), QStringLiteral("批发"),
         QStringLiteral("emblem-package")},
        {QStringLiteral("bitStartReceive"), QStringLiteral("miReceive"), QStringLiteral("进货"),
         QStringLiteral("emblem-downloads")},
        {QStringLiteral("bitStartChecked"), QStringLiteral("miChecked"), QStringLiteral("盘点"),
         QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("bitStartQuery"), QStringLiteral("miQyProduct"), QStringLiteral("查询"),
         QStringLiteral("system-search")},
    };
    return list;
}

const QStringList &salesFigureCommands()
{
    static const QStringList list = {QStringLiteral("miDaySell"), QStringLiteral("miSellsStat"),
                                     QStringLiteral("miQySellList"), QStringLiteral("miQySYYJK")};
    return list;
}

const QStringList &stockFigureCommands()
{
    static const QStringList list = {QStringLiteral("miQyKSChecked"), QStringLiteral("miQyOutStoreStat"),
                                     QStringLiteral("miQyChecked")};
    return list;
}

} // namespace startpage

namespace {

QFrame *figureCard(QWidget *parent, const QString &name, const QString &caption, QLabel **value, const QString &valueName)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setFrameShape(QFrame::StyledPanel);
    card->setBackgroundRole(QPalette::Base);
    card->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 10, 16, 12);
    auto *title = new QLabel(caption, card);
    layout->addWidget(title);
    *value = new QLabel(QStringLiteral("—"), card);
    (*value)->setObjectName(valueName);
    QFont big = look::interfaceFont(22);
    big.setBold(true);
    (*value)->setFont(big);
    QPalette p = (*value)->palette();
    p.setColor(QPalette::WindowText, look::colour(look::Colour::Figure));
    (*value)->setPalette(p);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(*value);
    return card;
}

} // namespace

StartPage::StartPage(CommandLookup commands, QWidget *parent) : QFrame(parent), m_commands(std::move(commands))
{
    setObjectName(QStringLiteral("pnStartPage"));
    // As wide as the screen allows up to a comfortable reading width, centred by the main window.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMaximumWidth(960);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(18);

    auto *heading = new QLabel(QStringLiteral("今日营业"), this);
    heading->setObjectName(QStringLiteral("lbStartHeading"));
    QFont headingFont = look::interfaceFont(14);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    pnTakings = figureCard(this, QStringLiteral("pnTodayTakings"), QStringLiteral("今日收款"), &lbTodayTakings,
                           QStringLiteral("lbTodayTakings"));
    pnSales = figureCard(this, QStringLiteral("pnTodaySales"), QStringLiteral("今日销售笔数"), &lbTodaySales,
                         QStringLiteral("lbTodaySales"));
    pnBelowLimit = figureCard(this, QStringLiteral("pnBelowStockLimit"), QStringLiteral("低于库存下限的商品"),
                              &lbBelowStockLimit, QStringLiteral("lbBelowStockLimit"));
    for (QFrame *card : {pnTakings, pnSales, pnBelowLimit})
        figures->addWidget(card, 1);
    outer->addLayout(figures);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QFont buttonFont = look::interfaceFont(13);
    for (const startpage::Shortcut &s : startpage::shortcuts()) {
        auto *button = new QToolButton(this);
        button->setObjectName(s.button);
        button->setText(s.caption);
        button->setFont(buttonFont);
        button->setIcon(look::themeIcon(s.icon));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(112, 96);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A shortcut for the mouse beside the menu's keys: a focus inside the content panel would
        // empty the status bar's "使用单位" panel, as the base window does for its content panel.
        button->setFocusPolicy(Qt::NoFocus);
        const QString command = s.command;
        connect(button, &QToolButton::clicked, this, [this, command] { trigger(command); });
        m_buttons.append({button, command});
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    outer->addStretch(1);
}

bool StartPage::anyEnabled(const QStringList &commands) const
{
    return std::any_of(commands.cbegin(), commands.cend(), [this](const QString &name) {
        const QAction *action = m_commands(name);
        return action && action->isEnabled();
    });
}

void StartPage::trigger(const QString &command)
{
    // The menu's own command: a disabled one does nothing, whatever the button showed.
    QAction *action = m_commands(command);
    if (action && action->isEnabled() && action->isVisible())
        action->trigger();
}

void StartPage::scheduleRefresh()
{
    // What the operator may use shows at once; the figures are read once after a re-login has
    // changed every command.
    updateVisibility();
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        readFigures();
    });
}

void StartPage::refresh()
{
    updateVisibility();
    readFigures();
}

void StartPage::updateVisibility()
{
    for (const auto &[button, command] : m_buttons) {
        const QAction *action = m_commands(command);
        button->setVisible(action && action->isEnabled() && action->isVisible());
    }
    pnTakings->setVisible(anyEnabled(startpage::salesFigureCommands()));
    pnSales->setVisible(pnTakings->isVisibleTo(this));
    pnBelowLimit->setVisible(anyEnabled(startpage::stockFigureCommands()));
}

void StartPage::readFigures()
{
    if (!isVisible() || (pnTakings->isHidden() && pnBelowLimit->isHidden()))
        return;
    try {
        const startpage::Figures f = startpage::read(appDb(), QDate::currentDate());
        lbTodayTakings->setText(f.takings.toString());
        lbTodaySales->setText(QString::number(f.sales));
        lbBelowStockLimit->setText(QString::number(f.belowLowerLimit));
    } catch (const std::exception &e) {
        // The page is only a summary: a figure that cannot be read shows a dash, not a box at every activation.
        applog::error(QStringLiteral("startpage"), QString::fromUtf8(e.what()));
        for (QLabel *l : {lbTodayTakings, lbTodaySales, lbBelowStockLimit})
            l->setText(QStringLiteral("—"));
    }
}

bool StartPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::WindowActivate && isVisible())
        refresh();
    return QFrame::eventFilter(watched, event);
}

void StartPage::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The commands exist once the main window is complete: from its first showing on, a change of
    // rights (log-out, re-login) shows at once.
    if (!m_watching) {
        m_watching = true;
        window()->installEventFilter(this);
        QStringList watched = startpage::salesFigureCommands() + startpage::stockFigureCommands();
        for (const auto &[button, command] : m_buttons)
            watched << command;
        for (const QString &name : watched) {
            if (QAction *action = m_commands(name))
                connect(action, &QAction::changed, this, &StartPage::scheduleRefresh, Qt::UniqueConnection);
        }
    }
    refresh();
}
