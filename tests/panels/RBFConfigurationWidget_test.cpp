#include "DoubleSpinBox.h"
#include "PanelFixtures.h"
#include "RBFConfigurationWidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(RBFConfigurationWidget, OneThresholdFieldBesideItsLabel)
{
    RBFConfigurationWidget panel;
    auto* row = qobject_cast<QHBoxLayout*>(panel.layout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2);
    auto* label = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Threshold : ");
    auto* box = childNamed<DoubleSpinBox>(&panel, "thresholdBox");
    ASSERT_EQ(row->itemAt(1)->widget(), box);
    EXPECT_DOUBLE_EQ(box->value(), 0.00001);
    box->setValue(0.0);
    EXPECT_EQ(box->text(), "0.000001"); // one step of 10^-6 is the smallest value
}

} // namespace
