#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ui/menu_ex.h"

namespace {

const MenuTemplate kMenu = {
    MenuPopup("&File",
              {MenuCommand(1000, "Re&cord"), MenuSeparator(), MenuCommand(32778, "&Exit")}),
    MenuPopup("&Tools",
              {MenuCommand(32781, "Fennick"), MenuPopup("Fennick", {MenuCommand(5, "Deep")}),
               MenuCommand(32782, "&Options", MenuState::Checked),
               MenuCommand(32783, "Locked", MenuState::Grayed)}),
    MenuCommand(32795, "Upgrade"),
};

CMenuEx& Submenu(const CMenuEx& menu, int position) {
    return *menu.Items()[position]->submenu;
}

std::shared_ptr<CMenuImageList> RedImages(QSize size, int count) {
    auto list = std::make_shared<CMenuImageList>(size);
    QImage strip(size.width() * count, size.height(), QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 0));
    list->Add(strip);
    return list;
}

int CountDark(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 100) ++n;
    return n;
}

int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

}  // namespace

TEST(MenuEx, BuildsTheBarFromTheDescriptionAndDispatchesById) {
    CMenuEx menu;
    ASSERT_TRUE(menu.LoadMainMenu(kMenu));
    ASSERT_NE(menu.MenuBar(), nullptr);
    ASSERT_EQ(menu.MenuBar()->actions().size(), 3);
    EXPECT_EQ(menu.MenuBar()->actions()[0]->text(), "&File");
    ASSERT_EQ(menu.Items().size(), 3u);
    EXPECT_TRUE(menu.Items()[0]->isSubmenu);
    EXPECT_EQ(Submenu(menu, 0).Menu()->actions().size(), 3);
    EXPECT_TRUE(Submenu(menu, 0).Items()[1]->IsSeparator());
    EXPECT_FALSE(menu.FindCommand(32783)->isEnabled());
    EXPECT_TRUE(menu.IsCommandChecked(32782));

    QSignalSpy commands(&menu, &CMenuEx::Command);
    for (int id : {1000, 5, 32795}) menu.FindCommand(id)->trigger();
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands[0][0].toInt(), 1000);
    EXPECT_EQ(commands[1][0].toInt(), 5);  // from a submenu of a submenu
    EXPECT_EQ(commands[2][0].toInt(), 32795);
    EXPECT_EQ(menu.FindCommand(32795)->data().toInt(), 32795);
}

// Widths: text + 10 for a command, + 25 for a submenu; heights 2; then the
// image size (20 × 20 without images); a separator is 10 high and no wider.
TEST(MenuEx, MeasuresItemsByTheirRecords) {
    CMenuEx menu;
    ASSERT_TRUE(menu.LoadMainMenu(kMenu));
    CMenuEx& tools = Submenu(menu, 1);
    const QSize command = tools.MeasureMenuItem(*tools.Items()[0]);
    const QSize submenu = tools.MeasureMenuItem(*tools.Items()[1]);
    EXPECT_EQ(submenu.width() - command.width(), 15);
    EXPECT_EQ(command.width(),
              QFontMetrics(QApplication::font()).horizontalAdvance("Fennick") + 30);
    EXPECT_EQ(command.height(), 22);
    EXPECT_EQ(Submenu(menu, 0).MeasureMenuItem(*Submenu(menu, 0).Items()[1]), QSize(0, 10));

    menu.SetImageList(RedImages(QSize(16, 14), 2));
    EXPECT_EQ(tools.MeasureMenuItem(*tools.Items()[0]).height(), 2 + 14);
    EXPECT_EQ(tools.IconSize(), QSize(16, 14));
    // The drop-down lays its items out at the measured height.
    QMenu* drop = tools.Menu();
    EXPECT_EQ(drop->actionGeometry(drop->actions()[0]).height(), 16);
    EXPECT_EQ(drop->actionGeometry(drop->actions()[0]).width(),
              drop->actionGeometry(drop->actions()[1]).width());  // one column width
    QMenu* file = Submenu(menu, 0).Menu();
    EXPECT_EQ(file->actionGeometry(file->actions()[1]).height(), 10);  // the separator
}

TEST(MenuEx, ImageIndexesLaterEntryWinsAndNeedAnImageList) {
    CMenuEx menu;
    ASSERT_TRUE(menu.LoadMainMenu(kMenu));
    const int ids[] = {32781, 5, 1000, 32781};
    menu.SetImageIndexes(ids, 4);
    EXPECT_EQ(Submenu(menu, 1).Items()[0]->imageIndex, -1);  // no image list yet

    menu.SetImageList(RedImages(QSize(20, 20), 4));
    menu.SetImageIndexes(ids, 4);
    struct Expect {
        const MenuItemRecord* item;
        int index;
    };
    const Expect expected[] = {
        {Submenu(menu, 1).Items()[0].get(), 3},              // 32781 twice: the later
        {Submenu(Submenu(menu, 1), 1).Items()[0].get(), 1},  // 5, two levels down
        {Submenu(menu, 0).Items()[0].get(), 2},              // 1000
        {Submenu(menu, 0).Items()[2].get(), -1},             // 32778 not listed
        {Submenu(menu, 1).Items()[1].get(), -1},             // the submenu item itself
    };
    for (const Expect& e : expected)
        EXPECT_EQ(e.item->imageIndex, e.index) << e.item->text.toStdString();
}

