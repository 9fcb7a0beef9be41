/*
 * Works the program through a parsed script on the GUI thread, one step per timer tick, and ends
 * it with a pass or fail status. load() has to succeed before start(), which installs the message
 * and modal hooks and queues the first tick; finish() settles the result once the event loop has
 * returned. tick() chooses when the next step may run and execute() carries it out, while
 * onMessage() uses up the steps that describe a box from inside the step that raised it. These
 * share m_next, the index of the next unread step, and m_answers, the queue of answers not yet
 * taken. A step that opens a modal window stays on the call stack while later steps run in that
 * window's event loop, so tick() and execute() can be nested. A second thread watches a deadline
 * and ends the process when a step or the shutdown hangs.
 */
#include "app/script/ScriptRunner.h"

#include "app/script/SqlText.h"
#include "app/script/WidgetDriver.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "core/uComm.h"
#include "reports/engine/Printing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace script {

namespace {

using namespace std::chrono;

// How long the runner waits for a window just opened to be made active before the step fails. Long
// enough for a busy machine; a window that is never made active is a fault of the program.
constexpr int kActivationWaitMs = 30000;
// How long a screenshot lets the window settle before the picture is taken.
constexpr int kScreenshotSettleMs = 200;

// Uses the steady clock, so a change of the system time neither trips nor delays a deadline. The
// value counts from an arbitrary start and is only good for comparing with another nowMs().
long long nowMs()
{
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Flushes at once because the watchdog may end the process with _Exit, which need not write out
// buffered output.
void writeErr(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Writes a text with the script language's own escapes, so a value in a failure message can be
// copied into a script. Backslashes must be doubled first: done last, the step would also double
// the ones just put before quotes and line breaks. The text a"b comes out as "a\"b".
QString quoted(const QString &s)
{
    QString t = s;
    t.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\"")).replace(u'\n', QLatin1String("\\n"));
    return u'"' + t + u'"';
}

// The three values go into one arg() call, which fills the places in a single pass. With chained
// calls a "%2" inside an expected text would itself be taken for a place to fill.
QString mismatch(const QString &what, const QString &expected, const QString &found)
{
    return QStringLiteral("%1: expected %2, found %3").arg(what, quoted(expected), quoted(found));
}

QString answerName(ui::Answer a)
{
    switch (a) {
    case ui::Answer::Ok: return QStringLiteral("OK");
    case ui::Answer::Cancel: return QStringLiteral("Cancel");
    case ui::Answer::Yes: return QStringLiteral("Yes");
    case ui::Answer::No: return QStringLiteral("No");
    }
    return QString();
}

// Ignores case. Whatever is not Yes, No or Cancel becomes Ok without an error, so refusing a wrong
// word is left to parse(), which checks the arguments before a step runs.
ui::Answer answerFromName(const QString &name)
{
    if (name.compare(u"Yes", Qt::CaseInsensitive) == 0)
        return ui::Answer::Yes;
    if (name.compare(u"No", Qt::CaseInsensitive) == 0)
        return ui::Answer::No;
    if (name.compare(u"Cancel", Qt::CaseInsensitive) == 0)
        return ui::Answer::Cancel;
    return ui::Answer::Ok;
}

QString buttonsName(ui::Buttons b)
{
    switch (b) {
    case ui::Buttons::Ok: return QStringLiteral("OK");
    case ui::Buttons::YesNo: return QStringLiteral("Yes/No");
    case ui::Buttons::OkCancel: return QStringLiteral("OK/Cancel");
    }
    return QString();
}

// Tells whether a box with these buttons could give this answer: Yes or No for YesNo, Ok or Cancel
// for OkCancel, and Ok alone for a plain box. onMessage() asks this before it hands a queued
// answer back to the program.
bool fits(ui::Buttons buttons, ui::Answer a)
{
    if (buttons == ui::Buttons::YesNo)
        return a == ui::Answer::Yes || a == ui::Answer::No;
    if (buttons == ui::Buttons::OkCancel)
        return a == ui::Answer::Ok || a == ui::Answer::Cancel;
    return a == ui::Answer::Ok;
}

// Accepts null and hidden widgets and answers false for them. Popups are left out because an open
// menu or drop-down list is a top-level widget too, and taking one for the active window would
// make the control lookups search the wrong place.
bool isOrdinaryWindow(QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// The program's own database connection (the connection data module's "Database"), else
// any open one.
QSqlDatabase programConnection()
{
    for (const QString name : {QStringLiteral("Database"), QStringLiteral("tallywick")}) {
        if (!QSqlDatabase::contains(name))
            continue;
        // The false keeps Qt from opening a closed connection as a side effect; a check must see
        // the program's connections as they are. When none is open the function returns an invalid
        // QSqlDatabase, which expect-sql tests for.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    for (const QString &name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    return {};
}

} // namespace

// The option names are spelled again in optionsFromCommandLine() and optionsFromArguments(), so a
// renamed option has to change in all three places.
void addCommandLineOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("script"),
                      QStringLiteral("Run the program worked by the script FILE (- reads standard input); exit status 0 "
                                     "when every step passed, 1 at the first failing step, 2 for an unreadable script."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("print-dir"),
                      QStringLiteral("Under a script: write every print job and preview here as NNNN-name.pdf and .txt."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("transcript"),
                      QStringLiteral("Under a script: write each step and each message box to FILE as it happens."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("step-timeout"),
                      QStringLiteral("Under a script: fail a step that has not come back after SECONDS (default 60)."),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("show-previews"),
                      QStringLiteral("Under a script: open print previews as real preview windows, which the script works "
                                     "and closes, instead of writing them to files; print jobs then go to the printer.")});
}

// Without --script the result is nullopt and the other script options have no effect. toInt()
// gives 0 for text that is no number, so such a timeout, like zero or a negative one, leaves the
// default in place.
std::optional<Options> optionsFromCommandLine(const QCommandLineParser &parser)
{
    if (!parser.isSet(QStringLiteral("script")))
        return std::nullopt;
    Options o;
    o.scriptPath = parser.value(QStringLiteral("script"));
    o.printDir = parser.value(QStringLiteral("print-dir"));
    o.transcriptPath = parser.value(QStringLiteral("transcript"));
    if (const int s = parser.value(QStringLiteral("step-timeout")).toInt(); s > 0)
        o.stepTimeoutSeconds = s;
    o.showPreviews = parser.isSet(QStringLiteral("show-previews"));
    return o;
}

// Reads the same options from the raw argument list, without a QCommandLineParser. Arguments it
// does not know are passed over, and an option given twice keeps its last value. Counting starts
// at 1 to skip the program's own name.
std::optional<Options> optionsFromArguments(const QStringList &arguments)
{
    Options o;
    bool found = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Takes both "--script FILE" and "--script=FILE". The first form moves i on, so the value
        // is not looked at again as an option: with "--script a.txt --step-timeout=90", i goes
        // from 1 to 2 for a.txt and the loop continues at 3 with the timeout. An option standing
        // last without a value yields nullopt.
        auto value = [&](const QString &option) -> std::optional<QString> {
            if (a == option && i + 1 < arguments.size())
                return arguments.at(++i);
            if (a.startsWith(option + u'='))
                return a.mid(option.size() + 1);
            return std::nullopt;
        };
        if (auto v = value(QStringLiteral("--script"))) {
            o.scriptPath = *v;
            found = true;
        } else if (auto v = value(QStringLiteral("--print-dir"))) {
            o.printDir = *v;
        } else if (auto v = value(QStringLiteral("--transcript"))) {
            o.transcriptPath = *v;
        } else if (a == u"--show-previews") {
            o.showPreviews = true;
        } else if (auto v = value(QStringLiteral("--step-timeout"))) {
            const int s = v->toInt();
            if (s > 0)
                o.stepTimeoutSeconds = s;
        }
    }
    if (!found)
        return std::nullopt;
    return o;
}

// A positive TW_SCRIPT_STEP_TIMEOUT wins over the command line, since it is applied after the
// options were read. An unset or non-numeric variable reads as 0 and changes nothing.
ScriptRunner::ScriptRunner(Options options) : m_options(std::move(options))
{
    if (const int s = qEnvironmentVariableIntValue("TW_SCRIPT_STEP_TIMEOUT"); s > 0)
        m_options.stepTimeoutSeconds = s;
}

// Stops the watchdog before the members it reads go away; a std::thread destroyed while still
// joinable would terminate the program. After finish() the thread is already joined and that part
// does nothing.
ScriptRunner::~ScriptRunner()
{
    {
        // The flag is set under the mutex so that it cannot slip in between the thread's test of
        // m_watchStop and its wait, where the wake-up would be missed.
        std::lock_guard lock(m_watchMutex);
        m_watchStop = true;
    }
    m_watchWake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    // The hooks hold this object's pointer, so they must not outlive it. They are installed by
    // start(), and a state still at Loaded means there is nothing to take back.
    if (m_state != State::Loaded) {
        ui::setMessageHook({});
        ui::setModalObserver({});
    }
    // The transcript may be stdout itself (path "-"), which belongs to the process and is not
    // closed here.
    if (m_transcript && m_transcript != stdout)
        std::fclose(m_transcript);
}

// Reads and parses the whole script before anything runs, so a mistake in the last line is
// reported before the first step touches the program. On failure the reason goes to stderr,
// m_steps stays as it was and the caller gets false.
bool ScriptRunner::load()
{
    QByteArray bytes;
    if (m_options.scriptPath == u"-") {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            writeErr(QStringLiteral("cannot read the script from standard input"));
            return false;
        }
        bytes = in.readAll();
    } else {
        QFile in(m_options.scriptPath);
        if (!in.open(QIODevice::ReadOnly)) {
            writeErr(QStringLiteral("cannot read the script %1: %2").arg(m_options.scriptPath, in.errorString()));
            return false;
        }
        bytes = in.readAll();
    }
    const auto text = decodeUtf8(bytes);
    if (!text) {
        writeErr(QStringLiteral("the script %1 is not UTF-8 text").arg(m_options.scriptPath));
        return false;
    }
    ParseResult parsed = parse(*text);
    if (parsed.error) {
        writeErr(QStringLiteral("line %1: %2").arg(parsed.error->line).arg(parsed.error->message));
        return false;
    }
    m_steps = std::move(parsed.steps);
    return true;
}

