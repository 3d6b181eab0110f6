#include "AbstractConfigurationWidget.h"

#include "PanelHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

AbstractConfigurationWidget::AbstractConfigurationWidget(QWidget* parent) : QGroupBox(parent)
{
    fixSize(this, 220, 150);
    QFont smaller = font();
    smaller.setPointSize(10);
    setFont(smaller);

    auto* label = new QLabel(QStringLiteral("Name : "), this);
    label->setMinimumSize(label->sizeHint());
    nameEdit = new QLineEdit(QStringLiteral("Texture"), this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setMinimumSize(nameEdit->sizeHint());

    nameLayout = new QHBoxLayout;
    nameLayout->setContentsMargins(10, 10, 10, 10);
    nameLayout->setSpacing(20);
    nameLayout->addWidget(label);
    nameLayout->addWidget(nameEdit);
}

QString AbstractConfigurationWidget::textureName() const
{
    return nameEdit->text();
}

void AbstractConfigurationWidget::setTextureName(const QString& name)
{
    nameEdit->setText(name);
}
