// A small program for the harness's own tests: a login window, a main window with commands
// in every state (enabled, disabled, hidden, in a disabled submenu, without a menu item) and
// a child window with one control of each kind. It uses the real base window, message
// routine, modal windows and printing, so the harness is checked against what the program's
// windows are built on, without a database.

#include "core/Application.h"
#include "core/Ui.h"
#include "app/script/ScriptRunner.h"
#include "core/uBase.h"
#include "reports/engine/Printing.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Swallows every key whose text is not a digit, as the numeric entry boxes do.
class DigitsOnly final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isDigit())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

class FixtureChild final : public TfrmBase
{
public:
    explicit FixtureChild(QWidget *owner) : TfrmBase(owner)
    {
        setObjectName(QStringLiteral("frmChild"));
        setWindowTitle(QStringLiteral("子窗口"));
        auto *grid = new QGridLayout(pnBaseHint);
        edA = named(new QLineEdit(pnBaseHint), "edA");
        edB = named(new QLineEdit(pnBaseHint), "edB");
        edDigits = named(new QLineEdit(pnBaseHint), "edDigits");
        edDigits->installEventFilter(new DigitsOnly(edDigits));
        auto *cbFlag = named(new QCheckBox(QStringLiteral("标志"), pnBaseHint), "cbFlag");
        auto *rgKind = named(new QGroupBox(QStringLiteral("种类"), pnBaseHint), "rgKind");
        auto *kinds = new QButtonGroup(rgKind);
        auto *kindLayout = new QVBoxLayout(rgKind);
        for (int i = 0; i < 3; ++i) {
            auto *radio = new QRadioButton(QStringLiteral("种类%1").arg(i), rgKind);
            kinds->addButton(radio, i);
            kindLayout->addWidget(radio);
        }
        kinds->button(0)->setChecked(true);
        auto *lcbStore = named(new QComboBox(pnBaseHint), "lcbStore");
        lcbStore->addItem(QStringLiteral("总仓"), QStringLiteral("001"));
        lcbStore->addItem(QStringLiteral("分仓"), QStringLiteral("002"));
        lcbStore->setCurrentIndex(-1);
        auto *seCount = named(new QSpinBox(pnBaseHint), "seCount");
        seCount->setRange(0, 99);
        auto *dtDate = named(new QDateEdit(QDate(2026, 1, 1), pnBaseHint), "dtDate");
        sgLines = named(new QTableWidget(4, 2, pnBaseHint), "sgLines");
        sgLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
        sgLines->setSelectionBehavior(QAbstractItemView::SelectRows);
        const QStringList cells = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("01"),
                                   QStringLiteral("苹果"), QStringLiteral("02"), QStringLiteral("梨")};
        for (int i = 0; i < cells.size(); ++i)
            sgLines->setItem(i / 2, i % 2, new QTableWidgetItem(cells.at(i)));
        lbChosen = named(new QLabel(pnBaseHint), "lbChosen");
        // Start-up work a window queues for after it is shown.
        auto *lbReady = named(new QLabel(pnBaseHint), "lbReady");
        QTimer::singleShot(0, lbReady, [lbReady] { lbReady->setText(QStringLiteral("ready")); });
        auto *bitOk = named(new QPushButton(QStringLiteral("确定"), pnBaseHint), "bitOk");
        auto *bitOff = named(new QPushButton(QStringLiteral("停用"), pnBaseHint), "bitOff");
        bitOff->setEnabled(false);
        auto *bitClose = named(new QPushButton(QStringLiteral("退出"), pnBaseHint), "bitClose");
        int row = 0;
        for (QWidget *w : std::initializer_list<QWidget *>{edA, edB, edDigits, cbFlag, rgKind, lcbStore, seCount, dtDate,
                                                           sgLines, lbChosen, lbReady, bitOk, bitOff, bitClose})
            grid->addWidget(w, row++, 0);

        onExit(edA, [this] {
            if (edA->text() == u"bad") {
                ui::info(this, QStringLiteral("口令不正确，请重新输入！"));
                focusAndSelect(edA);
            }
        });
        connect(lcbStore, &QComboBox::activated, this,
                [this, lcbStore](int i) { lbChosen->setText(QStringLiteral("store ") + lcbStore->itemData(i).toString()); });
        connect(sgLines, &QTableWidget::cellDoubleClicked, this,
                [this](int r, int) { lbChosen->setText(QStringLiteral("row %1").arg(r)); });
        connect(bitOk, &QPushButton::clicked, this,
                [this] { lbChosen->setText(edA->text() + u'|' + edB->text()); });
        connect(bitClose, &QPushButton::clicked, this, &QDialog::close);
        FormCreate();
    }

    QLineEdit *edA, *edB, *edDigits;
    QTableWidget *sgLines;
    QLabel *lbChosen;
};

