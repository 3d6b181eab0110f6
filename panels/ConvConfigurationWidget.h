#pragma once

#include <QWidget>

class DoubleSpinBox;
class QDoubleValidator;

// Parameter widget of the convolution point kind on the settings panel's Primitives page: the S value and the
// threshold of the next convolution primitive, read by the convolution point manager when it needs them.
class ConvConfigurationWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit ConvConfigurationWidget(QWidget* parent = nullptr);

    double sValue() const;
    double thresholdValue() const;

private:
    DoubleSpinBox* sBox;
    DoubleSpinBox* thresholdBox;
    QDoubleValidator* sValidator;
    QDoubleValidator* thresholdValidator;
};
