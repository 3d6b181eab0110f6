#include "ColorConfigurationWidget.h"
#include "ColorVomexTree.h"
#include "ConvConfigurationWidget.h"
#include "LayoutChecks.h"
#include "ModalDialogAnswerer.h"
#include "Object.h"
#include "PanelFixtures.h"
#include "PanelHelpers.h"
#include "PerlinNoiseColorTexture.h"
#include "PerlinNoiseConfigurationWidget.h"
#include "PrimitiveKinds.h"
#include "RBFConfigurationWidget.h"
#include "SampleObject.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurfelCollection.h"
#include "UnionOperator.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const QStringList builtInOrder = {"red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"};

class SettingsPanelTest : public ::testing::Test
{
protected:
    QListWidget* list(const char* name) { return childNamed<QListWidget>(&settings.panel, name); }
    QStackedWidget* parameterStack() { return childNamed<QStackedWidget>(&settings.panel, "parameterStack"); }

    SettingsPanel settings;
    VomexConfigurationWidget& panel = settings.panel;
    QMap<QString, VomexTexture*>& textures = settings.library.textures;
};

TEST_F(SettingsPanelTest, StartsOnTheCommandPageWithTheFirstEntryOfEveryListCurrent)
{
    EXPECT_EQ(panel.windowTitle(), "Vomex Tool Settings");
    auto* tabs = panel.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->tabText(i);
    EXPECT_EQ(pages, QStringList({"VTT", "Primitives", "Textures", "Operators"}));
    EXPECT_EQ(tabs->currentIndex(), 0);

    EXPECT_EQ(entryTexts(list("primitiveList")), QStringList({"sphere", "convpoint", "rbf", "block"}));
    EXPECT_EQ(entryTexts(list("textureList")), builtInOrder);
    EXPECT_EQ(entryTexts(list("operatorList")), QStringList({"union"}));
    for (const char* name : {"primitiveList", "textureList", "operatorList"}) {
        QListWidget* l = list(name);
        EXPECT_EQ(l->currentRow(), 0) << name;
        EXPECT_TRUE(l->item(0)->isSelected()) << name;
    }
    EXPECT_EQ(panel.currentPrimitiveName(), "sphere");
    EXPECT_EQ(panel.currentOperatorName(), "union");
    auto* red = dynamic_cast<SimpleColorTexture*>(panel.currentTexture());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getName(), "red");
    EXPECT_EQ(red->getColor(), QColor(255, 0, 0));
}

struct BuiltIn
{
    const char* name;
    QColor color1;
    QColor color2; // invalid for a simple texture
};

TEST_F(SettingsPanelTest, LibraryHoldsTheSevenBuiltInTextures)
{
    const BuiltIn builtIns[] = {
        {"R&Vnoise", {255, 0, 0}, {0, 255, 0}},
        {"B&Jnoise", {0, 0, 255}, {255, 255, 0}},
        {"N&Bnoise", {0, 0, 0}, {255, 255, 255}},
        {"yellow", {255, 255, 0}, {}},
        {"blue", {0, 0, 255}, {}},
        {"green", {0, 255, 0}, {}},
        {"red", {255, 0, 0}, {}},
    };
    ASSERT_EQ(textures.size(), 7);
    for (const BuiltIn& b : builtIns) {
        VomexTexture* texture = textures.value(b.name);
        ASSERT_NE(texture, nullptr) << b.name;
        EXPECT_EQ(texture->getName(), b.name);
        if (b.color2.isValid()) {
            auto* noise = dynamic_cast<PerlinNoiseColorTexture*>(texture);
            ASSERT_NE(noise, nullptr) << b.name;
            EXPECT_EQ(noise->getColor1(), b.color1) << b.name;
            EXPECT_EQ(noise->getColor2(), b.color2) << b.name;
            EXPECT_EQ(QString("%1 %2 %3 %4 %5 %6")
                          .arg(noise->getPhase())
                          .arg(noise->getFrequency())
                          .arg(noise->getAmplitude())
                          .arg(noise->getBound1())
                          .arg(noise->getBound2())
                          .arg(noise->getPattern()),
                      "0 2 8 0 2 0")
                << b.name;
        } else {
            auto* simple = dynamic_cast<SimpleColorTexture*>(texture);
            ASSERT_NE(simple, nullptr) << b.name;
            EXPECT_EQ(simple->getColor(), b.color1) << b.name;
        }
    }
    // Every entry shows its texture's preview.
    QListWidget* l = list("textureList");
    EXPECT_EQ(l->item(0)->icon().pixmap(12, 12).toImage().pixelColor(6, 6), QColor(255, 0, 0));
    const QImage noise = l->item(5)->icon().pixmap(12, 12).toImage(); // B&Jnoise
    EXPECT_EQ(noise.pixelColor(2, 6), QColor(0, 0, 255));
    EXPECT_EQ(noise.pixelColor(9, 6), QColor(255, 255, 0));
    EXPECT_EQ(panel.findTexture("nothing"), nullptr);
    EXPECT_EQ(textures.size(), 7);
    EXPECT_FALSE(textures.contains("nothing"));
}

