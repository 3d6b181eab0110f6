#include "ObjectListWidget.h"

#include "Object.h"
#include "Scene.h"

#include <QHash>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Each item keeps the object's address and its id; the id tells whether the address still means the same
// object.
constexpr int objectRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1;
} // namespace

ObjectListWidget::ObjectListWidget(QWidget* parent)
    : QWidget(parent), objects(new QTreeWidget(this)), remove(new QPushButton(QStringLiteral("Remove"), this))
{
    objects->setObjectName(QStringLiteral("objectList"));
    objects->setHeaderHidden(true);
    objects->setColumnCount(1);
    remove->setObjectName(QStringLiteral("removeObject"));
    remove->setToolTip(QStringLiteral("Remove the selected object from the scene"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(objects);
    layout->addWidget(remove);
    connect(objects, &QTreeWidget::itemClicked, this, &ObjectListWidget::activate);
    connect(remove, &QPushButton::clicked, this, &ObjectListWidget::removeSelected);
    connect(Scene::getInstance(), &Scene::contentsChanged, this, &ObjectListWidget::scheduleRefresh);
    refresh();
}

void ObjectListWidget::setModelLookup(ModelLookup lookup)
{
    modelOf = std::move(lookup);
    scheduleRefresh();
}

void ObjectListWidget::scheduleRefresh()
{
    if (refreshPending)
        return;
    refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending)
                refresh();
        },
        Qt::QueuedConnection);
}

Object* ObjectListWidget::modelInScene(const Object* object) const
{
    Object* model = modelOf ? modelOf(object) : nullptr;
    return model && model != object && Scene::getInstance()->containsObject(model) ? model : nullptr;
}

void ObjectListWidget::refresh()
{
    refreshPending = false;
    Scene* scene = Scene::getInstance();
    const Object* active = scene->getActiveObject();
    const QSignalBlocker blocker(objects);
    objects->clear();
    const auto describe = [active, this](QTreeWidgetItem* item, Object* o) {
        item->setText(0, o->getName());
        item->setData(0, objectRole, QVariant::fromValue(static_cast<void*>(o)));
        item->setData(0, idRole, QVariant::fromValue(quint64(o->getId())));
        if (o == active) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
            objects->setCurrentItem(item);
        }
    };
    // Models first, so that each generated object finds its model's item whatever the scene order.
    QList<Object*> generated;
    QHash<const Object*, QTreeWidgetItem*> modelItems;
    for (Object* o = scene->getFirstObject(); o; o = scene->getNextObject()) {
        if (modelInScene(o)) {
            generated.append(o);
            continue;
        }
        auto* item = new QTreeWidgetItem(objects);
        describe(item, o);
        modelItems.insert(o, item);
    }
    for (Object* o : std::as_const(generated)) {
        QTreeWidgetItem* model = modelItems.value(modelInScene(o), nullptr);
        describe(model ? new QTreeWidgetItem(model) : new QTreeWidgetItem(objects), o);
    }
    objects->expandAll();
    remove->setEnabled(objects->topLevelItemCount() > 0);
}

Object* ObjectListWidget::objectOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    auto* object = static_cast<Object*>(item->data(0, objectRole).value<void*>());
    Scene* scene = Scene::getInstance();
    if (!scene->containsObject(object) || object->getId() != item->data(0, idRole).value<quint64>())
        return nullptr;
    return object;
}

void ObjectListWidget::activate(QTreeWidgetItem* item)
{
    Object* object = objectOf(item);
    if (!object)
        return;
    // A generated object is shown because its model is active: the model stays so, and the clicked item
    // stays selected.
    if (Object* model = modelInScene(object))
        object = model;
    Scene::getInstance()->setActiveObject(object);
}

void ObjectListWidget::removeSelected()
{
    // The object the list shows selected as the click arrives; null when its object has left the scene.
    Object* object = objectOf(objects->currentItem());
    if (!object)
        return;
    Scene* scene = Scene::getInstance();
    const std::uint64_t id = object->getId();
    if (removalCheck && !removalCheck(object))
        return;
    // A question runs an event loop, in which the object may have gone.
    if (!scene->containsObject(object) || object->getId() != id)
        return;
    scene->removeObject(object, true, Scene::Disposal::destroy);
}