// Sets up the transcript, the print target, the hooks and the watchdog, then queues the first
// step. Nothing runs inside this call: scheduleTick() only sets a timer, so the first step waits
// for the event loop.
void ScriptRunner::start()
{
    if (!m_options.transcriptPath.isEmpty()) {
        if (m_options.transcriptPath == u"-")
            m_transcript = stdout;
        else
            m_transcript = std::fopen(QFile::encodeName(m_options.transcriptPath).constData(), "w");
        // A transcript that cannot be opened does not stop the run; m_transcript stays null and
        // log() then does nothing.
        if (!m_transcript)
            writeErr(QStringLiteral("cannot write the transcript %1").arg(m_options.transcriptPath));
    }
    if (m_options.showPreviews) {
        m_printDir.clear(); // previews are real windows, prints real jobs
    } else if (m_options.printDir.isEmpty()) {
        // Without --print-dir the documents go to a temporary directory that the runner owns.
        // finish() decides by the result whether it is deleted.
        m_tempPrintDir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("tallywick-print-XXXXXX")));
        m_printDir = m_tempPrintDir->path();
    } else {
        QDir().mkpath(m_options.printDir);
        m_printDir = QFileInfo(m_options.printDir).absoluteFilePath();
    }
    // Must come before the first step, so that no print job escapes the chosen target. With
    // previews shown the directory passed here is empty.
    printing::setRedirectDir(m_printDir);
    ui::setMessageHook([this](const ui::MessageRequest &r) { return onMessage(r); });
    ui::setModalObserver([this](QDialog *w, bool opened) { onModal(w, opened); });
    m_state = State::Running;
    m_watchdog = std::thread([this] { watchdogLoop(); });
    log(m_options.showPreviews ? QStringLiteral("script %1, previews shown, printing to the printer").arg(m_options.scriptPath)
                               : QStringLiteral("script %1, printing to %2").arg(m_options.scriptPath, m_printDir));
    scheduleTick(0);
}