TEST_F(SettingsPanelTest, TextureWindowStartsHiddenShowingTheLastBuiltInOfEachKind)
{
    TextureConfigurationWidget* window = SettingsPanel::textureWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->findChild<ColorConfigurationWidget*>()->textureName(), "red");
    EXPECT_EQ(window->findChild<PerlinNoiseConfigurationWidget*>()->textureName(), "N&Bnoise");
    buttonLabelled(&panel, "new")->click();
    EXPECT_TRUE(window->isVisible());
    buttonLabelled(&panel, "new")->click();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SettingsPanelTest, ThePrimitiveListShowsEveryKindOfTheTableWithItsIcon)
{
    QListWidget* kinds = list("primitiveList");
    ASSERT_EQ(std::size_t(kinds->count()), PrimitiveKinds::all().size());
    for (int row = 0; row < kinds->count(); ++row) {
        const PrimitiveKinds::Kind& kind = PrimitiveKinds::all()[std::size_t(row)];
        EXPECT_EQ(kinds->item(row)->text(), kind.word);
        const QImage shown = kinds->item(row)->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(shown.isNull()) << row;
        EXPECT_EQ(shown, QIcon(iconPixmap(kind.icon)).pixmap(16, 16).toImage()) << row;
    }
}

TEST_F(SettingsPanelTest, EachPrimitiveKindShowsItsParameterWidget)
{
    QListWidget* kinds = list("primitiveList");
    QStackedWidget* stack = parameterStack();
    QWidget* none = stack->currentWidget();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->metaObject(), &QWidget::staticMetaObject); // a plain, empty widget
    EXPECT_TRUE(none->children().isEmpty());

    kinds->setCurrentRow(1);
    EXPECT_EQ(panel.currentPrimitiveName(), "convpoint");
    EXPECT_EQ(stack->currentWidget(), panel.convConfigurationWidget());
    QStringList labels;
    for (QLabel* label : stack->currentWidget()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, QStringList({"S : ", "Threshold : "}));

    kinds->setCurrentRow(2);
    EXPECT_EQ(panel.currentPrimitiveName(), "rbf");
    EXPECT_NE(qobject_cast<RBFConfigurationWidget*>(stack->currentWidget()), nullptr);

    kinds->setCurrentRow(3);
    EXPECT_EQ(panel.currentPrimitiveName(), "block");
    EXPECT_EQ(stack->currentWidget(), none);

    kinds->setCurrentRow(0);
    EXPECT_EQ(stack->currentWidget(), none);
}

