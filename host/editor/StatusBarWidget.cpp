#include "StatusBarWidget.h"

#include "StatusBar.h"

#include <QProgressBar>
#include <QTimer>

namespace {
// How long a finished progress bar stays at 100 before it hides.
constexpr int finishedLingerMs = 800;
} // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent) : QStatusBar(parent), progress(new QProgressBar(this))
{
    progress->setRange(0, 100);
    progress->setMaximumWidth(200);
    progress->setTextVisible(true);
    progress->hide();
    addPermanentWidget(progress);
    StatusBar* bar = StatusBar::getInstance();
    connect(bar, &StatusBar::messageChanged, this, [this](const QString& text, int timeout) {
        showMessage(text, timeout);
    });
    connect(bar, &StatusBar::progressChanged, this, &StatusBarWidget::showProgress);
}

void StatusBarWidget::showProgress(int percent, bool finished)
{
    progress->show();
    // The task runs on the GUI thread, so nothing would be painted before it ends: repaint at once.
    progress->setValue(percent);
    progress->repaint();
    if (finished) {
        QTimer::singleShot(finishedLingerMs, progress, [bar = progress] {
            if (bar->value() == 100)
                bar->hide();
        });
    }
}
