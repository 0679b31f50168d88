#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "tests/support/scoped_override.h"
#include "tests/support/wait.h"
#include "ui/decoded_image.h"
#include "ui/dialog_style.h"
#include "ui/header_ctrl_cl.h"
#include "ui/hover_bitmap_button.h"
#include "ui/num_edit.h"
#include "ui/num_spin_ctrl.h"
#include "ui/xp_button.h"

namespace {

QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

QImage Grab(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A mouse move as the window system delivers it; the hover follows 1 ms later.
template <typename Button>
bool Hover(Button& w) {
    const QPointF centre(w.width() / 2, w.height() / 2);
    QMouseEvent move(QEvent::MouseMove, centre, w.mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    return WaitUntil([&] { return w.IsHovering(); }, Timeout::Normal);
}

void Leave(QWidget& w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
}

// Shows w in a window of its own and gives it the keyboard focus.
bool Focus(QWidget& window, QWidget& w) {
    window.show();
    window.activateWindow();
    w.setFocus();
    return WaitUntil([&] { return w.hasFocus(); }, Timeout::Short);
}

}  // namespace

// The fill starts 2 pixels in; its rows take the colour step of their
// absolute y, (y × 63) / 40, and rows past step 63 stay at 63.
TEST(XPButton, GradientRowsOfFillHeight40) {
    CXPButton button;
    button.resize(80, 44);  // fill area 76 × 40
    const QImage image = Grab(button);
    struct Row {
        int y;
        QColor colour;
    };
    const Row rows[] = {
        {0, CXPButton::kBoundary},    // the rounded boundary
        {1, QColor(255, 255, 255)},   // inside the boundary, above the fill
        {2, QColor(254, 254, 255)},   // step 3
        {39, QColor(235, 235, 243)},  // step 61
        {40, QColor(234, 234, 243)},  // step 63
        {41, QColor(234, 234, 243)},  // 64 → 63
        {42, QColor(234, 234, 243)},  // 66 → 63
        {43, CXPButton::kBoundary},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Pixel(image, 10, row.y), row.colour) << "row " << row.y;
        EXPECT_EQ(Pixel(image, 60, row.y), row.colour) << "row " << row.y;
    }
}

// The inner border: warm pens while hovered (focus or not), cool pens with
// the focus alone, none once the mouse has left.
TEST(XPButton, HoverAndFocusBorders) {
    struct Case {
        const char* name;
        bool focus;
        bool hover;
        bool leaveAfter;
        QColor left, right, top, bottom;
    };
    const QColor none = QColor();  // no border: the gradient shows
    const Case cases[] = {
        {"hover", false, true, false, CXPButton::kHoverLeft, CXPButton::kHoverRight,
         CXPButton::kHoverTop, CXPButton::kHoverBottom},
        {"focus", true, false, false, CXPButton::kFocusLeft, CXPButton::kFocusRight,
         CXPButton::kFocusTop, CXPButton::kFocusBottom},
        {"focus and hover", true, true, false, CXPButton::kHoverLeft, CXPButton::kHoverRight,
         CXPButton::kHoverTop, CXPButton::kHoverBottom},
        {"left again", false, true, true, none, none, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(200, 100);
        auto* button = new CXPButton(QString(), &window);
        button->setGeometry(10, 10, 100, 30);
        if (c.focus) {
            ASSERT_TRUE(Focus(window, *button));
        }
        if (c.hover) {
            ASSERT_TRUE(Hover(*button));
        }
        if (c.leaveAfter) Leave(*button);
        const QImage image = Grab(*button);
        const int w = 100, h = 30;
        const QColor left = Pixel(image, 3, h / 2), right = Pixel(image, w - 4, h / 2);
        const QColor top = Pixel(image, w / 4, 1), bottom = Pixel(image, w / 4, h - 2);
        if (c.left.isValid()) {
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(right, c.right);
            EXPECT_EQ(top, c.top);
            EXPECT_EQ(bottom, c.bottom);
        } else {
            for (const QColor& seen : {left, right, bottom}) {
                EXPECT_NE(seen, CXPButton::kHoverLeft);
                EXPECT_NE(seen, CXPButton::kHoverRight);
                EXPECT_NE(seen, CXPButton::kHoverBottom);
            }
            EXPECT_EQ(top, QColor(255, 255, 255));
        }
    }
}

// Over a background b a pixel shows b × (255 − alpha) / 256 + its
// premultiplied colour; pressed, the picture moves one pixel right and down.
TEST(HoverBitmapButton, BlendsPictureAndMovesItWhenPressed) {
    const uchar rgba[] = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0};
    CHoverBitmapButton button;
    button.resize(31, 31);
    button.SetBackgroundColors(QColor(246, 246, 246), QColor(128, 168, 128));
    button.SetPicture(DecodedImage::FromRgba(3, 1, rgba));
    const QImage up = Grab(button);
    const int x = (31 - 3) / 2, y = (31 - 1) / 2;
    EXPECT_EQ(Pixel(up, x, y), QColor(255, 0, 0));
    EXPECT_EQ(Pixel(up, x + 1, y), QColor(122, 122, 250));  // 246 × 127 / 256 + (0, 0, 128)
    EXPECT_EQ(Pixel(up, x + 2, y), QColor(245, 245, 245));  // fully transparent
    EXPECT_EQ(Pixel(up, 0, 0), QColor(246, 246, 246));

    button.setDown(true);
    const QImage down = Grab(button);
    EXPECT_NE(down, up);
    for (int py = 0; py < 30; ++py)
        for (int px = 0; px < 30; ++px)
            ASSERT_EQ(Pixel(down, px + 1, py + 1), Pixel(up, px, py)) << px << "," << py;

    button.setDown(false);
    ASSERT_TRUE(Hover(button));
    EXPECT_EQ(Pixel(Grab(button), 0, 0), QColor(128, 168, 128));
    Leave(button);
    EXPECT_EQ(Pixel(Grab(button), 0, 0), QColor(246, 246, 246));
}

TEST(DecodePng, TakesOnlyImagesWithAlphaAndNeverFails) {
    QTemporaryDir dir;
    QImage rgba(2, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(255, 0, 0, 255));
    rgba.setPixel(1, 0, qRgba(0, 0, 255, 128));
    ASSERT_TRUE(rgba.save(dir.filePath("rgba.png")));
    QImage palette(2, 1, QImage::Format_Indexed8);  // written as a palette with transparency
    palette.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 255, 0, 255)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    ASSERT_TRUE(palette.save(dir.filePath("palette.png")));
    QImage opaque(2, 1, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    ASSERT_TRUE(opaque.save(dir.filePath("rgb.png")));
    QFile::copy(dir.filePath("rgba.png"), dir.filePath("cut.png"));
    {
        QFile cut(dir.filePath("cut.png"));
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        cut.resize(cut.size() - 20);
    }
    QFile text(dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    const auto decoded = DecodePng(dir.filePath("rgba.png"));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->width, 2);
    ASSERT_EQ(decoded->height, 1);
    const std::vector<std::uint8_t> expected = {255, 0, 0, 0, 0, 0, 128, 127};
    EXPECT_EQ(decoded->pixels, expected);
    const auto expanded = DecodePng(dir.filePath("palette.png"));
    ASSERT_TRUE(expanded.has_value());
    EXPECT_EQ(expanded->pixels, (std::vector<std::uint8_t>{128, 0, 0, 127, 0, 255, 0, 0}));

    for (const char* name : {"rgb.png", "cut.png", "text.png", "missing.png"}) {
        EXPECT_FALSE(DecodePng(dir.filePath(name)).has_value()) << name;
    }
}

namespace {

// Skin bitmaps whose first column differs from the others, row by row.
QColor SkinColour(int which, int y) {
    return QColor(40 * which + 20, 10 * y, 200 - 5 * y);
}

void WriteSkin(const QString& folder, int which, const char* name) {
    QImage bmp(3, 24, QImage::Format_RGB32);
    bmp.fill(QColor(255, 0, 255));
    for (int y = 0; y < 24; ++y) bmp.setPixelColor(0, y, SkinColour(which, y));
    ASSERT_TRUE(bmp.save(folder + "/" + name, "BMP"));
}

}  // namespace

TEST(HeaderCtrlCl, PaintsFromFirstColumnsOfSkinBitmaps) {
    QTemporaryDir dir;
    WriteSkin(dir.path(), 0, "list_header.bmp");
    const ScopedOverride skins(&CHeaderCtrlCl::SetSkinFolder, dir.path());

    // Only the middle bitmap: the others are missing, drawn without, and
    // tried again by the next header.
    {
        CHeaderCtrlCl empty;
        EXPECT_TRUE(CHeaderCtrlCl::SkinLoaded(CHeaderCtrlCl::Skin::Middle));
        EXPECT_FALSE(CHeaderCtrlCl::SkinLoaded(CHeaderCtrlCl::Skin::Left));
        empty.resize(120, 20);
        const QImage image = Grab(empty);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(Pixel(image, x, y), SkinColour(0, y)) << x << "," << y;
    }
    WriteSkin(dir.path(), 1, "list_header_left.bmp");
    WriteSkin(dir.path(), 2, "list_header_right.bmp");

    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"", ""});
    QTreeView tree;
    tree.setModel(&model);
    auto* header = new CHeaderCtrlCl(&tree);
    EXPECT_TRUE(CHeaderCtrlCl::SkinLoaded(CHeaderCtrlCl::Skin::Left));
    EXPECT_TRUE(CHeaderCtrlCl::SkinLoaded(CHeaderCtrlCl::Skin::Right));
    header->setStretchLastSection(false);
    tree.setHeader(header);
    tree.resize(200, 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    header->resizeSection(0, 50);
    header->resizeSection(1, 40);
    EXPECT_EQ(header->height(), CHeaderCtrlCl::kHeight);
    const QImage image = Grab(*header);
    struct Column {
        int x;
        int skin;  // 0 middle, 1 left edge, 2 right edge
    };
    const Column columns[] = {{0, 0},  {48, 0}, {49, 2}, {50, 1}, {51, 0},
                              {88, 0}, {89, 2}, {90, 1}, {91, 0}, {image.width() - 1, 0}};
    for (const Column& c : columns)
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(Pixel(image, c.x, y), SkinColour(c.skin, y)) << c.x << "," << y;
}