TEST_F(SettingsPanelTest, AddTextureOfATakenNameReplacesTheEntry)
{
    VomexTexture* old = textures.value("red");
    auto* black = new SimpleColorTexture("red", {0, 0, 0});
    panel.addTexture(black);
    EXPECT_EQ(entryTexts(list("textureList")), builtInOrder);
    EXPECT_EQ(list("textureList")->currentRow(), 0);
    EXPECT_EQ(panel.currentTexture(), black);
    EXPECT_EQ(textures.size(), 7);
    EXPECT_FALSE(textures.values().contains(old));
    EXPECT_EQ(list("textureList")->item(0)->icon().pixmap(12, 12).toImage().pixelColor(6, 6),
              QColor(0, 0, 0));

    // A replaced texture that is not at the top leaves its old place.
    auto* noise = new PerlinNoiseColorTexture("B&Jnoise", {1, 1, 1}, {2, 2, 2}, 0, 0, 0, 0, 0, 0);
    panel.addTexture(noise);
    EXPECT_EQ(entryTexts(list("textureList")),
              QStringList({"B&Jnoise", "red", "green", "blue", "yellow", "N&Bnoise", "R&Vnoise"}));
    EXPECT_EQ(panel.currentTexture(), noise);
    EXPECT_EQ(textures.size(), 7);
}

TEST_F(SettingsPanelTest, AddTextureOfANewNameAddsAnEighthEntryOnTop)
{
    auto* sand = new SimpleColorTexture("sand", {220, 200, 120});
    panel.addTexture(sand);
    QStringList expected = builtInOrder;
    expected.prepend("sand");
    EXPECT_EQ(entryTexts(list("textureList")), expected);
    EXPECT_EQ(panel.currentTexture(), sand);
    EXPECT_EQ(panel.findTexture("sand"), sand);
    EXPECT_EQ(textures.size(), 8);
}

TEST_F(SettingsPanelTest, AddingATextureAlreadyInTheLibraryKeepsOneCopy)
{
    VomexTexture* blue = textures.value("blue");
    panel.addTexture(static_cast<SimpleColorTexture*>(blue));
    EXPECT_EQ(textures.value("blue"), blue);
    EXPECT_EQ(entryTexts(list("textureList")).count("blue"), 1);
    EXPECT_EQ(panel.currentTexture(), blue);
    // Teardown deletes it once, as a library texture; AddressSanitizer reports a second deletion.
}

// A primitive of another object's tree still uses the texture a scene file replaces: colouring that object
// afterwards must read live memory (AddressSanitizer checks) and keep the colour it had.
TEST_F(SettingsPanelTest, ReplacedTextureStaysAliveForThePrimitivesThatUseIt)
{
    VomexTexture* oldRed = panel.findTexture("red");
    VomexTexture* oldNoise = panel.findTexture("N&Bnoise");
    ColorVomexTree tree;
    tree.insertPrimitive(new SpherePrimitive("Left", {-0.5f, 0, 0}, 0.6f, oldRed), nullptr);
    tree.insertPrimitive(new SpherePrimitive("Right", {0.5f, 0, 0}, 0.6f, oldNoise), new UnionOperator);

    panel.addTexture(new SimpleColorTexture("red", {0, 0, 0}));
    panel.addTexture(new PerlinNoiseColorTexture("N&Bnoise", {9, 9, 9}, {8, 8, 8}, 0, 0, 0, 0, 0, 0));
    ASSERT_NE(panel.findTexture("red"), oldRed);
    ASSERT_NE(panel.findTexture("N&Bnoise"), oldNoise);

    Object* object = SampleObject::createSphere("o", 400);
    tree.colorObject(object);
    SurfelCollection* surfels = object->getSurfelCollection();
    int red = 0, noise = 0;
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i) {
        const unsigned color = surfels->getSurfel(i)->getDiffuseColor();
        red += color == 0xFFFF0000u;
        // The old noise mixes black and white: every grey from 0 to 255, never the new (8, 9) colours.
        const bool grey = qRed(color) == qGreen(color) && qGreen(color) == qBlue(color);
        noise += grey && color != 0xFFA0A0A0u && qRed(color) != 8 && qRed(color) != 9;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(noise, 20);
    delete object;
}

