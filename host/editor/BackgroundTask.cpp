#include "BackgroundTask.h"

#include "StaleInputFilter.h"
#include "StatusBar.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include <future>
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
    connect(this, &BackgroundTask::posted, this, &BackgroundTask::showPosted, Qt::QueuedConnection);
}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::post(std::uint64_t run, std::function<void()> show)
{
    {
        const std::lock_guard lock(postsMutex);
        posts.push_back({run, std::move(show)});
    }
    emit posted(QPrivateSignal());
}

void BackgroundTask::showPosted()
{
    std::vector<Post> taken;
    {
        const std::lock_guard lock(postsMutex);
        taken.swap(posts);
    }
    for (const Post& p : taken)
        if (running && runs == p.run)
            p.show();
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
    // The worker hands its outcome over through a promise, which also orders everything the work did before
    // what follows here (QThread::wait orders it too, but ThreadSanitizer cannot see how): whether the work
    // stopped at a cancel, or what it threw.
    std::promise<bool> outcome;
    std::future<bool> stoppedOrFailed = outcome.get_future();
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(progress);
            outcome.set_value(false);
        } catch (const Cancelled&) {
            outcome.set_value(true);
        } catch (...) {
            outcome.set_exception(std::current_exception());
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
    bool stopped = false;
    std::exception_ptr failure;
    try {
        stopped = stoppedOrFailed.get();
    } catch (...) {
        failure = std::current_exception();
    }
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