class FixtureMenu final : public TfrmBase
{
public:
    explicit FixtureMenu(QWidget *owner) : TfrmBase(owner)
    {
        setObjectName(QStringLiteral("frmMenu"));
        setWindowTitle(QStringLiteral("主窗口"));
        auto *bar = named(new QMenuBar(this), "MainMenu");
        layout()->setMenuBar(bar);
        QMenu *sys = bar->addMenu(QStringLiteral("系统"));
        auto add = [this](QMenu *menu, const char *name, std::function<void()> handler) {
            QAction *a = menu ? menu->addAction(QLatin1String(name)) : new QAction(QLatin1String(name), this);
            a->setObjectName(QLatin1String(name));
            if (!menu)
                a->setParent(this);
            connect(a, &QAction::triggered, this, std::move(handler));
            return a;
        };
        add(sys, "miOpen", [this] { ui::openModal(new FixtureChild(this)); });
        add(sys, "miAsk", [this] {
            lbResult->setText(ui::askYesNo(this, QStringLiteral("确定要注销吗？")) ? QStringLiteral("yes") : QStringLiteral("no"));
        });
        add(sys, "miTwo", [this] {
            ui::info(this, QStringLiteral("第一条"));
            ui::warning(this, QStringLiteral("第二条"));
        });
        add(sys, "miHang", [] {
            QEventLoop loop;
            loop.exec();
        });
        add(sys, "miPrint", [this] {
            printing::Job job;
            job.name = QStringLiteral("fixture");
            job.render = [](printing::PrintTarget &t) {
                t.painter().drawText(QPoint(100, 100), QStringLiteral("打印测试 12.50"));
            };
            printing::run(this, printing::Mode::Print, job);
        });
        // Commands a script must not reach show a box: a run that triggered one would fail on
        // that box before it reported the refused command.
        add(sys, "miDisabled", [this] { ui::info(this, QStringLiteral("disabled ran")); })->setEnabled(false);
        add(sys, "miHidden", [this] { ui::info(this, QStringLiteral("hidden ran")); })->setVisible(false);
        // Named as the main window names its submenus: the menu widget and its command alike.
        QMenu *sub = sys->addMenu(QStringLiteral("子菜单"));
        sub->setObjectName(QStringLiteral("miSub"));
        sub->menuAction()->setObjectName(QStringLiteral("miSub"));
        sub->menuAction()->setEnabled(false);
        add(sub, "N52", [this] { ui::info(this, QStringLiteral("submenu ran")); });
        add(sys, "N13", [this] { close(); });
        add(nullptr, "miLoose", [this] { lbResult->setText(QStringLiteral("loose")); });

        lbResult = named(new QLabel(pnBaseHint), "lbResult");
        auto *box = new QVBoxLayout(pnBaseHint);
        box->addWidget(lbResult);
        setPanelText(1, QStringLiteral("操作员：测试"));
        FormCreate();
    }

    void closeEvent(QCloseEvent *event) override
    {
        TfrmBase::closeEvent(event);
        app::endApplication();
    }

    QLabel *lbResult;
};

class FixtureLogin final : public TfrmBase
{
public:
    FixtureLogin() : TfrmBase(nullptr)
    {
        setObjectName(QStringLiteral("frmLogin"));
        setWindowTitle(QStringLiteral("系统登录"));
        edOperatorNo = named(new QLineEdit(pnBaseHint), "edOperatorNo");
        edOperatorPassword = named(new QLineEdit(pnBaseHint), "edOperatorPassword");
        edOperatorPassword->setEchoMode(QLineEdit::Password);
        auto *bitYes = named(new QPushButton(QStringLiteral("确定"), pnBaseHint), "bitYes");
        auto *box = new QVBoxLayout(pnBaseHint);
        box->addWidget(edOperatorNo);
        box->addWidget(edOperatorPassword);
        box->addWidget(bitYes);
        connect(bitYes, &QPushButton::clicked, this, [this] {
            if (edOperatorNo->text() != u"001" || edOperatorPassword->text() != u"582") {
                ui::info(this, QStringLiteral("工号密码输入错误，请重新输入！"));
                focusAndSelect(edOperatorNo);
                return;
            }
            hide();
            ui::openModal(new FixtureMenu(this));
            close();
            app::endApplication();
        });
        FormCreate();
    }

    QLineEdit *edOperatorNo, *edOperatorPassword;
};

} // namespace

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    std::unique_ptr<script::ScriptRunner> runner;
    if (auto options = script::optionsFromArguments(QCoreApplication::arguments())) {
        runner = std::make_unique<script::ScriptRunner>(*options);
        if (!runner->load())
            return script::Unreadable;
        runner->start();
    }
    // A database for expect-sql: one table with a value of each kind.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tallywick"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE T (N INTEGER, M BIGINT, F REAL, S TEXT, D TEXT)"));
    q.exec(QStringLiteral("INSERT INTO T VALUES (3, 125000, 12.5, '苹果', '2026-12-15 08:30:00'), (0, NULL, 0.0, '', NULL)"));

    auto *login = new FixtureLogin;
    login->show();
    const int rc = QCoreApplication::exec();
    return runner ? runner->finish(rc) : rc;
}