// One texture of a registration: a noise texture when color2 is valid, a simple one otherwise.
struct TextureSpec
{
    const char* name;
    QColor color1;
    QColor color2;
};

void registerTexture(VomexConfigurationWidget& panel, const TextureSpec& t)
{
    if (t.color2.isValid())
        panel.addTexture(new PerlinNoiseColorTexture(t.name, ColorAttribute(t.color1),
                                                     ColorAttribute(t.color2), 0, 2, 8, 0, 2, 0));
    else
        panel.addTexture(new SimpleColorTexture(t.name, ColorAttribute(t.color1)));
}

// What a registration leaves that a user or the tool can see.
struct PanelState
{
    QStringList entries;
    QList<QRgb> previews; // the middle pixel of the left and right halves of each entry's picture
    int currentRow;
    QStringList selected;
    QString currentTexture;
    QStringList library;
    QString colorPanelShows;
    QString noisePanelShows;

    bool operator==(const PanelState&) const = default;
};

PanelState stateOf(SettingsPanel& settings)
{
    auto* list = childNamed<QListWidget>(&settings.panel, "textureList");
    PanelState state;
    state.entries = entryTexts(list);
    for (int row = 0; row < list->count(); ++row) {
        const QImage picture = list->item(row)->icon().pixmap(12, 12).toImage();
        state.previews << picture.pixel(2, 6) << picture.pixel(9, 6);
    }
    state.currentRow = list->currentRow();
    for (const QListWidgetItem* item : list->selectedItems())
        state.selected << item->text();
    if (VomexTexture* texture = settings.panel.currentTexture())
        state.currentTexture = texture->getName();
    state.library = settings.library.textures.keys();
    TextureConfigurationWidget* window = SettingsPanel::textureWindow();
    state.colorPanelShows = window->findChild<ColorConfigurationWidget*>()->textureName();
    state.noisePanelShows = window->findChild<PerlinNoiseConfigurationWidget*>()->textureName();
    return state;
}

std::string describe(const PanelState& s)
{
    return (s.entries.join(",") + " current " + QString::number(s.currentRow) + " selected " +
            s.selected.join(",") + " texture " + s.currentTexture + " panels " + s.colorPanelShows + "/" +
            s.noisePanelShows)
        .toStdString();
}

// A fresh panel shown on its Textures page, as in the editor, after the textures are registered one by one or
// in a batch.
PanelState afterRegistering(const std::vector<TextureSpec>& textures, bool batch)
{
    SettingsPanel settings;
    settings.panel.findChild<QTabWidget*>()->setCurrentIndex(2);
    settings.panel.show();
    if (batch)
        settings.panel.beginTextureBatch();
    for (const TextureSpec& t : textures)
        registerTexture(settings.panel, t);
    if (batch)
        settings.panel.endTextureBatch();
    QApplication::processEvents();
    return stateOf(settings);
}

struct BatchCase
{
    const char* what;
    std::vector<TextureSpec> textures;
    QStringList expectedEntries;
};

