// The Vomex editor: a window with the 3D view, the tools and the scene's objects, started with the built-in
// sample object. With --screenshot FILE it draws the view offscreen, writes it to FILE and exits.
#include "MainWindow.h"
#include "Object.h"
#include "Renderer.h"
#include "RendererWidget.h"
#include "SampleObject.h"
#include "Scene.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

bool wantsScreenshot(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--screenshot") == 0 || qstrncmp(argv[i], "--screenshot=", 13) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // A screenshot needs no display: render on the offscreen platform unless one was chosen.
    if (wantsScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vomex"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vomex, an editor of point-sampled surfaces."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Draw the view offscreen, write it to <file> (PNG) and exit."),
                                        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);

    Scene* scene = Scene::getInstance();
    scene->addObject(SampleObject::create(QStringLiteral("Sample")), true, true);

    int status = 0;
    {
        MainWindow window;
        window.resize(1280, 860);
        if (parser.isSet(screenshot)) {
            window.show();
            QApplication::processEvents();
            window.renderer()->renderNow();
            const QString file = parser.value(screenshot);
            if (!window.view()->canvas()->save(file, "PNG")) {
                std::fprintf(stderr, "vomex: cannot write the screenshot to %s\n", qPrintable(file));
                status = 1;
            } else {
                std::printf("vomex: wrote the view (%dx%d) to %s\n", window.view()->canvas()->width(),
                            window.view()->canvas()->height(), qPrintable(file));
            }
        } else {
            window.show();
            status = QApplication::exec();
        }
    }
    return status;
}
