#include "StatusBar.h"

StatusBar* StatusBar::getInstance()
{
    static StatusBar statusBar;
    return &statusBar;
}

void StatusBar::showMessage(const QString& text, int timeout)
{
    // A copy of its own: text may be a literal of a tool plug-in, whose library the editor unloads while the
    // status line still shows the text.
    message = QString(text.constData(), text.size());
    emit messageChanged(message, timeout);
}

void StatusBar::showError(const QString& title, const QString& text)
{
    showMessage(text, 0);
    emit errorShown(title, message);
}

void StatusBar::setProgress(int percent, bool done)
{
    progress = percent;
    finished = done;
    emit progressChanged(progress, finished);
}

void StatusBar::setCancellable(bool on)
{
    if (on == cancellable)
        return;
    cancellable = on;
    emit cancellableChanged(cancellable);
}

void StatusBar::requestCancel()
{
    if (cancellable)
        emit cancelRequested();
}
