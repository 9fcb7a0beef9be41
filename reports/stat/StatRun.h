#pragma once

#include "data/procs/ReportProcs.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Db;
class QEventLoop;
class QDialog;
class QThread;
class QWidget;

namespace stat {

// Runs a long statistic on a connection of its own on a worker thread while the window waits in
// a local event loop: a busy cursor at once and, after ProgressDelayMs, a progress dialog whose
// "取消" abandons the run. On PostgreSQL the cancel also stops the backend's statement; on
// SQLite the worker runs on to its end and its rows are thrown away.
// While printing is redirected (the scripted user) the statistic runs on the window's thread and
// connection instead, so a script sees exactly what it would without the worker.
class StatRun final
{
public:
    using Work = std::function<procs::ResultRows(Db &)>;
    enum class Outcome { Done, Cancelled, Failed };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        procs::ResultRows rows;
        std::exception_ptr failure; // Failed: what the statistic threw
    };

    static constexpr int ProgressDelayMs = 1000;

    explicit StatRun(QWidget *window);
    // Cancels a run still going and waits for its worker: no thread or connection outlives it.
    ~StatRun();
    StatRun(const StatRun &) = delete;
    StatRun &operator=(const StatRun &) = delete;

    // Runs work against db's settings and returns once it has ended or been cancelled.
    Result run(Db &db, const Work &work);
    bool isRunning() const;
    // Cancels the running statistic (the progress dialog's "取消" calls it).
    void cancel();

    // Tests: the progress dialog's delay, and a step run on the worker's connection before the
    // statistic (to hold the worker until the test has cancelled it). Empty / negative: defaults.
    static void setProgressDelay(int ms);
    using WorkerHook = std::function<void(Db &)>;
    static void setWorkerHook(WorkerHook hook);

private:
    struct State;
    void waitForWorker();

    QWidget *m_window;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    Db *m_db = nullptr;
    QEventLoop *m_loop = nullptr;
};

// A window's statistic run through StatRun: the window's controls are disabled while it runs, a
// second press of "确定" meanwhile is ignored, and closing the window meanwhile cancels the run
// and closes the window once it has returned.
class WindowRun final
{
public:
    // window: the window the progress dialog belongs to and that closes; controls: what is disabled.
    WindowRun(QDialog *window, QWidget *controls);
    ~WindowRun();
    WindowRun(const WindowRun &) = delete;
    WindowRun &operator=(const WindowRun &) = delete;

    // The rows of a run that ended; nothing when it was cancelled (the window shows what it showed
    // before), when another run is still going, or when the window was closed meanwhile (it is
    // closed by then). A failed run calls onFailure, then throws what the statistic threw.
    std::optional<procs::ResultRows> run(Db &db, const StatRun::Work &work, const std::function<void()> &onFailure = {});
    // The window's done(): true when a run is going, which is cancelled and the close held until
    // the run has returned; false when the window may close now.
    bool holdClose(int result);
    StatRun &statRun() const { return *m_run; }
    bool running() const { return m_running; }

private:
    QDialog *m_window;
    QWidget *m_controls;
    std::unique_ptr<StatRun> m_run;
    bool m_running = false;
    int m_closeWanted = -1;
};

} // namespace stat
