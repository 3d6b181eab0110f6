#include "StatusBarWidget.h"

#include "StatusBar.h"

#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace {
// How long a finished progress bar stays at 100 before it hides.
constexpr int finishedLingerMs = 800;
} // namespace

StatusBarWidget::StatusBarWidget(QWidget* parent)
    : QStatusBar(parent), progress(new QProgressBar(this)), cancel(new QToolButton(this))
{
    progress->setRange(0, 100);
    progress->setMaximumWidth(200);
    progress->setTextVisible(true);
    progress->hide();
    addPermanentWidget(progress);
    cancel->setObjectName(QStringLiteral("cancelTask"));
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setToolTip(QStringLiteral("Stop the task in progress and leave everything as it was"));
    cancel->hide();
    addPermanentWidget(cancel);
    StatusBar* bar = StatusBar::getInstance();
    connect(bar, &StatusBar::messageChanged, this,
            [this](const QString& text, int timeout) { showMessage(text, timeout); });
    connect(bar, &StatusBar::progressChanged, this, &StatusBarWidget::showProgress);
    connect(bar, &StatusBar::cancellableChanged, cancel, &QWidget::setVisible);
    connect(cancel, &QToolButton::clicked, bar, &StatusBar::requestCancel);
    cancel->setVisible(bar->isCancellable());
}

void StatusBarWidget::showProgress(int percent, bool finished)
{
    // A task that ends short of 100 was cancelled or failed: its bar goes at once.
    if (finished && percent < 100) {
        progress->hide();
        return;
    }
    progress->show();
    // A task on the GUI thread paints nothing before it ends: repaint at once.
    progress->setValue(percent);
    progress->repaint();
    if (finished) {
        QTimer::singleShot(finishedLingerMs, progress, [bar = progress] {
            if (bar->value() == 100)
                bar->hide();
        });
    }
}