// Every kind of bitmap file gives the same first column: those read from
// their bytes (8, 24 and 32 bits, bottom-up and top-down) and those left to
// Qt's reader (colour masks, for one); a damaged file loads nothing.
TEST(HeaderCtrlCl, ReadsTheFirstColumnOfEveryKindOfBitmap) {
    QImage rgb(3, 24, QImage::Format_RGB32);
    rgb.fill(QColor(255, 0, 255));
    for (int y = 0; y < 24; ++y) rgb.setPixelColor(0, y, SkinColour(0, y));
    QByteArray plain24;
    {
        QBuffer buffer(&plain24);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(rgb.save(&buffer, "BMP"));
    }
    ASSERT_EQ(plain24.at(28), 24);
    const auto u32 = [](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    // The same pixels stored top-down: negative height, rows reversed.
    QByteArray topDown = plain24;
    u32(topDown, 22, uint32_t(-24));
    const int stride = 12;
    for (int y = 0; y < 24; ++y)
        topDown.replace(54 + y * stride, stride, plain24.mid(54 + (23 - y) * stride, stride));
    // 32 bits a pixel, blue-green-red-unused.
    QByteArray plain32 = plain24.left(54);
    plain32[28] = 32;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 3; ++x) plain32 += plain24.mid(54 + y * stride + x * 3, 3) + '\0';
    u32(plain32, 2, uint32_t(plain32.size()));
    // 8 bits a pixel with a colour table: Qt writes one for an indexed image.
    QByteArray indexed;
    {
        QBuffer buffer(&indexed);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(rgb.convertToFormat(QImage::Format_Indexed8).save(&buffer, "BMP"));
    }
    ASSERT_EQ(indexed.at(28), 8);
    // Colour masks (compression 3) go to Qt's reader.
    QByteArray masks;
    {
        QBuffer buffer(&masks);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(rgb.convertToFormat(QImage::Format_ARGB32).save(&buffer, "BMP"));
    }
    const QByteArray damaged = "BM" + QByteArray(60, '\xff');

    struct Case {
        const char* name;
        QByteArray bytes;
        bool loads;
    };
    const Case cases[] = {
        {"24 bits", plain24, true}, {"top-down", topDown, true}, {"32 bits", plain32, true},
        {"indexed", indexed, true}, {"masks", masks, true},      {"damaged", damaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile file(dir.filePath("list_header.bmp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const ScopedOverride skins(&CHeaderCtrlCl::SetSkinFolder, dir.path());
        CHeaderCtrlCl header;
        ASSERT_EQ(CHeaderCtrlCl::SkinLoaded(CHeaderCtrlCl::Skin::Middle), c.loads);
        if (!c.loads) continue;
        header.resize(30, 20);
        const QImage image = Grab(header);
        for (int y = 0; y < 20; ++y) ASSERT_EQ(Pixel(image, 5, y), SkinColour(0, y)) << y;
    }
}

// Arrows step the field within its range; the field keeps its decimal
// places once grown; a value out of range leaves the text alone.
TEST(NumSpinCtrl, StepsItsFieldWithinTheRange) {
    struct Case {
        const char* text;
        bool up;
        const char* expected;
    };
    const Case cases[] = {
        {"1", false, "1"},
        {"10000000", true, "10000000"},
        {"41", true, "42"},
        {"not a number", true, "1"},  // read as 0, then clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QWidget window;
        auto* field = new CNumEdit(&window);
        field->setGeometry(10, 10, 100, 22);
        auto* spin = new CNumSpinCtrl(&window);
        spin->SetBuddy(field);
        spin->SetRange(1, 10000000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->setText(c.text);
        QTest::mouseClick(c.up ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(spin->geometry().left(), field->geometry().right() + 1);
    }
}

TEST(NumSpinCtrl, ArrowKeysAndRecentring) {
    CNumEdit field;
    CNumSpinCtrl spin;
    spin.SetBuddy(&field);
    spin.SetRange(0, 100);
    field.setText("5");
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.text(), "6");
    EXPECT_EQ(spin.Position(), CNumSpinCtrl::kCentre + 1);  // 0 was at the end
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(field.text(), "4");
    EXPECT_EQ(spin.Position(), CNumSpinCtrl::kCentre - 1);
}

TEST(NumEdit, SetValueGrowsDecimalPlacesAndRefusesValuesOutOfRange) {
    CNumEdit field;
    field.SetRange(0, 10);
    struct Step {
        float value;
        bool accepted;
        const char* text;
    };
    const Step steps[] = {
        {2.5f, true, "2.5"},   {3.0f, true, "3.0"},   {11.0f, false, "3.0"},
        {-1.0f, false, "3.0"}, {0.25f, true, "0.25"}, {7.0f, true, "7.00"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(field.SetValue(s.value), s.accepted) << s.value;
        EXPECT_EQ(field.text(), s.text) << s.value;
    }
    EXPECT_FALSE(field.SetValue(std::numeric_limits<float>::quiet_NaN()));

    CNumEdit big;  // an exponent form without "." leaves the places alone
    EXPECT_TRUE(big.SetValue(10000000.0f));
    EXPECT_EQ(big.text(), "10000000");
}

// The dialog look: the dialog's colour under the controls, group boxes and
// untitled boxes framed in grey with the title on the frame's top line, the
// contents inside the frame, and the controls on the desktop's colours.
TEST(DialogStyle, FramesBoxesAndPaintsOnlyTheBackground) {
    QDialog dialog;
    ApplyDialogStyle(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral("Title"), &dialog);
    auto* inGroup = new QLabel(QStringLiteral("inside"), group);
    (new QVBoxLayout(group))->addWidget(inGroup);
    QFrame* untitled = MakeUntitledBox(&dialog);
    (new QVBoxLayout(untitled))->addWidget(new QLabel(QStringLiteral("inside"), untitled));
    auto* field = new QLineEdit(&dialog);
    layout->addWidget(group);
    layout->addWidget(untitled);
    layout->addWidget(field);
    dialog.resize(300, 220);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shot = dialog.grab().toImage();
    const auto at = [&](QWidget* w, int x, int y) {
        const QPoint p = w->mapTo(&dialog, QPoint(x, y));
        return shot.pixelColor(int(p.x() * shot.devicePixelRatio()),
                               int(p.y() * shot.devicePixelRatio()));
    };
    const QColor frame(200, 200, 200), background(246, 246, 246);
    EXPECT_EQ(at(&dialog, 2, 2), background);
    EXPECT_EQ(at(group, 0, group->height() / 2), frame);
    EXPECT_EQ(at(group, group->width() - 1, group->height() / 2), frame);
    EXPECT_EQ(at(group, group->width() / 2, 8), frame);  // the top line, right of the title
    EXPECT_EQ(at(group, 9, 8), background);              // its gap left of the title
    EXPECT_EQ(at(group, group->width() / 2, group->height() - 1), frame);
    EXPECT_EQ(at(group, group->width() / 2, group->height() / 2), background);
    EXPECT_GE(inGroup->geometry().top(), 19);
    EXPECT_EQ(at(untitled, 0, untitled->height() / 2), frame);
    EXPECT_EQ(at(untitled, untitled->width() / 2, 0), frame);
    EXPECT_EQ(untitled->contentsRect(), untitled->rect().adjusted(1, 1, -1, -1));
    // A control that fills itself keeps the desktop's window colour.
    EXPECT_EQ(field->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));
}
