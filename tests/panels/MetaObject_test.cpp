#include "AbstractConfigurationWidget.h"
#include "ColorConfigurationWidget.h"
#include "ConvConfigurationWidget.h"
#include "DoubleSpinBox.h"
#include "PerlinNoiseConfigurationWidget.h"
#include "RBFConfigurationWidget.h"
#include "TextureConfigurationWidget.h"
#include "VomexConfigurationWidget.h"

#include <QMetaMethod>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The signals and slots a class declares itself, in meta-object order, as "signal f(T)" or "private slot
// g()".
QStringList ownMethods(const QMetaObject* mo)
{
    static const char* const access[] = {"private", "protected", "public"};
    QStringList methods;
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal)
            methods << "signal " + m.methodSignature();
        else if (m.methodType() == QMetaMethod::Slot)
            methods << QString(access[m.access()]) + " slot " + m.methodSignature();
    }
    return methods;
}

struct MetaCase
{
    const QMetaObject* mo;
    const char* className;
    const char* superClassName;
    QStringList methods;
};

TEST(PanelMetaObjects, ClassNamesSignalsAndSlotsInOrder)
{
    const MetaCase cases[] = {
        {&DoubleSpinBox::staticMetaObject, "DoubleSpinBox", "QSpinBox", {}},
        {&ConvConfigurationWidget::staticMetaObject, "ConvConfigurationWidget", "QWidget", {}},
        {&RBFConfigurationWidget::staticMetaObject, "RBFConfigurationWidget", "QWidget", {}},
        {&AbstractConfigurationWidget::staticMetaObject, "AbstractConfigurationWidget", "QGroupBox", {}},
        {&ColorConfigurationWidget::staticMetaObject,
         "ColorConfigurationWidget",
         "AbstractConfigurationWidget",
         {"private slot appearColorDialog()"}},
        {&PerlinNoiseConfigurationWidget::staticMetaObject,
         "PerlinNoiseConfigurationWidget",
         "AbstractConfigurationWidget",
         {"private slot appearColorDialog1()", "private slot appearColorDialog2()"}},
        {&TextureConfigurationWidget::staticMetaObject,
         "TextureConfigurationWidget",
         "QWidget",
         {"signal addNewTextureName(QString,QPixmap)", "private slot aboutTexture(int)",
          "private slot okSlot()"}},
        {&VomexConfigurationWidget::staticMetaObject,
         "VomexConfigurationWidget",
         "QWidget",
         {"signal loadSignal(QString)", "signal saveSignal(QString)", "signal exportHFSignal(QString)",
          "signal resetSignal()", "private slot handleLoad()", "private slot handleSave()",
          "private slot handleExportHF()", "private slot appearTextureWidget()",
          "private slot addNewTextureName(QString,QPixmap)", "private slot primitiveDisplay(int)"}},
    };
    for (const MetaCase& c : cases) {
        EXPECT_STREQ(c.mo->className(), c.className);
        EXPECT_STREQ(c.mo->superClass()->className(), c.superClassName) << c.className;
        EXPECT_EQ(ownMethods(c.mo), c.methods) << c.className;
    }
}

} // namespace
