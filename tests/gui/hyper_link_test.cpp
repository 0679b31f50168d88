#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "platform/shell_open.h"
#include "tests/support/scoped_override.h"
#include "tests/support/wait.h"
#include "ui/hyper_link.h"

namespace {

// Pixels exactly in colour: the underline is drawn in the text colour.
int CountColour(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Opened {
    QStringList urls;
    const ScopedOverride opener{&SetUrlOpener, [this](const QString& url) {
                                    urls << url;
                                    return true;
                                }};
};

// A window with one link placed by hand, shown.
struct LinkWindow {
    QWidget window;
    CHyperLink* link;
    explicit LinkWindow(const QString& text) {
        window.resize(300, 120);
        link = new CHyperLink(text, &window);
        link->setGeometry(20, 40, 250, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

TEST(HyperLink, TakesItsAddressFromItsTextAndFitsTheText) {
    LinkWindow w("https://www.velquin.example/");
    CHyperLink& link = *w.link;
    EXPECT_EQ(link.Url(), "https://www.velquin.example/");
    EXPECT_EQ(link.toolTip(), link.Url());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link.font().underline());
    const QFontMetrics fm(link.font());
    // Vertically centred in its old rectangle, left-aligned, text-sized.
    EXPECT_EQ(link.geometry(),
              QRect(20, 40 + (30 - fm.height()) / 2, fm.horizontalAdvance(link.text()),
                    30 - 2 * ((30 - fm.height()) / 2)));
    EXPECT_GT(CountColour(Grab(link), CHyperLink::kLinkColour), 10);
}

// Moving off the link returns it at once to its colour (link, or visited
// once clicked): while hovered it holds the mouse, so it sees that move.
TEST(HyperLink, LeavingReturnsTheColourAtOnce) {
    for (bool visited : {false, true}) {
        SCOPED_TRACE(visited ? "visited" : "not visited");
        LinkWindow w("www.velquin.example");
        CHyperLink& link = *w.link;
        link.SetVisited(visited);
        const QColor rest = visited ? CHyperLink::kVisitedColour : CHyperLink::kLinkColour;
        const QColor hover = QApplication::palette().color(QPalette::Highlight);

        QTest::mouseMove(&link, QPoint(3, link.height() / 2));
        ASSERT_TRUE(WaitUntil([&] { return link.IsHovering(); }, Timeout::Normal));
        EXPECT_EQ(QWidget::mouseGrabber(), &link);
        EXPECT_EQ(link.CurrentColour(), hover);
        EXPECT_GT(CountColour(Grab(link), hover), 10);

        QTest::mouseMove(&w.window, QPoint(5, 5));
        ASSERT_TRUE(WaitUntil([&] { return !link.IsHovering(); }, Timeout::Normal));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(link.CurrentColour(), rest);
        const QImage image = Grab(link);
        EXPECT_GT(CountColour(image, rest), 10);
        EXPECT_EQ(CountColour(image, hover), 0);
    }
}

TEST(HyperLink, ClickOpensTheAddressAndMarksItVisited) {
    Opened opened;
    LinkWindow given("https://www.velquin.example/");
    QTest::mouseClick(given.link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(opened.urls, QStringList{"https://www.velquin.example/"});
    EXPECT_TRUE(given.link->IsVisited());

    // A failing handler still leaves the link visited.
    const ScopedOverride failing(&SetUrlOpener, [&](const QString& url) {
        opened.urls << url;
        return false;
    });
    CHyperLink late("Help");  // an address set before it is shown is kept
    late.SetUrl("https://www.velquin.example/help-Orrindel.html");
    late.resize(100, 20);
    late.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    QTest::mouseClick(&late, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened.urls.last(), "https://www.velquin.example/help-Orrindel.html");
    EXPECT_EQ(late.text(), "Help");
    EXPECT_TRUE(late.IsVisited());
    QTest::mouseMove(&late, QPoint(-20, -20));
    ASSERT_TRUE(WaitUntil([&] { return !late.IsHovering(); }, Timeout::Normal));
    EXPECT_EQ(late.CurrentColour(), CHyperLink::kVisitedColour);
}
