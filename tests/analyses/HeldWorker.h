#pragma once

#include "core/Db.h"
#include "reports/stat/StatRun.h"

#include <QObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>

// Holds a statistic's worker until the test has cancelled it: on PostgreSQL inside a long
// statement that only the server-side cancel can end early, on SQLite until released.
struct HeldWorker
{
    QSemaphore release;
    std::atomic<bool> waiting{false};
    std::atomic<bool> interrupted{false};

    void install()
    {
        stat::StatRun::setWorkerHook([this](Db &db) {
            waiting = true;
            if (db.isPostgres()) {
                try {
                    db.exec(QStringLiteral("SELECT pg_sleep(20)"));
                } catch (const DbError &) {
                    interrupted = true;
                    throw;
                }
            } else {
                release.tryAcquire(1, 20000);
            }
        });
    }
    ~HeldWorker() { stat::StatRun::setWorkerHook({}); }
};

// Once the worker is held and the progress dialog shows, runs `act` (from inside the window's wait).
inline void whenHeld(QWidget *w, HeldWorker &held, std::function<void()> act)
{
    auto *poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, poll, [w, &held, poll, act]() {
        auto *progress = w->findChild<QProgressDialog *>(QStringLiteral("dlgStatProgress"));
        if (!held.waiting || !progress || !progress->isVisible())
            return;
        poll->stop();
        act();
        held.release.release();
        poll->deleteLater();
    });
    poll->start(50);
}

// The worker connections still registered (none once a window and its run are gone).
inline QStringList statConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("tallywick-stat-"));
}

// Presses the progress dialog's only button, "取消"; false when the dialog is not as expected.
inline bool clickCancel(QWidget *w)
{
    auto *progress = w->findChild<QProgressDialog *>(QStringLiteral("dlgStatProgress"));
    const auto buttons = progress ? progress->findChildren<QPushButton *>() : QList<QPushButton *>();
    if (buttons.size() != 1 || buttons.first()->text() != QStringLiteral("取消"))
        return false;
    buttons.first()->click();
    return true;
}
