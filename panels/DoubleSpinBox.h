#pragma once

#include <QSpinBox>

class QDoubleValidator;

// A spin box for real numbers with a fixed number of decimals. The value is kept as a whole number of steps
// of 10^-decimals in the integer spin box underneath; every conversion from a real to that integer truncates
// toward zero, so a typed 0.29 with two decimals becomes 28 steps and reads 0.28.
class DoubleSpinBox final : public QSpinBox
{
    Q_OBJECT

public:
    // The range, step and initial value are reals; the box shows them with the given number of decimals.
    DoubleSpinBox(double minValue, double maxValue, int decimals, double step, double value,
                  QWidget* parent = nullptr, const QString& name = QString());

    double value() const;
    // Truncates v to the step grid; the spin box clamps it to the range.
    void setValue(double v);

    // A validator of reals between bottom and top with that many decimals, in the C format the box reads and
    // writes; owned by parent.
    static QDoubleValidator* makeValidator(double bottom, double top, int decimals, QObject* parent);

    // Makes newValidator (not owned) the check applied to typed text, in place of the box's own validator.
    void setValidator(QDoubleValidator* newValidator);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    int toSteps(double v) const;

    QDoubleValidator* validator;
    int decimals;
    double factor;
};
