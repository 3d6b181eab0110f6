#include "DoubleSpinBox.h"

#include <QDoubleValidator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

DoubleSpinBox::DoubleSpinBox(double minValue, double maxValue, int decimals_, double step, double value,
                             QWidget* parent, const QString& name)
    : QSpinBox(parent), validator(makeValidator(minValue, maxValue, decimals_, this)), decimals(decimals_),
      factor(std::pow(10.0, decimals_))
{
    // The validator and the factor come first: setting the range already converts and checks the text.
    setObjectName(name);
    setRange(toSteps(minValue), toSteps(maxValue));
    setSingleStep(toSteps(step));
    setValue(value);
}

QDoubleValidator* DoubleSpinBox::makeValidator(double bottom, double top, int decimals, QObject* parent)
{
    auto* validator = new QDoubleValidator(bottom, top, decimals, parent);
    // Text is read and written in the C format, whatever the user's locale.
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    return validator;
}

double DoubleSpinBox::value() const
{
    return QSpinBox::value() / factor;
}

void DoubleSpinBox::setValue(double v)
{
    QSpinBox::setValue(toSteps(v));
}

void DoubleSpinBox::setValidator(QDoubleValidator* newValidator)
{
    validator = newValidator;
}

QString DoubleSpinBox::textFromValue(int value) const
{
    return QString::number(value / factor, 'f', decimals);
}

int DoubleSpinBox::valueFromText(const QString& text) const
{
    QString clean = text;
    if (clean.startsWith(prefix()))
        clean.remove(0, prefix().size());
    if (clean.endsWith(suffix()))
        clean.chop(suffix().size());
    bool ok = false;
    const double v = QLocale::c().toDouble(clean.trimmed(), &ok);
    // Text that is not a number leaves the value as it was.
    return ok ? toSteps(v) : QSpinBox::value();
}

QValidator::State DoubleSpinBox::validate(QString& input, int& pos) const
{
    // The spin box hands typed text to this function rather than to a line-edit validator, so the check is
    // made here.
    return validator->validate(input, pos);
}

int DoubleSpinBox::toSteps(double v) const
{
    // Out-of-range reals (and NaN, read from a damaged file) must not reach the integer conversion, where
    // they are undefined; the spin box clamps whatever comes out of here to its own range anyway.
    const double steps = std::trunc(v * factor);
    if (std::isnan(steps))
        return 0;
    return static_cast<int>(
        std::clamp(steps, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