TEST(SettingsPanelBatch, ABatchEndsAsTheSameTexturesRegisteredOneByOne)
{
    const QColor grey(90, 90, 90), white(255, 255, 255), teal(0, 128, 128);
    const BatchCase cases[] = {
        {"new names of both kinds",
         {{"a", grey, {}}, {"b", grey, white}, {"c", teal, {}}},
         {"c", "b", "a", "red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"}},
        {"built-in names replaced at the bottom and at the top",
         {{"R&Vnoise", teal, white}, {"red", teal, {}}, {"x", grey, {}}},
         {"x", "red", "R&Vnoise", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise"}},
        {"a name twice in the batch, the second of the other kind",
         {{"a", grey, {}}, {"b", white, {}}, {"a", teal, white}},
         {"a", "b", "red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"}},
        {"one texture",
         {{"only", teal, {}}},
         {"only", "red", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"}},
    };
    for (const BatchCase& c : cases) {
        const PanelState oneByOne = afterRegistering(c.textures, false);
        const PanelState batch = afterRegistering(c.textures, true);
        EXPECT_EQ(oneByOne.entries, c.expectedEntries) << c.what;
        EXPECT_EQ(oneByOne.currentRow, 0) << c.what;
        EXPECT_TRUE(batch == oneByOne)
            << c.what << "\n  batch:       " << describe(batch) << "\n  one by one:  " << describe(oneByOne);
    }
}

TEST_F(SettingsPanelTest, TheListChangesOnlyWhenTheOutermostBatchEnds)
{
    panel.findChild<QTabWidget*>()->setCurrentIndex(2);
    panel.show();
    const PanelState before = stateOf(settings);
    panel.beginTextureBatch();
    panel.beginTextureBatch();
    panel.addTexture(new SimpleColorTexture("sand", {220, 200, 120}));
    panel.addTexture(new SimpleColorTexture("red", {1, 2, 3}));
    // The library has both at once, for the primitives of the file that name them.
    EXPECT_EQ(dynamic_cast<SimpleColorTexture*>(panel.findTexture("red"))->getColor(), QColor(1, 2, 3));
    EXPECT_NE(panel.findTexture("sand"), nullptr);
    panel.endTextureBatch();
    PanelState during = stateOf(settings);
    EXPECT_EQ(during.entries, before.entries);
    EXPECT_EQ(during.currentRow, before.currentRow);
    EXPECT_EQ(during.colorPanelShows, before.colorPanelShows);
    panel.endTextureBatch();
    EXPECT_EQ(entryTexts(list("textureList")),
              QStringList({"red", "sand", "green", "blue", "yellow", "N&Bnoise", "B&Jnoise", "R&Vnoise"}));
    EXPECT_EQ(panel.currentTexture(), panel.findTexture("red"));
    EXPECT_EQ(stateOf(settings).colorPanelShows, "red");
    // An end without a beginning changes nothing.
    panel.endTextureBatch();
    panel.addTexture(new SimpleColorTexture("late", {0, 0, 0}));
    EXPECT_EQ(list("textureList")->item(0)->text(), "late");
}

struct CommandCase
{
    const char* button;
    void (VomexConfigurationWidget::*signal)(QString);
    QStringList filters;
    const char* startName;
};

TEST_F(SettingsPanelTest, FileCommandsEmitThePathOrANullString)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("scene.vmx");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const CommandCase cases[] = {
        {"load", &VomexConfigurationWidget::loadSignal, {"Vomex files (*.vmx)"}, ""},
        {"save", &VomexConfigurationWidget::saveSignal, {"Vomex files (*.vmx)"}, "newfile.vmx"},
        {"exportHF", &VomexConfigurationWidget::exportHFSignal, {"HyperFun files (*.hf)"}, "newfile.hf"},
    };
    for (const CommandCase& c : cases) {
        const QString chosen =
            QString(c.button) == "load" ? existing : dir.filePath(QString("new-") + c.button);
        QSignalSpy spy(&panel, c.signal);
        ModalDialogAnswerer answerer(
            {ModalDialogAnswerer::cancel(), ModalDialogAnswerer::chooseFile(chosen)});
        buttonLabelled(&panel, c.button)->click();
        buttonLabelled(&panel, c.button)->click();
        ASSERT_EQ(answerer.answered(), 2) << c.button;
        EXPECT_EQ(answerer.unexpected(), 0) << c.button;
        for (const DialogRecord& dialog : answerer.records()) {
            EXPECT_TRUE(dialog.fileDialog) << c.button;
            EXPECT_EQ(dialog.filters, c.filters) << c.button;
            EXPECT_EQ(dialog.text, c.startName) << c.button;
        }
        ASSERT_EQ(spy.count(), 2) << c.button;
        EXPECT_TRUE(spy[0][0].toString().isNull()) << c.button;
        EXPECT_EQ(QFileInfo(spy[1][0].toString()), QFileInfo(chosen)) << c.button;
    }
}

TEST_F(SettingsPanelTest, ResetButtonEmitsResetSignal)
{
    QSignalSpy spy(&panel, &VomexConfigurationWidget::resetSignal);
    buttonLabelled(&panel, "reset")->click();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SettingsPanelTest, TextureMadeInTheWindowBecomesTheCurrentTexture)
{
    buttonLabelled(&panel, "new")->click();
    TextureConfigurationWidget* window = SettingsPanel::textureWindow();
    ASSERT_NE(window, nullptr);
    auto* colorPanel = window->findChild<ColorConfigurationWidget*>();
    ModalDialogAnswerer answerer({ModalDialogAnswerer::enterText("bluish")});
    buttonLabelled(window, "ok")->click(); // the Name field still reads "red", which is taken
    EXPECT_EQ(answerer.answered(), 1);
    EXPECT_EQ(list("textureList")->item(0)->text(), "bluish");
    EXPECT_EQ(list("textureList")->count(), 8);
    EXPECT_EQ(panel.currentTexture(), panel.findTexture("bluish"));
    EXPECT_EQ(colorPanel->textureName(), "red");
    EXPECT_FALSE(window->isVisible());
}

class SettingsPanelAtFont : public ::testing::TestWithParam<double>
{
protected:
    ScaledApplicationFont font{GetParam()};
    SettingsPanel settings;
    VomexConfigurationWidget& panel = settings.panel;
};

TEST_P(SettingsPanelAtFont, DesignSizesAreFloorsAndThePanelCanGrow)
{
    auto* tabs = panel.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    std::vector<DesignSize> sizes = {
        {&panel, {240, 120}}, {tabs, {240, 120}}, {panel.findChild<QGroupBox*>(), {240, 120}}};
    for (const char* text : {"load", "save", "exportHF", "reset", "new"})
        sizes.push_back({buttonLabelled(&panel, text), {50, 20}});
    for (const char* name : {"primitiveList", "textureList", "operatorList"})
        sizes.push_back({childNamed<QListWidget>(&panel, name), {110, 90}});
    expectDesignSizesAreFloors(sizes);
    // The panel's text is 10 points, or the user's size where that is larger.
    EXPECT_DOUBLE_EQ(tabs->font().pointSizeF(), std::max(10.0, QApplication::font().pointSizeF()));
}

TEST_P(SettingsPanelAtFont, EveryPageShowsEveryFieldUnclipped)
{
    auto* tabs = panel.findChild<QTabWidget*>();
    auto* kinds = childNamed<QListWidget>(&panel, "primitiveList");
    ASSERT_NE(tabs, nullptr);
    panel.show();
    // At the smallest size the panel allows, and at the size it asks for.
    for (const bool smallest : {true, false}) {
        panel.resize(smallest ? QSize(0, 0) : panel.sizeHint());
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            const bool kindsPage = tabs->widget(page)->isAncestorOf(kinds);
            for (int kind = 0; kind < (kindsPage ? kinds->count() : 1); ++kind) {
                if (kindsPage)
                    kinds->setCurrentRow(kind);
                settleLayouts();
                expectNothingClipped(
                    &panel, (smallest ? "smallest, " : "opening size, ") + tabs->tabText(page).toStdString() +
                                (kindsPage ? " " + kinds->item(kind)->text().toStdString() : ""));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, SettingsPanelAtFont, ::testing::Values(1.0, 1.5), fontName);

} // namespace
