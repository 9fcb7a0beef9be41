#pragma once

#include "core/Ui.h"
#include "app/script/ScriptParser.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QCommandLineParser;
class QWidget;

// The scripted user: `tallywick --script FILE` runs the real program while a script works it
// through the same key presses, focus changes, clicks and list choices a person makes.
namespace script {

struct Options
{
    QString scriptPath;          // "-" reads the script from standard input
    QString printDir;            // empty: a fresh temporary directory
    QString transcriptPath;      // empty: no transcript; "-" standard output
    int stepTimeoutSeconds = 60; // a step that does not come back in time fails the script
    bool showPreviews = false;   // previews open for real (and prints go to the printer): nothing is redirected
};

// The command-line options of a scripted run: --script FILE|-, --print-dir DIR,
// --transcript FILE, --step-timeout SECONDS, --show-previews.
void addCommandLineOptions(QCommandLineParser &parser);
// The options given on the parsed command line; nullopt when there is no --script.
std::optional<Options> optionsFromCommandLine(const QCommandLineParser &parser);
// The same, read straight from the arguments (programs without a parser of their own).
std::optional<Options> optionsFromArguments(const QStringList &arguments);

// Exit statuses of a scripted run.
enum Status { Passed = 0, Failed = 1, Unreadable = 2 };

class ScriptRunner final : public QObject
{
public:
    explicit ScriptRunner(Options options);
    ~ScriptRunner() override;
    ScriptRunner(const ScriptRunner &) = delete;
    ScriptRunner &operator=(const ScriptRunner &) = delete;

    // Reads and checks the whole script. On failure writes "line N: ..." (or the read error)
    // to standard error and returns false: the program then exits with Unreadable.
    bool load();
    // Installs the message hook, the modal-window observer and the print redirection and
    // queues the first step. Call after load(), before the event loop runs.
    void start();
    // The exit status for main(), given the event loop's own result.
    int finish(int programExitCode);

    // The window a step acts on: the modal window on top, else the main window, else the
    // login window (any other visible top-level window).
    static QWidget *activeWindow();
    // The program's main window (the one carrying the menu commands), or nullptr.
    static QWidget *mainWindow();

private:
    enum class State { Loaded, Running, Finished };
    struct InProgress
    {
        int line;
        QPointer<QWidget> window;
    };

    void scheduleTick(int delayMs);
    void tick();
    QString execute(const Step &step);
    void fail(int line, const QString &message);
    void end(Status status);
    ui::Answer onMessage(const ui::MessageRequest &request);
    void onModal(QDialog *window, bool opened);
    void log(const QString &text);

    // Watchdog: a thread that ends the process when a step does not come back in time.
    void armWatchdog(int line, int seconds);
    void watchdogLoop();

    Options m_options;
    std::vector<Step> m_steps;
    size_t m_next = 0; // index of the next step not yet run or consumed
    State m_state = State::Loaded;
    Status m_status = Passed;
    bool m_tickPending = false;
    bool m_settled = false;
    std::vector<InProgress> m_inProgress;
    std::vector<QPointer<QDialog>> m_modals;
    // A window just opened that has not been made active yet, and since when the runner waits.
    QPointer<QDialog> m_opening;
    QElapsedTimer m_openingSince;
    std::deque<std::pair<int, ui::Answer>> m_answers; // pending answers with their lines
    int m_currentLine = 0;
    std::unique_ptr<QTemporaryDir> m_tempPrintDir;
    QString m_printDir;
    FILE *m_transcript = nullptr;

    std::thread m_watchdog;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchStop = false;
    std::atomic<long long> m_deadlineMs{0}; // steady-clock milliseconds; 0 = not armed
    std::atomic<int> m_watchLine{0};
    std::atomic<int> m_watchExitStatus{Failed};
    std::atomic<bool> m_watchEnding{false};
};

} // namespace script