// Call it after the event loop has returned; its result is the script's status, and the program's
// own exit code is ignored. If the script is still running, the program closed by itself: that
// fails when steps are left or an answer was never used, and passes otherwise.
int ScriptRunner::finish(int programExitCode)
{
    Q_UNUSED(programExitCode);
    if (m_state == State::Running) {
        // The program ended on its own: that is fine once every step has run.
        if (m_next < m_steps.size())
            fail(m_steps[m_next].line, QStringLiteral("the program ended before this step (%1)").arg(m_steps[m_next].source));
        else if (!m_answers.empty())
            fail(m_answers.front().first, QStringLiteral("no question box took this answer"));
        else
            end(Passed);
    }
    {
        std::lock_guard lock(m_watchMutex);
        m_watchStop = true;
    }
    // end() has armed the watchdog for the shutdown, so the thread has to be stopped here, or slow
    // work after this call could still be cut short by it.
    m_watchWake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    // A failed run keeps its printed documents, as fail() has told the user where to find them.
    if (m_tempPrintDir)
        m_tempPrintDir->setAutoRemove(m_status == Passed);
    return m_status;
}

// Recognises the main window by the object name frmMenu, by being a QMainWindow, or by a menu bar
// as a direct child. A visible match is returned at once; otherwise the first hidden one is, so
// callers have to test for visibility as well as for null.
QWidget *ScriptRunner::mainWindow()
{
    QWidget *candidate = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const bool isMain = top->objectName() == u"frmMenu" || qobject_cast<QMainWindow *>(top)
                            || top->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
        if (!isMain)
            continue;
        if (top->isVisible())
            return top;
        if (!candidate)
            candidate = top;
    }
    return candidate;
}

// Picks the window the next step acts on. A modal window comes first because Qt blocks input to
// the windows behind it. A visible main window comes before Qt's own active window, so the choice
// does not depend on the desktop giving the program the focus. The login window and then any
// ordinary window serve before the main window is shown. The result can be null.
QWidget *ScriptRunner::activeWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget(); isOrdinaryWindow(modal))
        return modal;
    if (QWidget *main = mainWindow(); main && main->isVisible())
        return main;
    if (QWidget *active = QApplication::activeWindow(); isOrdinaryWindow(active))
        return active;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (top->objectName() == u"frmLogin" && top->isVisible())
            return top;
    }
    for (QWidget *top : tops) {
        if (isOrdinaryWindow(top))
            return top;
    }
    return nullptr;
}

// Keeps at most one tick waiting. A second request is dropped together with its delay, so nested
// calls cannot build up parallel chains of ticks that would run steps twice as fast.
void ScriptRunner::scheduleTick(int delayMs)
{
    if (m_tickPending)
        return;
    m_tickPending = true;
    QTimer::singleShot(delayMs, this, [this] { tick(); });
}

