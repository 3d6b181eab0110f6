#include "RendererWidget.h"

#include "Renderer.h"
#include "ToolInterface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

RendererWidget::RendererWidget(Renderer* renderer_, QWidget* parent)
    : QWidget(parent), renderer(renderer_), cameraGesture(renderer_)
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
    unpainted = true;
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
    unpainted = false;
    ++paints;
    if (currentTool)
        currentTool->handleRendererWidgetRepainted();
    emit repainted();
}

void RendererWidget::resizeEvent(QResizeEvent*)
{
    renderer->setViewportSize(width(), height());
}

bool RendererWidget::beginCameraGesture(const QMouseEvent* event)
{
    if (event->buttons() != event->button())
        return false;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::MiddleButton)
        cameraGesture.begin(CameraDrag::Mode::Pan, at);
    else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier))
        cameraGesture.begin(CameraDrag::Mode::Orbit, at);
    return cameraGesture.isActive();
}

void RendererWidget::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // Another button pressed during the view's own drag belongs to that drag too.
    if (cameraGesture.isActive() || beginCameraGesture(event))
        return;
    if (currentTool)
        currentTool->handleMousePressEvent(event);
}

void RendererWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (cameraGesture.isActive()) {
        cameraGesture.moveTo(event->position().toPoint());
        return;
    }
    if (currentTool)
        currentTool->handleMouseMoveEvent(event);
}

void RendererWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (cameraGesture.isActive()) {
        if (event->buttons() == Qt::NoButton)
            cameraGesture.end();
        return;
    }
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
    renderer->cameraStepped();
    renderer->requestFrame();
    event->accept();
}
