#include "reports/stat/StatRun.h"

#include "core/Db.h"
#include "reports/engine/Printing.h"
#include "reports/stat/StatCommon.h"

#include <QDialog>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <utility>

namespace stat {

namespace {

int g_progressDelay = StatRun::ProgressDelayMs;
StatRun::WorkerHook g_workerHook;

QString newConnectionName()
{
    static std::atomic<int> serial{0};
    return QStringLiteral("tallywick-stat-%1").arg(++serial);
}

} // namespace

struct StatRun::State
{
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> backendPid{0};
    QMutex mutex;
    Result result;
};

StatRun::StatRun(QWidget *window) : m_window(window) {}

StatRun::~StatRun()
{
    cancel();
    waitForWorker();
}

void StatRun::setProgressDelay(int ms)
{
    g_progressDelay = ms < 0 ? ProgressDelayMs : ms;
}

void StatRun::setWorkerHook(WorkerHook hook)
{
    g_workerHook = std::move(hook);
}

bool StatRun::isRunning() const
{
    return m_thread && m_thread->isRunning() && m_state && !m_state->cancelled;
}

void StatRun::cancel()
{
    if (m_loop)
        m_loop->quit();
    if (!m_state || m_state->cancelled.exchange(true))
        return;
    const qint64 pid = m_state->backendPid;
    if (pid == 0 || !m_db || !m_db->isPostgres() || !m_thread || m_thread->isFinished())
        return;
    // Stops the worker's statement on the server; the worker's run then ends with an error
    // that is thrown away. Should the cancel fail, the statement runs to its end unseen.
    try {
        m_db->scalar(QStringLiteral("SELECT pg_cancel_backend(?)"), {pid});
    } catch (const std::exception &) {
    }
}

void StatRun::waitForWorker()
{
    if (!m_thread)
        return;
    if (!m_thread->isFinished()) {
        const BusyCursor busy;
        m_thread->wait();
    }
    m_thread.reset();
}

StatRun::Result StatRun::run(Db &db, const Work &work)
{
    // A cancelled run may still be reading on SQLite: it ends before the next one starts.
    waitForWorker();
    m_db = &db;
    m_state = std::make_shared<State>();

    if (!printing::redirectDir().isEmpty()) {
        const BusyCursor busy;
        Result result;
        try {
            result.rows = work(db);
            result.outcome = Outcome::Done;
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    }

    const DbConfig config = db.config();
    const WorkerHook hook = g_workerHook;
    const std::shared_ptr<State> state = m_state;
    m_thread.reset(QThread::create([state, config, work, hook]() {
        Result result;
        {
            // The connection lives and dies on this thread, as Qt's SQL drivers require.
            Db worker(newConnectionName());
            QString error;
            if (!worker.open(config, &error, true)) {
                result.failure = std::make_exception_ptr(DbError(error, DbError::Kind::ConnectionLost));
            } else {
                state->backendPid = worker.backendPid();
                try {
                    if (hook && !state->cancelled)
                        hook(worker);
                    if (!state->cancelled) {
                        result.rows = work(worker);
                        result.outcome = Outcome::Done;
                    }
                } catch (...) {
                    result.failure = std::current_exception();
                }
            }
        }
        const QMutexLocker lock(&state->mutex);
        state->result = std::move(result);
    }));

    const BusyCursor busy;
    QEventLoop loop;
    QProgressDialog progress(QStringLiteral("正在统计，请稍候…"), QStringLiteral("取消"), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("dlgStatProgress"));
    progress.setWindowTitle(QStringLiteral("统计"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(g_progressDelay);
    progress.hide();
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &progress, [&progress]() {
        progress.show();
        progress.setCursor(Qt::ArrowCursor);
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [this]() { cancel(); });
    QObject::connect(m_thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    m_loop = &loop;
    m_thread->start();
    showLater.start(g_progressDelay);
    if (!m_thread->isFinished() && !state->cancelled)
        loop.exec();
    m_loop = nullptr;
    showLater.stop();
    progress.hide();

    Result result;
    if (state->cancelled) {
        result.outcome = Outcome::Cancelled;
        if (m_thread->isFinished())
            m_thread.reset();
        return result;
    }
    m_thread->wait();
    m_thread.reset();
    const QMutexLocker lock(&state->mutex);
    return std::move(state->result);
}

WindowRun::WindowRun(QDialog *window, QWidget *controls)
    : m_window(window), m_controls(controls), m_run(std::make_unique<StatRun>(window))
{
}

WindowRun::~WindowRun() = default;

std::optional<procs::ResultRows> WindowRun::run(Db &db, const StatRun::Work &work, const std::function<void()> &onFailure)
{
    if (m_running)
        return std::nullopt;
    m_controls->setEnabled(false);
    m_running = true;
    StatRun::Result result = m_run->run(db, work);
    m_running = false;
    m_controls->setEnabled(true);
    if (m_closeWanted >= 0) {
        const int wanted = std::exchange(m_closeWanted, -1);
        m_window->done(wanted);
        return std::nullopt;
    }
    switch (result.outcome) {
    case StatRun::Outcome::Done:
        return std::move(result.rows);
    case StatRun::Outcome::Cancelled:
        return std::nullopt;
    case StatRun::Outcome::Failed:
        break;
    }
    if (onFailure)
        onFailure();
    if (result.failure)
        std::rethrow_exception(result.failure);
    return std::nullopt;
}

bool WindowRun::holdClose(int result)
{
    if (!m_running)
        return false;
    m_closeWanted = result;
    m_run->cancel();
    return true;
}

} // namespace stat