void ScriptRunner::tick()
{
    // Cleared first, so that each path below can queue the next tick; left set, scheduleTick()
    // would refuse and the script would stand still.
    m_tickPending = false;
    if (m_state != State::Running)
        return;
    QWidget *active = activeWindow();
    if (auto box = qobject_cast<QMessageBox *>(active)) {
        fail(m_currentLine, QStringLiteral("a message box was shown outside the program's message routine: %1")
                                .arg(quoted(box->text())));
        return;
    }
    // Example: step A in the main window opens a dialog, so A's entry holds the main window while
    // the active one is the dialog, and step B may run there. When B closes the dialog its entry
    // is popped, the active window is A's again, and ticks wait here until A's handler has
    // returned.
    if (!m_inProgress.empty() && m_inProgress.back().window == active) {
        // A step is still running (its handler has not returned and opened no window): wait for it.
        scheduleTick(5);
        return;
    }
    if (m_opening && m_opening->isVisible() && QApplication::activeWindow() != m_opening) {
        // A window opened asks to be made active, and the window system does so a moment later (on a
        // busy machine, after the next step would run): a person types into it only once it is.
        if (m_openingSince.hasExpired(kActivationWaitMs)) {
            fail(m_currentLine, QStringLiteral("the window %1 opened by this step was not made active within %2 s")
                                    .arg(quoted(m_opening->windowTitle()))
                                    .arg(kActivationWaitMs / 1000));
            return;
        }
        scheduleTick(5);
        return;
    }
    m_opening.clear();
    // Each step thus takes at least two ticks: one sets m_settled and comes back a millisecond
    // later, the next clears it and goes on to the step.
    if (!m_settled) {
        // Let the work the last step (or a window just opened) queued for later run first:
        // posted events and zero timers, as they would before a person's next key press.
        m_settled = true;
        scheduleTick(1);
        return;
    }
    m_settled = false;
    if (m_next >= m_steps.size()) {
        // An answer left in the queue means a question the script counted on never appeared, so
        // the run fails at the line of the oldest such answer.
        if (!m_answers.empty()) {
            fail(m_answers.front().first, QStringLiteral("no question box took this answer"));
            return;
        }
        end(Passed);
        return;
    }
    // m_next moves on before the step runs, because onMessage(), called from inside the step,
    // looks for the box's description at m_next. The reference stays good during nested steps,
    // since m_steps is not changed after load().
    const Step &step = m_steps[m_next++];
    m_currentLine = step.line;
    // There is one deadline for the whole runner. A step nested in a modal window replaces that of
    // the step which opened it, and it stays in force after the step returns, until the next step
    // or end() sets a new one.
    armWatchdog(step.line, m_options.stepTimeoutSeconds);
    log(QStringLiteral("line %1: %2").arg(step.line).arg(step.source));
    // Queue the next step first: when this one opens a modal window, the next runs in its loop.
    scheduleTick(0);
    m_inProgress.push_back({step.line, active});
    QString error;
    // Turning the exception into a failure text keeps it from passing through Qt's event loop and
    // makes sure the entry pushed above is popped.
    try {
        error = execute(step);
    } catch (const std::exception &e) {
        error = QStringLiteral("%1 failed: %2").arg(step.command, QString::fromUtf8(e.what()));
    }
    m_inProgress.pop_back();
    if (!error.isEmpty())
        fail(step.line, error);
}