// A strip given as a file is cut when the list is first counted or drawn,
// in its place among the strips added; an unreadable file adds nothing.
TEST(MenuEx, ImageFilesAreReadWhenFirstUsed) {
    QTemporaryDir dir;
    QImage blue(40, 20, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    const QString path = dir.filePath("strip.png");
    ASSERT_TRUE(blue.save(path));
    CMenuImageList list(QSize(20, 20));
    list.AddFile(path);
    list.AddFile(dir.filePath("missing.png"));
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    EXPECT_EQ(list.Add(red), 2);  // after the file's two
    ASSERT_EQ(list.Count(), 3);
    QImage canvas(60, 20, QImage::Format_RGB32);
    QPainter painter(&canvas);
    for (int i = 0; i < 3; ++i) list.Draw(painter, i, QPoint(20 * i, 0));
    painter.end();
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(canvas.pixelColor(30, 10), QColor(0, 0, 255));
    EXPECT_EQ(canvas.pixelColor(50, 10), QColor(255, 0, 0));
}

TEST(MenuEx, FreesItsMenusAndImageListsOnRebuildAndDestruction) {
    std::weak_ptr<CMenuImageList> images;
    QPointer<QMenuBar> oldBar;
    QPointer<QMenu> oldDrop;
    {
        CMenuEx menu;
        ASSERT_TRUE(menu.LoadMainMenu(kMenu));
        auto list = RedImages(QSize(20, 20), 1);
        images = list;
        menu.SetImageList(std::move(list));
        oldBar = menu.MenuBar();
        oldDrop = Submenu(menu, 1).Menu();
        ASSERT_TRUE(menu.LoadMainMenu(kMenu));
        EXPECT_TRUE(oldBar.isNull());
        EXPECT_TRUE(oldDrop.isNull());
        EXPECT_TRUE(images.expired());

        auto again = RedImages(QSize(20, 20), 1);
        images = again;
        menu.SetImageList(std::move(again));
        EXPECT_FALSE(images.expired());
        oldBar = menu.MenuBar();
    }
    EXPECT_TRUE(oldBar.isNull());
    EXPECT_TRUE(images.expired());
}

// Drawn through the real drop-down: an item is selected as the mouse would
// select it, then the menu's pixels are grabbed.
TEST(MenuEx, DrawsStatesOfItems) {
    QWidget window;
    CMenuEx menu(&window);
    ASSERT_TRUE(menu.LoadMainMenu(kMenu));
    menu.SetImageList(RedImages(QSize(20, 20), 1));
    const int withImage[] = {32782, 32783, 32781};
    menu.SetImageIndexes(withImage, 3);  // images 0, 1 (none there) and 2 (none)
    const int redFirst[] = {32782};
    menu.SetImageIndexes(redFirst, 1);

    QMenu* drop = Submenu(menu, 1).Menu();
    drop->popup(QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drop));

    struct Case {
        const char* name;
        int position;
        bool select;
        bool highlight;  // framed highlight drawn
        bool grayText;
        bool checkBox;  // check-mark box in the icon column
        bool image;     // red image in the icon column
    };
    const Case cases[] = {
        {"checked item with an image", 2, false, false, false, true, false},
        {"checked item selected", 2, true, true, false, true, false},
        {"disabled item selected", 3, true, false, true, false, false},
        {"enabled item selected", 0, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* action = drop->actions()[c.position];
        drop->setActiveAction(c.select ? action : nullptr);
        const QImage image = drop->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect r = drop->actionGeometry(action);
        const QRect box(r.left() + 1, r.top() + 1, 20, 20);
        const QRect textArea(r.left() + 30, r.top(), r.width() - 45, r.height());
        EXPECT_EQ(image.pixelColor(r.right() - 2, r.top()) == CMenuEx::kFrame, c.highlight);
        EXPECT_EQ(image.pixelColor(r.right() - 2, r.center().y()) ==
                      (c.highlight ? CMenuEx::kHighlight : CMenuEx::kBackground),
                  true);
        EXPECT_EQ(CountColour(image, textArea, CMenuEx::kGrayText) > 0, c.grayText);
        EXPECT_EQ(image.pixelColor(box.topLeft()) == CMenuEx::kFrame, c.checkBox);
        EXPECT_EQ(CountColour(image, box, QColor(255, 0, 0)) > 0, c.image);
        if (c.checkBox) {
            // The mark itself: dark pixels inside the box.
            EXPECT_GT(CountColour(image, box.adjusted(1, 1, -1, -1), CMenuEx::kHighlight), 100);
            EXPECT_GT(CountDark(image, box.adjusted(1, 1, -1, -1)), 3);
        }
    }
    // The same item unchecked shows its image.
    menu.CheckCommand(32782, false);
    drop->setActiveAction(nullptr);
    const QImage image = drop->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = drop->actionGeometry(drop->actions()[2]);
    EXPECT_EQ(CountColour(image, QRect(r.left() + 1, r.top() + 1, 20, 20), QColor(255, 0, 0)), 400);
    drop->close();
}
