/*
 * Checks that the singleton union manager makes a new, separately named operator on each call, and
 * that after two destroy calls it can be obtained again.
 */
#include "UnionManager.h"
#include "UnionOperator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(UnionManager, SingletonMakesNewUnionsAndCanBeRecreated)
{
    UnionManager* m = UnionManager::getInstance();
    EXPECT_EQ(UnionManager::getInstance(), m);
    std::unique_ptr<VomexOperator> a(m->createOperator());
    std::unique_ptr<VomexOperator> b(m->createOperator());
    ASSERT_NE(dynamic_cast<UnionOperator*>(a.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a->getName(), b->getName());
    UnionManager::destroyInstance();
    UnionManager::destroyInstance(); // a second call has nothing to delete
    // Non-null is enough to ask for: the new instance may reuse the old address.
    EXPECT_NE(UnionManager::getInstance(), nullptr);
    UnionManager::destroyInstance();
}

} // namespace
