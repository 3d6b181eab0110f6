#include "VomexTree.h"

#include "Object.h"
#include "ParallelFor.h"
#include "Scene.h"
#include "StatusBar.h"
#include "SurfelCollection.h"
#include "SurfelColoring.h"
#include "UnclaimedColors.h"
#include "UnionOperator.h"
#include "VomexAttribute.h"
#include "VomexOperator.h"
#include "VomexPrimitive.h"

#include <vector>

VomexTree::VomexTree(VomexAttribute* defaultAttribute_)
    : defaultAttribute(defaultAttribute_), coloring(std::make_unique<SurfelColoring>())
{
}

VomexTree::~VomexTree()
{
    delete defaultAttribute;
    if (root) {
        root->deleteChildren();
        delete root;
    }
}

void VomexTree::insertPrimitive(VomexPrimitive* primitive, VomexOperator* op)
{
    ++revision;
    if (!root) {
        root = current = primitive;
        primitive->setParent(nullptr);
        delete op;
        return;
    }
    VomexNode* grandParent = current->getParent();
    op->setLeft(primitive);
    primitive->setParent(op);
    op->setRight(current);
    current->setParent(op);
    op->setParent(grandParent);
    if (!grandParent)
        root = op;
    else if (grandParent->getLeft() == current)
        grandParent->setLeft(op);
    else
        grandParent->setRight(op);
    current = primitive;
}

VomexPrimitive* VomexTree::removePrimitive(VomexPrimitive* primitive)
{
    ++revision;
    VomexNode* op = primitive->getParent();
    if (!op) {
        root = current = nullptr;
        return primitive;
    }
    VomexNode* sibling = op->getLeft() != primitive ? op->getLeft() : op->getRight();
    VomexNode* grandParent = op->getParent();
    if (!grandParent) {
        delete op;
        root = current = sibling;
        sibling->setParent(nullptr);
        return primitive;
    }
    if (primitive == current)
        current = sibling;
    sibling->setParent(grandParent);
    if (grandParent->getLeft() == op)
        grandParent->setLeft(sibling);
    else
        grandParent->setRight(sibling);
    delete op;
    return primitive;
}

std::vector<VomexNode*> VomexTree::nodes() const
{
    std::vector<VomexNode*> all;
    std::vector<VomexNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        VomexNode* node = pending.back();
        pending.pop_back();
        all.push_back(node);
        if (node->getRight())
            pending.push_back(node->getRight());
        if (node->getLeft())
            pending.push_back(node->getLeft());
    }
    return all;
}

void VomexTree::setRoot(VomexNode* node)
{
    ++revision;
    root = current = node;
    while (current && current->getLeft())
        current = current->getLeft();
}

void VomexTree::forgetColoring()
{
    coloring = std::make_unique<SurfelColoring>();
}

void VomexTree::prepareColoring(const SurfelCollection& collection)
{
    coloring->prepare(collection);
}

void VomexTree::rememberFileColors(const SurfelCollection& collection)
{
    if (!collection.hasColorsFromFile()) {
        fileColors.reset();
        return;
    }
    auto colors = std::make_shared<std::vector<QRgb>>(collection.getNofSurfels());
    parallelFor(colors->size(), 1u << 14, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            (*colors)[i] = collection.getSurfel(unsigned(i))->getDiffuseColor();
    });
    fileColors = std::move(colors);
}

UnclaimedColors VomexTree::unclaimedIn(const SurfelCollection* collection) const
{
    const bool fits = fileColors && fileColors->size() == collection->getNofSurfels();
    return UnclaimedColors(defaultAttribute, fits ? fileColors.get() : nullptr);
}

void VomexTree::colorObject(Object* object)
{
    computeColors(object->getSurfelCollection());
}

bool VomexTree::claimOrder(std::vector<const VomexPrimitive*>& order) const
{
    order.clear();
    for (const VomexNode* node : nodes()) {
        if (const auto* primitive = dynamic_cast<const VomexPrimitive*>(node))
            order.push_back(primitive);
        else if (!dynamic_cast<const UnionOperator*>(node))
            return false;
    }
    return true;
}

void VomexTree::colorObjectAfterInsert(Object* object, const VomexPrimitive* primitive)
{
    SurfelCollection* collection = object->getSurfelCollection();
    std::vector<const VomexPrimitive*> order;
    if (coloredRevision + 1 == revision && coloring->describes(collection) && claimOrder(order) &&
        !order.empty() && order.front() == primitive) {
        coloring->colorInserted(collection, primitive);
        coloredRevision = revision;
        return;
    }
    computeColors(collection);
}

void VomexTree::colorObjectAfterRemove(Object* object, const VomexPrimitive* primitive)
{
    SurfelCollection* collection = object->getSurfelCollection();
    std::vector<const VomexPrimitive*> order;
    if (coloredRevision + 1 == revision && coloring->describes(collection) && claimOrder(order) &&
        coloring->colorRemoved(collection, primitive, order, unclaimedIn(collection))) {
        coloredRevision = revision;
        return;
    }
    computeColors(collection);
}

void VomexTree::computeColors(SurfelCollection* collection)
{
    std::vector<const VomexPrimitive*> order;
    if (claimOrder(order)) {
        coloring->colorAll(collection, order, unclaimedIn(collection));
        coloredRevision = revision;
        return;
    }
    coloring->reset();

    Scene* scene = Scene::getInstance();
    const unsigned n = collection->getNofSurfels();
    StatusBar* statusBar = StatusBar::getInstance();
    if (n == 0) {
        statusBar->showMessage(QStringLiteral("Done."), 0);
        statusBar->setProgress(100, true);
        return;
    }
    statusBar->showMessage(QStringLiteral("Vomex computing"), 0);
    const UnclaimedColors unclaimed = unclaimedIn(collection);

    // The colours are worked out on all cores first, from the nodes' side-effect-free colour query; the host
    // is then called once per surfel in collection order, as the sequential algorithm would. A zero entry is
    // a surfel nobody claims.
    std::vector<SurfelInterface*> surfels;
    surfels.reserve(n);
    for (SurfelInterface* s = collection->getFirstSurfel(); s && surfels.size() < n;
         s = collection->getNextSurfel())
        surfels.push_back(s);
    std::vector<QRgb> colors(surfels.size(), VomexNode::noColor);
    if (root) {
        constexpr std::size_t block = 2048;
        parallelFor(surfels.size(), block, [&](std::size_t begin, std::size_t end) {
            Vector3D positions[block];
            for (std::size_t i = begin; i < end; ++i)
                positions[i - begin] = surfels[i]->getPosition();
            root->colorsAt(positions, end - begin, colors.data() + begin);
        });
    }

    // With 100 surfels or fewer the step is 0: progress is then reported at every surfel.
    const unsigned last = n - 1;
    const unsigned step = last / 100;
    for (unsigned i = 0; i < surfels.size(); ++i) {
        const bool notify = i == last;
        if (colors[i] != VomexNode::noColor)
            scene->setSurfelDiffuseColor(surfels[i], colors[i], notify);
        else
            unclaimed.apply(surfels[i], i, scene, notify);
        if (step == 0 || i % step == 0) {
            const int progress = last == 0 ? 100 : int(double(i) / double(int(last)) * 100.0);
            statusBar->setProgress(progress, false);
        }
    }
    statusBar->showMessage(QStringLiteral("Done."), 0);
    statusBar->setProgress(100, true);
}
