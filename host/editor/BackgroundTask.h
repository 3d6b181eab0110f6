#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

// Runs one long operation of the editor (reading a model and estimating its normals, writing one) on a worker
// thread while the GUI thread goes on handling events: the window repaints, the view still orbits and the
// status bar's progress moves. The operation reports through a Progress; the status bar's Cancel makes its
// next report throw, and an operation that stops there leaves nothing behind.
//
// While an operation runs, the window takes only the input that cannot change what the operation works on:
// input to the open widgets (the view, which the editor hands to its navigation tool meanwhile, and the
// Cancel button) and to modal dialogs. Every other click, key, wheel turn, shortcut and drop is dropped, and
// closing the window cancels the operation and closes the window once it is over.
class BackgroundTask final : public QObject
{
    Q_OBJECT

public:
    // Thrown by Progress::report once the task is cancelled; run catches it.
    class Cancelled final : public std::exception
    {
    public:
        const char* what() const noexcept override { return "cancelled"; }
    };

    // The operation's way to report, on the worker thread; what it reports reaches the status bar on the GUI
    // thread, in order.
    class Progress final
    {
    public:
        // Shows text in the status line.
        void showMessage(const QString& text);
        // Moves the progress bar to percent (0 to 100, rising); throws Cancelled once the task is cancelled,
        // so that the operation stops here.
        void report(int percent);
        // A progress callback for one step of the operation, taking the step's 0 to 100 to [from, to] of the
        // task's, for a reader or an estimator that lets the callback's exceptions pass. Valid while this is.
        std::function<void(int)> step(int from, int to);

    private:
        friend class BackgroundTask;
        Progress(BackgroundTask* task_, std::uint64_t run_) : task(task_), run(run_) {}

        BackgroundTask* task;
        std::uint64_t run;
        int last = -1;
    };

    enum class Outcome
    {
        Done,
        Cancelled
    };

    // window's input is kept to the open widgets and modal dialogs while an operation runs; the widgets are
    // not owned.
    BackgroundTask(QWidget* window, const QList<QWidget*>& open, QObject* parent = nullptr);
    ~BackgroundTask() override;

    // Shows message, runs work(progress) on a worker thread and returns when work has returned: Done, or
    // Cancelled when work stopped at a report after a cancel. The GUI thread handles events meanwhile (a
    // local event loop). An exception other than Cancelled that work throws passes to the caller once the
    // worker has ended. One operation at a time: a run asked for while one runs does nothing and returns
    // Cancelled.
    Outcome run(const QString& message, const std::function<void(Progress&)>& work);
    bool isRunning() const { return running; }
    // Makes the running operation's next report throw Cancelled.
    void cancel();

signals:
    // True when an operation starts, false once it is over.
    void runningChanged(bool running);
    // Emitted on the worker thread after each post; the queued connection to showPosted handles it.
    void posted(QPrivateSignal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the worker posted for the GUI thread: show, if run is still the running operation then.
    struct Post
    {
        std::uint64_t run;
        std::function<void()> show;
    };

    bool reaches(const QObject* receiver) const;
    // Calls show on the GUI thread if run is still the running one.
    void post(std::uint64_t run, std::function<void()> show);
    // On the GUI thread: shows what was posted, in order.
    void showPosted();

    QPointer<QWidget> window;
    QList<QPointer<QWidget>> open;
    bool running = false;
    bool closeWanted = false;
    // The number of the running operation, so that a report still queued from an earlier one is dropped.
    std::uint64_t runs = 0;
    std::atomic<bool> cancelled{false};
    // The posts wait here, under their own mutex, rather than inside Qt's queued events: the hand-over from
    // the worker is then one that ThreadSanitizer sees, which cannot see the locks of Qt's event queue.
    std::mutex postsMutex;
    std::vector<Post> posts;
};
