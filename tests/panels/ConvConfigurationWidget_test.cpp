#include "ConvConfigurationWidget.h"
#include "DoubleSpinBox.h"
#include "PanelFixtures.h"

#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ConvConfigurationWidget, StartsAtSOneAndTheSmallestThreshold)
{
    ConvConfigurationWidget panel;
    EXPECT_DOUBLE_EQ(panel.sValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel.thresholdValue(), 0.00001);
}

TEST(ConvConfigurationWidget, LabelsStandBesideTheirFieldsInAGrid)
{
    ConvConfigurationWidget panel;
    auto* grid = qobject_cast<QGridLayout*>(panel.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    const auto labelAt = [&](int row) {
        return qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
    };
    ASSERT_NE(labelAt(0), nullptr);
    ASSERT_NE(labelAt(1), nullptr);
    EXPECT_EQ(labelAt(0)->text(), "S : ");
    EXPECT_EQ(labelAt(1)->text(), "Threshold : ");
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), childNamed<DoubleSpinBox>(&panel, "sBox"));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), childNamed<DoubleSpinBox>(&panel, "thresholdBox"));
}

TEST(ConvConfigurationWidget, ValuesFollowTheFields)
{
    ConvConfigurationWidget panel;
    auto* s = childNamed<DoubleSpinBox>(&panel, "sBox");
    auto* threshold = childNamed<DoubleSpinBox>(&panel, "thresholdBox");
    ASSERT_TRUE(s && threshold);
    panel.show();
    s->selectAll();
    QTest::keyClicks(s, "2.75");
    QTest::keyClick(s, Qt::Key_Return);
    threshold->stepBy(2);
    EXPECT_DOUBLE_EQ(panel.sValue(), 2.75);
    EXPECT_DOUBLE_EQ(panel.thresholdValue(), 0.00201);
    // Below the panel's own bottom of 0.5 the typed text is not taken over.
    s->selectAll();
    QTest::keyClicks(s, "0.3");
    QTest::keyClick(s, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(panel.sValue(), 2.75);
}

} // namespace
