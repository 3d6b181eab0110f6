#include "ConvConfigurationWidget.h"
#include "DoubleSpinBox.h"
#include "PanelFixtures.h"
#include "PerlinNoiseConfigurationWidget.h"
#include "RBFConfigurationWidget.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct SetCase
{
    double minValue, maxValue;
    int decimals;
    double set;
    const char* text;
    double value;
};

TEST(DoubleSpinBox, SetValueTruncatesToTheStepGridAndClamps)
{
    const SetCase cases[] = {
        {0.5, 10.0, 2, 2.5, "2.50", 2.5},
        {0.5, 10.0, 2, 11.0, "10.00", 10.0},     // above the range: the maximum
        {0.5, 10.0, 2, 0.1, "0.50", 0.5},        // below it: the minimum
        {0.0, 2.0, 2, 0.299, "0.29", 0.29},      // truncated, not rounded to 0.30
        {0.0, 2.0, 2, 0.29, "0.28", 0.28},       // 0.29 x 100 falls just short of 29
        {-50.0, 50.0, 2, -0.29, "-0.28", -0.28}, // toward zero, not down to -0.29
        {0.000001, 0.01, 6, 0.00001, "0.000010", 0.00001},
        {-50.0, 50.0, 2, 1e300, "50.00", 50.0}, // far outside the integer range
    };
    for (const SetCase& c : cases) {
        DoubleSpinBox box(c.minValue, c.maxValue, c.decimals, 0.01, c.minValue);
        box.setValue(c.set);
        EXPECT_EQ(box.text(), c.text) << "set " << c.set;
        EXPECT_DOUBLE_EQ(box.value(), c.value) << "set " << c.set;
    }
}

// Replaces the box's text by typing, as the user would, and presses Return so that the box takes it over.
QString typeInto(DoubleSpinBox& box, const QString& typed)
{
    box.show();
    box.selectAll();
    QTest::keyClicks(&box, typed);
    QTest::keyClick(&box, Qt::Key_Return);
    return box.text();
}

struct TypeCase
{
    double minValue, maxValue;
    double initial;
    const char* typed;
    const char* text;
    double value;
};

TEST(DoubleSpinBox, TypedTextIsTruncatedToTheStepGrid)
{
    const TypeCase cases[] = {
        {0.0, 2.0, 1.0, "0.29", "0.28", 0.28},  {-50.0, 50.0, 0.0, "-0.29", "-0.28", -0.28},
        {0.0, 2.0, 0.0, "1.25", "1.25", 1.25},  // the point survives typing
        {0.0, 2.0, 0.0, "1.257", "1.25", 1.25}, // a third decimal cannot be typed
        {0.0, 2.0, 1.5, "abc", "1.50", 1.5},    // letters are refused
        {0.5, 10.0, 1.0, "11", "1.00", 1.0},    // out of range: the value stays
    };
    for (const TypeCase& c : cases) {
        DoubleSpinBox box(c.minValue, c.maxValue, 2, 0.01, c.initial);
        EXPECT_EQ(typeInto(box, c.typed), c.text) << "typed " << c.typed;
        EXPECT_DOUBLE_EQ(box.value(), c.value) << "typed " << c.typed;
    }
}

TEST(DoubleSpinBox, ReplacedValidatorDecidesWhatCanBeTyped)
{
    DoubleSpinBox box(0.0, 2.0, 2, 0.01, 1.0);
    QDoubleValidator* narrower = DoubleSpinBox::makeValidator(0.0, 2.0, 1, &box);
    box.setValidator(narrower);
    EXPECT_EQ(typeInto(box, "1.25"), "1.20"); // one decimal only: the 5 is refused
}

// Every number field of the panels: its range, step and initial value in steps of 10^-decimals, and the text
// it starts with.
struct FieldCase
{
    const char* panel;
    const char* field;
    int minimum, maximum, step, initial;
    const char* text;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.panel << "." << c.field;
}

class PanelField : public ::testing::TestWithParam<FieldCase>
{
};

std::unique_ptr<QWidget> makePanel(const QString& kind)
{
    if (kind == "conv")
        return std::make_unique<ConvConfigurationWidget>();
    if (kind == "rbf")
        return std::make_unique<RBFConfigurationWidget>();
    return std::make_unique<PerlinNoiseConfigurationWidget>();
}

TEST_P(PanelField, StartsWithItsRangeStepAndValue)
{
    const FieldCase& c = GetParam();
    const std::unique_ptr<QWidget> panel = makePanel(c.panel);
    auto* box = childNamed<DoubleSpinBox>(panel.get(), c.field);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->minimum(), c.minimum);
    EXPECT_EQ(box->maximum(), c.maximum);
    EXPECT_EQ(box->singleStep(), c.step);
    EXPECT_EQ(box->QSpinBox::value(), c.initial);
    EXPECT_EQ(box->text(), c.text);
    box->stepBy(1);
    EXPECT_EQ(box->QSpinBox::value(), std::min(c.initial + c.step, c.maximum));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PanelField,
    ::testing::Values(FieldCase{"conv", "sBox", 50, 1000, 10, 100, "1.00"},
                      FieldCase{"conv", "thresholdBox", 10, 100000, 1000, 10, "0.000010"},
                      FieldCase{"rbf", "thresholdBox", 1, 10000, 100, 10, "0.000010"},
                      FieldCase{"noise", "bound1Box", 0, 200, 1, 0, "0.00"},
                      FieldCase{"noise", "bound2Box", 0, 200, 1, 0, "0.00"},
                      FieldCase{"noise", "phaseBox", -5000, 5000, 1, 0, "0.00"},
                      FieldCase{"noise", "frequencyBox", -5000, 5000, 1, 0, "0.00"},
                      FieldCase{"noise", "amplitudeBox", -5000, 5000, 1, 0, "0.00"}),
    [](const auto& test) { return std::string(test.param.panel) + "_" + test.param.field; });

} // namespace
