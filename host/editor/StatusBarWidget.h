#pragma once

#include <QStatusBar>

class QProgressBar;

// The editor window's status bar: shows the messages of the process's StatusBar and its progress as a
// progress bar, which hides again when the task it belongs to ends.
class StatusBarWidget final : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBarWidget(QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return progress; }

private:
    void showProgress(int percent, bool finished);

    QProgressBar* progress;
};