// Returns an empty string when the step passed, else the reason for the failure. The order of the
// branches matters: first the commands that need no named control, then the checks, which must
// also work on hidden or disabled controls, and after the unusable() test the actions. The window
// is looked up once at the start and may be gone after anything that runs an event loop.
QString ScriptRunner::execute(const Step &step)
{
    using namespace driver;
    const QString &cmd = step.command;
    const QStringList &a = step.args;
    QWidget *window = activeWindow();
    const QString windowName = window ? quoted(window->windowTitle()) : QStringLiteral("(no window)");

    auto find = [&](const QString &name, QWidget **out) -> QString {
        *out = findWidget(window, name);
        if (!*out)
            return QStringLiteral("there is no control %1 in the window %2").arg(name, windowName);
        return QString();
    };

    // Only queues the answer; onMessage() takes it when a question comes. Answers are used in the
    // order in which they were queued.
    if (cmd == u"answer") {
        m_answers.emplace_back(step.line, answerFromName(a[0]));
        return QString();
    }
    // A message step that is met is consumed by onMessage() while the step before it runs. One
    // that arrives here as a step of its own therefore had no box.
    if (cmd == u"message")
        return QStringLiteral("expected the message box %1 %2, but none was shown").arg(quoted(a[0]), quoted(a[1]));

    if (cmd == u"login") {
        QWidget *no = findWidget(window, QStringLiteral("edOperatorNo"));
        QWidget *password = findWidget(window, QStringLiteral("edOperatorPassword"));
        if (!password)
            password = findWidget(window, QStringLiteral("edPassword"));
        QWidget *yes = findWidget(window, QStringLiteral("bitYes"));
        if (!yes)
            yes = findWidget(window, QStringLiteral("BitBtn1"));
        if (!no || !password || !yes)
            return QStringLiteral("the window %1 is not a login window").arg(windowName);
        // Number first, then password, each replacing what the field held. With nothing to type,
        // selecting alone would leave the old text, so Delete removes it.
        for (auto [w, t] : {std::pair{no, a[0]}, std::pair{password, a[1]}}) {
            if (QString e = focus(w); !e.isEmpty())
                return e;
            selectAll(w);
            if (t.isEmpty())
                pressKey(w, Qt::Key_Delete, QString());
            typeText(w, t);
        }
        if (QString e = unusable(yes); !e.isEmpty())
            return e;
        click(yes);
        return QString();
    }

    if (cmd == u"menu" || cmd == u"open") {
        QWidget *main = mainWindow();
        if (!main || !main->isVisible())
            return QStringLiteral("the main window is not open");
        QAction *action = findCommand(main, a[0]);
        if (!action)
            return QStringLiteral("there is no command %1").arg(a[0]);
        // activeWindow() prefers a visible main window to everything but a modal one, so a
        // difference here means a modal window is open in front.
        if (window != main)
            return QStringLiteral("the window %1 is open over the main window").arg(windowName);
        if (cmd == u"menu") {
            if (QString why = commandBlocked(action); !why.isEmpty())
                return why;
            activate(main);
            // trigger() runs the handler before it returns. If that opens a modal window, the
            // following steps run inside this call, and it comes back only when the window has
            // closed.
            action->trigger();
            return QString();
        }
        // `open` opens a command's window as its handler would, hidden or not (a command the design
        // hides has no menu item to click). The operator's right is checked as the menu checks it,
        // by the main window's one door to a command's window: without it the door refuses with its
        // own message box ("您没有使用此功能的权限！"), which the script answers like any other.
        if (!windows::has(a[0]))
            return QStringLiteral("the command %1 opens no window").arg(a[0]);
        // The call below finds openCommand by its name at run time, so renaming that method or
        // changing its parameter still compiles and shows up only as this step's failure.
        activate(main);
        // Through the main window's one door to a command's window, which checks the right again.
        if (!QMetaObject::invokeMethod(main, "openCommand", Qt::DirectConnection, Q_ARG(QString, a[0])))
            return QStringLiteral("the main window cannot open the command %1").arg(a[0]);
        return QString();
    }

    if (cmd == u"close") {
        if (!window)
            return QStringLiteral("no window is open");
        // close() sends the window a close event, which it may refuse. The step passes either way;
        // a following expect-window shows which window is in front.
        window->close();
        return QString();
    }

    if (cmd == u"screenshot") {
        if (!window)
            return QStringLiteral("no window is open");
        // A picture shows the window settled: what timers and background work still bring
        // (a query's row count, a chart) is in before it is taken.
        QPointer<QWidget> shown(window);
        // The tick queued before this step fires inside this local loop. It finds the step's own
        // entry in m_inProgress with the same window active and puts itself off, so the next step
        // does not run before the picture is taken.
        QEventLoop settle;
        QTimer::singleShot(kScreenshotSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
        if (!shown || !shown->isVisible())
            return QStringLiteral("the window %1 closed before the picture was taken").arg(windowName);
        const QString path = QFileInfo(a[0]).absoluteFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!shown->grab().save(path, "PNG"))
            return QStringLiteral("cannot write %1").arg(path);
        return QString();
    }

    if (cmd == u"await") {
        // A point where the test driving the program acts from outside (cuts the network, stops a
        // server): FILE.waiting tells it the script is here, and the script goes on once the driver
        // has created FILE. The program keeps running meanwhile (timers, background work).
        const QString path = QFileInfo(a[0]).absoluteFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile waiting(path + QStringLiteral(".waiting"));
        if (!waiting.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write %1").arg(waiting.fileName());
        waiting.close();
        QElapsedTimer since;
        since.start();
        // Looks for the file every 20 ms from a short event loop, which keeps the program's timers
        // and painting going; a plain sleep would freeze them.
        while (!QFileInfo::exists(path)) {
            if (since.hasExpired(qint64(m_options.stepTimeoutSeconds) * 1000))
                return QStringLiteral("%1 was not created within %2 s").arg(path).arg(m_options.stepTimeoutSeconds);
            QEventLoop pause;
            QTimer::singleShot(20, &pause, &QEventLoop::quit);
            pause.exec();
        }
        // Both files are removed so that a later await with the same name starts fresh instead of
        // finding the old signal.
        QFile::remove(path);
        QFile::remove(waiting.fileName());
        return QString();
    }

    if (cmd == u"expect-window") {
        // With no window open the title counts as empty, so the comparison needs no case of its
        // own.
        const QString found = window ? window->windowTitle() : QString();
        return found == a[0] ? QString() : mismatch(cmd, a[0], found);
    }

    if (cmd == u"expect-sql") {
        QSqlDatabase db = programConnection();
        if (!db.isValid())
            return QStringLiteral("the program has no open database connection");
        QString found;
        try {
            found = queryText(db, a[0]);
        } catch (const std::exception &e) {
            return QStringLiteral("the statement failed: %1").arg(QString::fromUtf8(e.what()));
        }
        return found == a[1] ? QString() : mismatch(cmd, a[1], found);
    }

    if (cmd == u"expect-printed") {
        const QString text = printing::lastText();
        if (text.isEmpty())
            return QStringLiteral("nothing has been printed");
        if (!text.contains(a[0]))
            return QStringLiteral("the last printed document does not contain %1; it reads:\n%2").arg(quoted(a[0]), text);
        return QString();
    }

    if (cmd == u"scan") {
        // A barcode scanner is a keyboard: its keys go to whatever has the focus, all at once,
        // and nothing clicks a window first. With no active window the keys are lost.
        const QStringList lines = a[0].split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            for (const QChar c : lines[i]) {
                if (!QApplication::focusWidget())
                    return QStringLiteral("no window has the keyboard focus: the scanned %1 went nowhere").arg(quoted(QString(c)));
                typeText(window, QString(c));
            }
            if (i + 1 < lines.size()) {
                if (!QApplication::focusWidget())
                    return QStringLiteral("no window has the keyboard focus: the scanner's Enter went nowhere");
                pressKey(window, Qt::Key_Return, QStringLiteral("\r"));
            }
        }
        return QString();
    }

    // Steps on one named control (or a main-window command).
    const Name name = splitName(a[0]);
    // "-" stands for no particular control: the key is sent to the window without a lookup or a
    // change of focus. The key name is used untested here and relies on parse() having checked it.
    if (cmd == u"key" && a[0] == u"-") {
        const auto key = keyFromName(a[1]);
        pressKey(window, key->first, key->second);
        return QString();
    }

    if (cmd == u"expect-enabled" || cmd == u"expect-visible") {
        const bool wantEnabled = cmd == u"expect-enabled";
        bool state = false;
        QWidget *w = findWidget(window, name.name);
        // An index of 0 or more picks one item of a radio group, and the item's own state is then
        // reported instead of the group's.
        if (w && name.index >= 0) {
            w = radioItem(w, name.index);
            if (!w)
                return QStringLiteral("%1 has no item %2").arg(name.name).arg(name.index);
        }
        // A submenu is a command: its state is its menuAction()'s (the menu widget itself stays
        // enabled, and hidden while it is not open).
        if (auto *menu = qobject_cast<QMenu *>(w); menu && name.index < 0) {
            QAction *action = menu->menuAction();
            state = wantEnabled ? action->isEnabled() : action->isVisible();
        } else if (w) {
            // Qt's answers include the parents: a control inside a disabled or hidden panel counts
            // as disabled or not visible itself.
            state = wantEnabled ? w->isEnabled() : w->isVisible();
        } else if (QAction *action = findCommand(mainWindow(), name.name)) {
            state = wantEnabled ? action->isEnabled() : action->isVisible();
        } else {
            return QStringLiteral("there is no control or command %1 in the window %2").arg(name.name, windowName);
        }
        const QString found = state ? QStringLiteral("true") : QStringLiteral("false");
        return found == a[1] ? QString() : mismatch(cmd + u' ' + a[0], a[1], found);
    }

    // From here on every command needs the named control in the active window; main-window
    // commands are no longer considered.
    QWidget *w = nullptr;
    if (QString e = find(name.name, &w); !e.isEmpty())
        return e;

    if (cmd == u"expect" || cmd == u"expect-match") {
        QString error;
        const auto found = text(w, name.index, &error);
        if (!found)
            return error;
        if (cmd == u"expect")
            return *found == a[1] ? QString() : mismatch(cmd + u' ' + a[0], a[1], *found);
        // The pattern may match anywhere in the text: "12" fits "a123". A script that means the
        // whole text has to write ^ and $.
        const QRegularExpression re(a[1]);
        return re.match(*found).hasMatch() ? QString()
                                           : QStringLiteral("%1 %2: %3 does not match %4").arg(cmd, a[0], quoted(*found), quoted(a[1]));
    }
    if (cmd == u"expect-focus") {
        return hasFocus(w) ? QString() : mismatch(cmd, a[0], focusName());
    }

    // Shared by the grid commands; on success out holds the control as an item view, otherwise the
    // returned text names the control that is no grid.
    auto view = [&](QAbstractItemView **out) -> QString {
        *out = qobject_cast<QAbstractItemView *>(w);
        return *out ? QString() : QStringLiteral("%1 is not a grid").arg(describe(w));
    };
    if (cmd == u"expect-rows") {
        QAbstractItemView *v = nullptr;
        if (QString e = view(&v); !e.isEmpty())
            return e;
        const QString found = QString::number(rowCount(v));
        return found == a[1] ? QString() : mismatch(cmd + u' ' + a[0], a[1], found);
    }
    if (cmd == u"expect-cell") {
        QAbstractItemView *v = nullptr;
        if (QString e = view(&v); !e.isEmpty())
            return e;
        QString error;
        const auto found = cellText(v, a[1].toInt(), a[2].toInt(), &error);
        if (!found)
            return error;
        return *found == a[3] ? QString() : mismatch(QStringLiteral("%1 %2 %3 %4").arg(cmd, a[0], a[1], a[2]), a[3], *found);
    }

    // Actions: a person can only work a control that is shown and enabled.
    if (name.index >= 0) {
        // From here w is the single item, so the test below and the action both apply to the item
        // and not to its group.
        QWidget *item = radioItem(w, name.index);
        if (!item)
            return QStringLiteral("%1 has no item %2").arg(name.name).arg(name.index);
        w = item;
    }
    if (QString e = unusable(w); !e.isEmpty())
        return e;

    if (cmd == u"click") {
        activate(window);
        click(w);
        return QString();
    }
    if (cmd == u"focus")
        return focus(w);
    if (cmd == u"type") {
        if (QString e = focus(w); !e.isEmpty())
            return e;
        // Typing over a selection replaces the old text. As with login, an empty argument would
        // type nothing, so Delete clears the field.
        if (hasFocus(w)) {
            selectAll(w);
            if (a[1].isEmpty())
                pressKey(w, Qt::Key_Delete, QString());
        }
        typeText(w, a[1]);
        return QString();
    }
    if (cmd == u"set")
        return setText(w, a[1]);
    if (cmd == u"key") {
        if (QString e = focus(w); !e.isEmpty())
            return e;
        const auto key = keyFromName(a[1]);
        pressKey(w, key->first, key->second);
        return QString();
    }
    if (cmd == u"choose") {
        auto combo = qobject_cast<QComboBox *>(w);
        if (!combo)
            return QStringLiteral("%1 is not a lookup list").arg(describe(w));
        // The key of a row: its Qt::UserRole data, or the model column named by the
        // "keyColumn" property, or (for a plain list) its shown text.
        const QVariant keyColumn = combo->property("keyColumn");
        QStringList keys;
        int found = -1;
        // Each row's key comes from the first source that exists: the keyColumn property, then the
        // item data, then the shown text. When several rows share a key the first one is chosen.
        // All keys are gathered so that a failure can list up to 20 of them.
        for (int i = 0; i < combo->count(); ++i) {
            QString key;
            if (keyColumn.isValid())
                key = valueText(combo->model()->index(i, keyColumn.toInt(), combo->rootModelIndex()).data());
            else if (combo->itemData(i).isValid())
                key = valueText(combo->itemData(i));
            else
                key = combo->itemText(i);
            keys << key;
            if (key == a[1] && found < 0)
                found = i;
        }
        if (found < 0)
            return QStringLiteral("%1 has no row with the key %2 (keys: %3)")
                .arg(describe(w), quoted(a[1]), keys.mid(0, 20).join(u", "));
        if (QString e = focus(w); !e.isEmpty())
            return e;
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so both signals are sent by hand. The index is set first, so handlers that read
        // the current row see the new one. Choosing the row already current still runs those
        // handlers.
        combo->setCurrentIndex(found);
        emit combo->activated(found);
        emit combo->textActivated(combo->itemText(found));
        return QString();
    }
    if (cmd == u"date") {
        auto edit = qobject_cast<QDateTimeEdit *>(w);
        if (!edit)
            return QStringLiteral("%1 is not a date picker").arg(describe(w));
        if (QString e = focus(w); !e.isEmpty())
            return e;
        const QDate date = QDate::fromString(a[1], QStringLiteral("yyyy-MM-dd"));
        if (a.size() == 3) {
            // "14:05" is read by the first format, "14:05:30" by the second. Without a time
            // argument setDate() below changes the day and leaves the time of day alone.
            QTime time = QTime::fromString(a[2], QStringLiteral("HH:mm"));
            if (!time.isValid())
                time = QTime::fromString(a[2], QStringLiteral("HH:mm:ss"));
            edit->setDateTime(QDateTime(date, time));
        } else {
            edit->setDate(date);
        }
        return QString();
    }
    if (cmd == u"spin") {
        if (QString e = focus(w); !e.isEmpty())
            return e;
        if (auto spin = qobject_cast<QSpinBox *>(w)) {
            bool ok = false;
            const int v = a[1].toInt(&ok);
            // The range is tested here because setValue() would silently pull the number to the
            // nearest limit: with a range of 0 to 99, 150 would become 99 and the step would seem
            // to pass.
            if (!ok || v < spin->minimum() || v > spin->maximum())
                return QStringLiteral("%1 takes whole numbers from %2 to %3, not %4")
                    .arg(describe(w))
                    .arg(spin->minimum())
                    .arg(spin->maximum())
                    .arg(a[1]);
            spin->setValue(v);
            return QString();
        }
        if (auto spin = qobject_cast<QDoubleSpinBox *>(w)) {
            const double v = a[1].toDouble();
            if (v < spin->minimum() || v > spin->maximum())
                return QStringLiteral("%1 takes numbers from %2 to %3, not %4")
                    .arg(describe(w))
                    .arg(spin->minimum())
                    .arg(spin->maximum())
                    .arg(a[1]);
            spin->setValue(v);
            return QString();
        }
        return QStringLiteral("%1 is not a spin edit").arg(describe(w));
    }
    if (cmd == u"select" || cmd == u"dblclick") {
        QAbstractItemView *v = nullptr;
        if (QString e = view(&v); !e.isEmpty())
            return e;
        // Without a third argument the column stays unset, and the choice of where in the row to
        // click is left to clickCell().
        std::optional<int> column;
        if (a.size() == 3)
            column = a[2].toInt();
        return clickCell(v, a[1].toInt(), column, cmd == u"dblclick");
    }
    // Reached by a command that has no branch above although its control was found and usable. A
    // command added to the parser needs a branch here as well.
    return QStringLiteral("unknown step %1").arg(cmd);
}

