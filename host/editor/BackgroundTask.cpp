#include "BackgroundTask.h"

#include "StaleInputFilter.h"
#include "StatusBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include <memory>

void BackgroundTask::Progress::showMessage(const QString& text)
{
    task->post(run, [text] { StatusBar::getInstance()->showMessage(text, 0); });
}

void BackgroundTask::Progress::report(int percent)
{
    if (task->cancelled.load())
        throw Cancelled();
    if (percent <= last)
        return;
    last = percent;
    task->post(run, [percent] { StatusBar::getInstance()->setProgress(percent, false); });
}

std::function<void(int)> BackgroundTask::Progress::step(int from, int to)
{
    return [this, from, to](int percent) { report(from + (to - from) * percent / 100); };
}

BackgroundTask::BackgroundTask(QWidget* window_, const QList<QWidget*>& openWidgets, QObject* parent)
    : QObject(parent), window(window_)
{
    for (QWidget* widget : openWidgets)
        open.append(widget);
    connect(StatusBar::getInstance(), &StatusBar::cancelRequested, this, &BackgroundTask::cancel);
}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::post(std::uint64_t run, std::function<void()> show)
{
    QMetaObject::invokeMethod(
        this,
        [this, run, show = std::move(show)] {
            if (running && runs == run)
                show();
        },
        Qt::QueuedConnection);
}

void BackgroundTask::cancel()
{
    if (running)
        cancelled = true;
}

BackgroundTask::Outcome BackgroundTask::run(const QString& message,
                                            const std::function<void(Progress&)>& work)
{
    if (running)
        return Outcome::Cancelled;
    cancelled = false;
    closeWanted = false;
    running = true;
    Progress progress(this, ++runs);
    StatusBar* bar = StatusBar::getInstance();
    bar->showMessage(message, 0);
    bar->setProgress(0, false);
    bar->setCancellable(true);
    bool stopped = false;
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(progress);
        } catch (const Cancelled&) {
            stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    qApp->installEventFilter(this);
    emit runningChanged(true);
    worker->start();
    loop.exec();
    // The loop also ends when the application quits; the operation is then not wanted any more.
    if (!worker->isFinished())
        cancelled = true;
    worker->wait();
    qApp->removeEventFilter(this);
    running = false;
    bar->setCancellable(false);
    bar->setProgress(stopped ? bar->getProgress() : 100, true);
    emit runningChanged(false);
    if (closeWanted && window)
        QMetaObject::invokeMethod(
            window,
            [w = window] {
                if (w)
                    w->close();
            },
            Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return stopped ? Outcome::Cancelled : Outcome::Done;
}

bool BackgroundTask::reaches(const QObject* receiver) const
{
    if (!receiver->isWidgetType())
        // Windows pass their input on to their widgets, which are looked at then; the other receivers of
        // input are the window's shortcuts.
        return receiver->isWindowType();
    const auto* widget = static_cast<const QWidget*>(receiver);
    const auto within = [widget](const QWidget* w) { return w && (w == widget || w->isAncestorOf(widget)); };
    if (within(QApplication::activeModalWidget()))
        return true;
    for (const QPointer<QWidget>& allowed : open)
        if (within(allowed))
            return true;
    return false;
}

bool BackgroundTask::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == window.data()) {
        event->ignore();
        closeWanted = true;
        cancelled = true;
        return true;
    }
    return StaleInputFilter::isUserInput(event->type()) && !reaches(watched);
}
