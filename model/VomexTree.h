#pragma once

#include <QRgb>
#include <QTextStream>

#include <cstdint>
#include <memory>
#include <vector>

class Object;
class SurfelColoring;
class SurfelCollection;
class UnclaimedColors;
class VomexAttribute;
class VomexNode;
class VomexOperator;
class VomexPrimitive;

// A constructive tree: primitives joined by operators, every operator with two children. The tree owns every
// node reachable from its root and its default attribute, which paints the surfels no primitive claims unless
// the tree remembers the colours its object's file gave them.
class VomexTree
{
public:
    // The complete HyperFun program; only for a tree with a root.
    virtual void writeHyperFun(QTextStream& stream) = 0;
    virtual void writeHyperFunDeclarations(QTextStream& stream) = 0;
    virtual void writeHyperFunBody(QTextStream& stream) = 0;
    virtual ~VomexTree();

    // Joins primitive to the insertion point through op, so that primitive becomes the left child of op and
    // the new insertion point. Takes ownership of both; into an empty tree primitive becomes the root and op
    // is deleted. op may be null only when the tree is empty.
    virtual void insertPrimitive(VomexPrimitive* primitive, VomexOperator* op);
    // Unlinks primitive (a node of this tree) and deletes the operator above it. Returns primitive, which
    // then belongs to the caller; its own links are left as they were.
    virtual VomexPrimitive* removePrimitive(VomexPrimitive* primitive);
    // Paints every surfel of collection with the colour of its position, reporting progress to the status
    // bar.
    virtual void computeColors(SurfelCollection* collection);

    // Colours object after primitive was inserted (it claims first), evaluating only primitive and setting
    // only the surfels it claims, when the tree coloured object last and nothing else changed since;
    // otherwise as colorObject.
    void colorObjectAfterInsert(Object* object, const VomexPrimitive* primitive);
    // Colours object after primitive was removed (call it before deleting primitive), evaluating only the
    // surfels primitive claimed, when the tree coloured object last and nothing else changed since;
    // otherwise as colorObject.
    void colorObjectAfterRemove(Object* object, const VomexPrimitive* primitive);

    // Frees what the tree keeps between colourings to make the next one cheaper (about 20 bytes a surfel),
    // for a tree out of use: its next colouring colours everything.
    void forgetColoring();
    // Starts making, on a thread of its own, what the first colouring of collection needs beyond the
    // colouring itself (its surfels sorted into blocks), so that the first stroke on a large object costs
    // what a later one does. For a tree about to colour collection; the colouring waits for it if need be.
    void prepareColoring(const SurfelCollection& collection);

    // Remembers the colours the surfels of collection have now, one per surfel, for the surfels no primitive
    // will claim, when the collection's colours came from its file; otherwise forgets what the tree
    // remembered, so that such surfels take the default attribute. Called on a new tree, before the first
    // colouring changes the surfels. The colours apply to any collection of the same number of surfels.
    void rememberFileColors(const SurfelCollection& collection);
    // Remembers what other remembers, sharing rather than copying it: for a tree that takes the place of
    // other on the same object.
    void shareFileColors(const VomexTree& other) { fileColors = other.fileColors; }

    VomexNode* getRoot() const { return root; }
    // Makes node the root and its leftmost descendant the insertion point. The previous model is not deleted.
    void setRoot(VomexNode* node);
    VomexNode* getCurrent() const { return current; }
    // Every node of the tree, each before its children and the left subtree before the right one; empty for
    // an empty tree. Walked without recursion, so any depth is fine.
    std::vector<VomexNode*> nodes() const;
    void colorObject(Object* object);

protected:
    // Fills order with the primitives in the order in which they claim a point (the leaves, left subtree
    // first); false when the tree holds an operator other than a union, whose colouring is not that.
    bool claimOrder(std::vector<const VomexPrimitive*>& order) const;
    // How a colouring of collection paints the surfels nobody claims.
    UnclaimedColors unclaimedIn(const SurfelCollection* collection) const;

    // Takes ownership of defaultAttribute, which must not be null.
    explicit VomexTree(VomexAttribute* defaultAttribute);
    VomexTree(const VomexTree&) = delete;
    VomexTree& operator=(const VomexTree&) = delete;

    VomexNode* root = nullptr;
    VomexNode* current = nullptr;
    VomexAttribute* defaultAttribute;
    // Counts the changes of the tree's shape, so that a colouring knows what it still describes.
    std::uint64_t revision = 0;
    std::uint64_t coloredRevision = 0;
    std::unique_ptr<SurfelColoring> coloring;
    // Shared by the trees that replaced one another on one object (a reset keeps the file's colours), and
    // never changed once made; null when the object's colours did not come from its file.
    std::shared_ptr<const std::vector<QRgb>> fileColors;
};