ui::Answer ScriptRunner::onMessage(const ui::MessageRequest &request)
{
    const bool question = request.buttons != ui::Buttons::Ok;
    // The answer given when the script has none to offer is the declining one, so the program does
    // not go ahead with what it asked about while the run is ending.
    const ui::Answer fallback = request.buttons == ui::Buttons::YesNo      ? ui::Answer::No
                                : request.buttons == ui::Buttons::OkCancel ? ui::Answer::Cancel
                                                                           : ui::Answer::Ok;
    const QString shown = QStringLiteral("message %1 %2 [%3]").arg(quoted(request.caption), quoted(request.text), buttonsName(request.buttons));
    // Boxes raised while the program winds down are answered at once; waiting for a script that
    // has finished would hold up the exit.
    if (m_state != State::Running) {
        log(QStringLiteral("  %1 -> %2 (after the script)").arg(shown, answerName(fallback)));
        return fallback;
    }
    // The steps right after the one running describe the boxes it raises, in order; answers
    // written among them are taken up on the way.
    while (m_next < m_steps.size() && m_steps[m_next].command == u"answer") {
        const Step &s = m_steps[m_next++];
        m_answers.emplace_back(s.line, answerFromName(s.args[0]));
        log(QStringLiteral("line %1: %2").arg(s.line).arg(s.source));
    }
    if (m_next >= m_steps.size() || m_steps[m_next].command != u"message") {
        log(QStringLiteral("  %1 -> unexpected").arg(shown));
        fail(m_currentLine, QStringLiteral("unexpected message box %1 %2").arg(quoted(request.caption), quoted(request.text)));
        return fallback;
    }
    const Step &expected = m_steps[m_next++];
    log(QStringLiteral("line %1: %2").arg(expected.line).arg(expected.source));
    // Caption and text must both match exactly. The message step has already been consumed, so the
    // failure is reported at its line, not at that of the step that raised the box.
    if (expected.args[0] != request.caption || expected.args[1] != request.text) {
        log(QStringLiteral("  %1 -> mismatch").arg(shown));
        fail(expected.line, QStringLiteral("message box: expected %1 %2, found %3 %4")
                                .arg(quoted(expected.args[0]), quoted(expected.args[1]), quoted(request.caption),
                                     quoted(request.text)));
        return fallback;
    }
    ui::Answer answer = ui::Answer::Ok;
    // A box with only an OK button takes nothing from the queue, so an answer waits through such
    // boxes for the next real question.
    if (question) {
        if (m_answers.empty()) {
            log(QStringLiteral("  %1 -> no answer").arg(shown));
            fail(expected.line, QStringLiteral("the question %1 has no answer step before it").arg(quoted(request.text)));
            return fallback;
        }
        // The front entry is copied, not referenced, because pop_front() destroys it and both
        // values are still needed below.
        const auto [line, pending] = m_answers.front();
        m_answers.pop_front();
        if (!fits(request.buttons, pending)) {
            fail(line, QStringLiteral("answer %1 does not fit the question %2 with the buttons %3")
                           .arg(answerName(pending), quoted(request.text), buttonsName(request.buttons)));
            return fallback;
        }
        answer = pending;
    }
    log(QStringLiteral("  %1 -> %2").arg(shown, answerName(answer)));
    return answer;
}

