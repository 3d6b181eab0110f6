#include "NavigationTool.h"

#include "Renderer.h"
#include "Scene.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>

namespace {

// The tool button's picture: a ring with an arrow head, for turning the view.
QIcon navigationIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 90, 160), 3));
    painter.drawArc(QRect(5, 5, 22, 22), 30 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(27, 9);
    head.lineTo(27, 17);
    head.lineTo(20, 12);
    head.closeSubpath();
    painter.fillPath(head, QColor(40, 90, 160));
    painter.setBrush(QColor(200, 120, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(16, 16), 4, 4);
    return QIcon(pixmap);
}

// One arrow key press turns the view by this many pixels' worth of dragging.
constexpr int keyOrbitPixels = 40;

} // namespace

NavigationTool::NavigationTool(Renderer* renderer_)
    : renderer(renderer_), cursor(std::make_unique<QCursor>(Qt::OpenHandCursor)),
      panel(std::make_unique<QLabel>(helpText())), drag(renderer_)
{
    panel->setWordWrap(true);
    panel->setMargin(8);
    panel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

NavigationTool::~NavigationTool() = default;

QString NavigationTool::helpText()
{
    return QStringLiteral(
        "Navigate: drag orbits, Shift+drag pans, a click makes an object active, arrow keys "
        "orbit, Page Up / Page Down zoom, Home shows all. Any tool: Alt+drag orbits, middle drag "
        "pans, the wheel zooms.");
}

QToolButton* NavigationTool::addButtonToToolBar(QToolBar* toolBar)
{
    button = new QToolButton(toolBar);
    button->setIcon(navigationIcon());
    button->setToolTip(QStringLiteral("Navigate"));
    button->setStatusTip(QStringLiteral("Orbit, pan and zoom the view"));
    button->setObjectName(QStringLiteral("Navigate"));
    button->setCheckable(true);
    return button;
}

QWidget* NavigationTool::getToolConfigurationWidget() const
{
    return panel.get();
}

void NavigationTool::handleMousePressEvent(QMouseEvent* event)
{
    if (drag.isActive() || event->button() != Qt::LeftButton)
        return;
    pressedAt = event->position().toPoint();
    dragged = false;
    drag.begin(event->modifiers() & Qt::ShiftModifier ? CameraDrag::Mode::Pan : CameraDrag::Mode::Orbit,
               pressedAt);
}

void NavigationTool::handleMouseMoveEvent(QMouseEvent* event)
{
    if (!drag.isActive())
        return;
    const QPoint at = event->position().toPoint();
    if ((at - pressedAt).manhattanLength() >= QApplication::startDragDistance())
        dragged = true;
    drag.moveTo(at);
}

void NavigationTool::handleMouseReleaseEvent(QMouseEvent* event)
{
    if (!drag.isActive() || event->buttons() != Qt::NoButton)
        return;
    const bool click =
        !dragged && drag.mode() == CameraDrag::Mode::Orbit && event->button() == Qt::LeftButton;
    drag.end();
    if (click)
        activateObjectAt(event->position().toPoint());
}

void NavigationTool::activateObjectAt(QPoint at)
{
    // The pointer may have turned the view a little before the click ended: pick in what it shows now.
    renderer->renderIfOutdated();
    if (Object* object = renderer->getFrameBuffer()->getObjectAt(at.x(), at.y()))
        Scene::getInstance()->setActiveObject(object);
}

void NavigationTool::handleKeyPressEvent(QKeyEvent* event)
{
    Camera& camera = renderer->camera();
    switch (event->key()) {
    case Qt::Key_Left:
        camera.orbit(-keyOrbitPixels, 0);
        break;
    case Qt::Key_Right:
        camera.orbit(keyOrbitPixels, 0);
        break;
    case Qt::Key_Up:
        camera.orbit(0, -keyOrbitPixels);
        break;
    case Qt::Key_Down:
        camera.orbit(0, keyOrbitPixels);
        break;
    case Qt::Key_PageUp:
        camera.zoom(1, 0.5 * camera.width(), 0.5 * camera.height());
        break;
    case Qt::Key_PageDown:
        camera.zoom(-1, 0.5 * camera.width(), 0.5 * camera.height());
        break;
    default:
        event->ignore();
        return;
    }
    renderer->cameraStepped();
    renderer->requestFrame();
}

void NavigationTool::handleKeyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void NavigationTool::deselectTool()
{
    drag.end();
}
