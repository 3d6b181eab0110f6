#pragma once

#include <QWidget>

class DoubleSpinBox;
class QDoubleValidator;

// Parameter widget of the RBF kind on the settings panel's Primitives page: one threshold value, shown and
// kept while the user switches kinds.
class RBFConfigurationWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit RBFConfigurationWidget(QWidget* parent = nullptr);

private:
    DoubleSpinBox* thresholdBox;
    QDoubleValidator* thresholdValidator;
};