// The observer start() installs for modal windows. On opening it notes the window and the time,
// which makes tick() hold the next step until the window is active. On closing, entries whose
// dialog has already been destroyed are dropped along with this one.
void ScriptRunner::onModal(QDialog *window, bool opened)
{
    if (opened) {
        m_modals.emplace_back(window);
        m_opening = window;
        m_openingSince.start();
        log(QStringLiteral("  window opened: %1").arg(quoted(window->windowTitle())));
    } else {
        std::erase_if(m_modals, [window](const QPointer<QDialog> &p) { return !p || p == window; });
        log(QStringLiteral("  window closed: %1").arg(quoted(window->windowTitle())));
    }
}

// Each line is flushed, so the transcript is complete up to the last step even when the watchdog
// ends the process.
void ScriptRunner::log(const QString &text)
{
    if (!m_transcript)
        return;
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_transcript);
    std::fflush(m_transcript);
}

// The first failure decides the run: end() leaves the Running state, and later calls, such as
// those from outer steps still returning, do nothing.
void ScriptRunner::fail(int line, const QString &message)
{
    if (m_state != State::Running)
        return;
    const QString text = QStringLiteral("line %1: %2").arg(line).arg(message);
    writeErr(text);
    log(text);
    if (m_tempPrintDir)
        writeErr(QStringLiteral("printed documents are kept in %1").arg(m_printDir));
    end(Failed);
}

