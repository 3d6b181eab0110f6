#include "RendererWidget.h"

#include "Renderer.h"
#include "ToolInterface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

RendererWidget::RendererWidget(Renderer* renderer, QWidget* parent) : QWidget(parent), renderer(renderer)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
    renderer->setWidget(this);
}

RendererWidget::~RendererWidget()
{
    if (renderer->widget() == this)
        renderer->setWidget(nullptr);
}

void RendererWidget::showFrame(const QImage& newFrame)
{
    frame = newFrame;
    shown = frame.copy();
    update();
}

void RendererWidget::clearPreviews()
{
    shown = frame.copy();
    update();
}

void RendererWidget::setTool(ToolInterface* tool)
{
    currentTool = tool;
}

void RendererWidget::paintEvent(QPaintEvent*)
{
    {
        QPainter painter(this);
        if (shown.isNull())
            painter.fillRect(rect(), QColor::fromRgb(SplatRenderer::background));
        else
            painter.drawImage(0, 0, shown);
    }
    if (currentTool)
        currentTool->handleRendererWidgetRepainted();
    emit repainted();
}

void RendererWidget::resizeEvent(QResizeEvent*)
{
    renderer->setViewportSize(width(), height());
}

void RendererWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (currentTool)
        currentTool->handleMousePressEvent(event);
}

void RendererWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (currentTool)
        currentTool->handleMouseMoveEvent(event);
}

void RendererWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (currentTool)
        currentTool->handleMouseReleaseEvent(event);
}

void RendererWidget::keyPressEvent(QKeyEvent* event)
{
    if (currentTool)
        currentTool->handleKeyPressEvent(event);
    else
        event->ignore();
}

void RendererWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (currentTool)
        currentTool->handleKeyReleaseEvent(event);
    else
        event->ignore();
}

void RendererWidget::wheelEvent(QWheelEvent* event)
{
    // One notch of a common wheel is 120 eighths of a degree.
    const double steps = event->angleDelta().y() / 120.0;
    const QPointF at = event->position();
    renderer->camera().zoom(steps, at.x(), at.y());
    renderer->requestFrame();
    event->accept();
}
