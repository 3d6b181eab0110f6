#include "ColorButton.h"
#include "PanelFixtures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ColorButton, ARowIsItsLabelThenItsNamedSwatchButton)
{
    QWidget panel;
    const ColorRow row = makeColorRow(&panel, "color1 :", "colorButton1", QColor(10, 120, 230));
    const std::unique_ptr<QHBoxLayout> layout(row.layout); // not yet in a layout of the panel's
    ASSERT_EQ(layout->count(), 2);
    auto* label = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "color1 :");
    EXPECT_EQ(label->parent(), &panel);
    EXPECT_EQ(layout->itemAt(1)->widget(), row.button);
    EXPECT_EQ(row.button->parent(), &panel);
    EXPECT_EQ(row.button, childNamed<QPushButton>(&panel, "colorButton1"));
    EXPECT_EQ(swatchColor(row.button), QColor(10, 120, 230));
    EXPECT_TRUE(row.button->text().isEmpty());
    EXPECT_GE(row.button->minimumWidth(), 20);
    EXPECT_GE(row.button->minimumHeight(), 20);
    paintColorButton(row.button, QColor(200, 30, 40));
    EXPECT_EQ(swatchColor(row.button), QColor(200, 30, 40));
}

} // namespace