// Can be reached from a tick, a message box or finish(); the first call sets the result. The state
// changes before the event loops are told to return, so a tick that still fires during the
// unwinding runs no further step.
void ScriptRunner::end(Status status)
{
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    m_status = status;
    log(status == Passed ? QStringLiteral("passed") : QStringLiteral("failed"));
    // The program ends here whatever windows are open: every event loop returns. Should the
    // unwinding hang, the watchdog ends the process with the same status.
    m_watchExitStatus = status;
    m_watchEnding = true;
    armWatchdog(m_currentLine, 20);
    QCoreApplication::exit(status);
}

// The line is stored before the deadline, so when the watchdog acts on a new deadline it reports
// the step that belongs to it. The thread is not woken: it looks again within about 200 ms anyway.
void ScriptRunner::armWatchdog(int line, int seconds)
{
    m_watchLine = line;
    m_deadlineMs = nowMs() + seconds * 1000LL;
}

// Runs on its own thread because a hanging step blocks the GUI thread and its timers. The wait
// releases the mutex, which lets finish() and the destructor set m_watchStop, and an early wake-up
// does no harm since everything is tested again. A step with 60 s is ended roughly 60.0 to 60.2 s
// after it was armed.
void ScriptRunner::watchdogLoop()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_watchStop) {
        m_watchWake.wait_for(lock, milliseconds(200));
        if (m_watchStop)
            break;
        const long long deadline = m_deadlineMs.load();
        // Zero means that no deadline has been set yet.
        if (deadline == 0 || nowMs() < deadline)
            continue;
        // After end() the script's result is already known, so a hang in the shutdown ends the
        // process with that status and does not turn a pass into a failure.
        if (m_watchEnding) {
            std::fprintf(stderr, "the program did not end after the script; ending it\n");
            std::fflush(stderr);
            std::_Exit(m_watchExitStatus.load());
        }
        std::fprintf(stderr, "line %d: the step did not come back within %d s\n", m_watchLine.load(),
                     m_options.stepTimeoutSeconds);
        std::fflush(stderr);
        // _Exit() skips destructors and exit handlers, which could block on the very thread that
        // hangs.
        std::_Exit(Failed);
    }
}

} // namespace script
