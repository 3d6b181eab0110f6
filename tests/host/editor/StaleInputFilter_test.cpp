#include "StaleInputFilter.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A widget that writes down the mouse events it gets.
class MouseRecorder final : public QWidget
{
public:
    explicit MouseRecorder(QWidget* parent) : QWidget(parent) { setMinimumSize(80, 60); }
    QStringList calls;

protected:
    void mousePressEvent(QMouseEvent*) override { calls << "press"; }
    void mouseMoveEvent(QMouseEvent*) override { calls << "move"; }
    void mouseReleaseEvent(QMouseEvent*) override { calls << "release"; }
};

// A window whose input arrives as the window system's does: posted to its QWindow, to be delivered when the
// event loop comes round.
class StaleInputFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton("button", &window);
        field = new QLineEdit(&window);
        recorder = new MouseRecorder(&window);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addWidget(recorder);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }

    void postMouse(QEvent::Type type, QWidget* on, Qt::MouseButtons buttons)
    {
        const QPointF at = on->mapTo(&window, on->rect().center());
        const Qt::MouseButton pressed = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QCoreApplication::postEvent(window.windowHandle(), new QMouseEvent(type, at, window.mapToGlobal(at),
                                                                           pressed, buttons, Qt::NoModifier));
    }
    void postClick(QWidget* on)
    {
        postMouse(QEvent::MouseButtonPress, on, Qt::LeftButton);
        postMouse(QEvent::MouseButtonRelease, on, Qt::NoButton);
    }
    void postKey(QEvent::Type type, Qt::Key key, const QString& text)
    {
        QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(type, key, Qt::NoModifier, text));
    }
    // Runs during from the event loop, then keeps the GUI thread busy for blockMs, as a long operation does,
    // and lets the loop deliver what was queued.
    void blockWith(int blockMs, const std::function<void()>& during)
    {
        QTimer::singleShot(0, [&] {
            during();
            QThread::msleep(blockMs);
        });
        QTest::qWait(blockMs + 300);
    }

    StaleInputFilter filter;
    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    MouseRecorder* recorder = nullptr;
    int clicks = 0;
};

// The longest time the event loop took to come round while it lives, measured by a timer that ticks as
// often as it can.
class LongestLoopGap final
{
public:
    LongestLoopGap()
    {
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout,
                         [this] { longest = std::max(longest, sinceTick.restart()); });
        ticks.start();
        sinceTick.start();
    }
    qint64 ms() const { return std::max(longest, sinceTick.elapsed()); }

private:
    QTimer ticks;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
};

TEST_F(StaleInputFilterTest, AClickMadeWhileTheWindowWasFrozenIsDroppedAndOneMadeInAMomentKept)
{
    struct Case
    {
        const char* name;
        int blockMs;
        int clicks;
    };
    const Case cases[] = {{"no block", 0, 1},
                          {"a block too short to notice", StaleInputFilter::blockedMs / 5, 1},
                          {"a long block", StaleInputFilter::blockedMs + 150, 0}};
    // A click must be kept when the loop came round within the threshold less a heartbeat. On a loaded
    // machine the test itself may stall longer, and the filter then rightly drops the click: such a try
    // shows nothing, and is made again.
    const qint64 stalled = StaleInputFilter::blockedMs - 100;
    for (const Case& c : cases) {
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            clicks = 0;
            qint64 duringGap = 0, afterGap = 0;
            {
                const LongestLoopGap gap;
                blockWith(c.blockMs, [&] { postClick(button); });
                duringGap = gap.ms();
            }
            const int during = clicks;
            // What comes after the frozen time is the user's again.
            {
                const LongestLoopGap gap;
                postClick(button);
                QTest::qWait(50);
                afterGap = gap.ms();
            }
            if ((c.clicks > 0 && duringGap > stalled) || afterGap > stalled)
                continue;
            shown = true;
            EXPECT_EQ(during, c.clicks) << c.name;
            EXPECT_EQ(clicks, c.clicks + 1) << c.name;
        }
        EXPECT_TRUE(shown) << c.name << ": the test's event loop stalled in every try";
    }
}

TEST_F(StaleInputFilterTest, TheRestOfADroppedGestureAndKeyGoTooWhatTheProgramSendsStays)
{
    blockWith(StaleInputFilter::blockedMs + 150, [&] {
        postMouse(QEvent::MouseButtonPress, recorder, Qt::LeftButton);
        postKey(QEvent::KeyPress, Qt::Key_A, "a");
    });
    EXPECT_EQ(recorder->calls, QStringList());
    EXPECT_EQ(field->text(), "");
    // The drag and the key end after the window came back: their ends are dropped too.
    postMouse(QEvent::MouseMove, recorder, Qt::LeftButton);
    postMouse(QEvent::MouseButtonRelease, recorder, Qt::NoButton);
    postKey(QEvent::KeyRelease, Qt::Key_A, "a");
    QTest::qWait(50);
    EXPECT_EQ(recorder->calls, QStringList());
    // A new gesture and a new key are not.
    postMouse(QEvent::MouseButtonPress, recorder, Qt::LeftButton);
    postMouse(QEvent::MouseButtonRelease, recorder, Qt::NoButton);
    postKey(QEvent::KeyPress, Qt::Key_B, "b");
    QTest::qWait(50);
    EXPECT_EQ(recorder->calls, QStringList({"press", "release"}));
    EXPECT_EQ(field->text(), "b");

    // Events sent straight to a widget, as the program's own are, pass whenever they come.
    QTimer::singleShot(0, [&] {
        QThread::msleep(StaleInputFilter::blockedMs + 150);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QTest::qWait(StaleInputFilter::blockedMs + 450);
    EXPECT_EQ(clicks, 1);
}

} // namespace
