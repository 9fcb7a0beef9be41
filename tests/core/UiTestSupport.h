#pragma once

#include "core/Application.h"
#include "core/Ui.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Captures every message box while it lives and answers it.
class MessageLog final
{
public:
    MessageLog()
    {
        ui::setMessageHook([this](const ui::MessageRequest &r) {
            messages.append(r);
            if (r.buttons == ui::Buttons::YesNo)
                return answerYes ? ui::Answer::Yes : ui::Answer::No;
            return ui::Answer::Ok;
        });
    }
    ~MessageLog() { ui::setMessageHook({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : messages)
            t << m.text;
        return t;
    }
    QList<ui::MessageRequest> messages;
    bool answerYes = true;
};

// Drives modal windows: each window that opens runs the next step once its loop is running,
// and is closed after the step if the step left it open (so a failed check cannot hang).
class ModalDriver final
{
public:
    using Step = std::function<void(QDialog *)>;
    ModalDriver()
    {
        ui::setModalObserver([this](QDialog *w, bool opened) {
            if (!opened) {
                closed << w->objectName();
                return;
            }
            opened_ << w->objectName();
            Step step = m_steps.isEmpty() ? Step() : m_steps.takeFirst();
            QPointer<QDialog> p(w);
            QTimer::singleShot(0, w, [step, p] {
                if (step && p) {
                    // Steps work with the focus, which only an active window has.
                    p->activateWindow();
                    (void)QTest::qWaitFor([&] { return !p || QApplication::activeWindow() == p; }, 2000);
                }
                if (step && p)
                    step(p);
                if (p && p->isVisible())
                    p->close();
            });
        });
    }
    ~ModalDriver() { ui::setModalObserver({}); }
    void then(Step step) { m_steps.append(std::move(step)); }
    const QStringList &opened() const { return opened_; }
    QStringList closed;

private:
    QList<Step> m_steps;
    QStringList opened_;
};

// Counts requests to end the program instead of ending it.
class EndCounter final
{
public:
    EndCounter() { app::setEndHook([this] { ++count; }); }
    ~EndCounter() { app::setEndHook({}); }
    int count = 0;
};

#define TW_UI_TEST_MAIN(TestClass)                                                                                     \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));   \
        Application app(argc, argv);                                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
