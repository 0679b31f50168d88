#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/program_under_test.h"
#include "tests/support/wait.h"
#include "tests/support/x_windows.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Each program's main window as the desktop sees it, beside its menu entry:
// the task bar groups a window with the entry whose StartupWMClass is the
// window's class, and shows the icon the window carries.

namespace {

// The value of a key of the [Desktop Entry] group; empty when missing.
QString EntryValue(const QString& program, const QString& key) {
    QFile entry(QStringLiteral(VELQUIN_SOURCE_DIR "/resources/desktop/%1.desktop").arg(program));
    if (!entry.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith(key.toUtf8() + "=")) return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

// The window's WM_CLASS: instance and class names.
std::pair<QString, QString> ClassOf(Display* dpy, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint)) return {};
    std::pair<QString, QString> names{QString::fromLatin1(hint.res_name),
                                      QString::fromLatin1(hint.res_class)};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

// The images of _NET_WM_ICON by width (square icons), as non-premultiplied ARGB.
std::map<int, QImage> IconsOf(Display* dpy, Window w) {
    std::map<int, QImage> icons;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 1L << 24, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
        !data) {
        return icons;
    }
    // Format 32 comes as longs: width, height, then width * height pixels, again and again.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (size_t i = 0; i + 2 <= count;) {
        const size_t width = items[i], height = items[i + 1];
        i += 2;
        if (width == 0 || height == 0 || width > 1024 || height > 1024 ||
            i + width * height > count)
            break;
        QImage image(int(width), int(height), QImage::Format_ARGB32);
        for (size_t y = 0; y < height; ++y)
            for (size_t x = 0; x < width; ++x)
                image.setPixel(int(x), int(y), QRgb(items[i + y * width + x] & 0xFFFFFFFFu));
        i += width * height;
        if (width == height) icons[int(width)] = image;
    }
    XFree(data);
    return icons;
}

// The icon theme's picture of the program at this size.
QImage ThemeIcon(const QString& program, int size) {
    return QImage(QStringLiteral(VELQUIN_SOURCE_DIR "/resources/icons/hicolor/%1x%1/apps/%2.png")
                      .arg(size)
                      .arg(program))
        .convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of a channel between two pictures of one size,
// compared premultiplied: the window's copy has been premultiplied and back,
// which changes the colour of nearly transparent pixels; -1 when the sizes
// differ.
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < pa.height(); ++y) {
        for (int x = 0; x < pa.width(); ++x) {
            const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest,
                                   std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    }
    return largest;
}

// Started as the menu entry would start it, each program's window has the
// entry's StartupWMClass as both names of its class, and carries the icon
// theme's own pictures of the program at 16 and 48 pixels (not a larger
// one scaled down), which the window manager and task bar show.
TEST(DesktopEntry, EachWindowHasItsEntrysClassAndTheThemesIcon) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XWindows windows;
    ASSERT_TRUE(windows.ok());
    const std::pair<const char*, const char*> programs[] = {{"orrindel", "Orrindel"},
                                                            {"corvane", "Corvane"},
                                                            {"fennick", "Fennick"},
                                                            {"sapphel", "Sapphel"}};
    for (const auto& [name, title] : programs) {
        SCOPED_TRACE(name);
        const QString program = QString::fromLatin1(name);
        const QString wmClass = EntryValue(program, "StartupWMClass");
        ASSERT_EQ(wmClass, program);
        ASSERT_EQ(EntryValue(program, "Icon"), program);

        ProgramUnderTest run(QStringLiteral(VELQUIN_PROGRAM_DIR "/") + program);
        ASSERT_TRUE(run.Ok());
        run.ForwardErrors(true);
        QProcess* process = run.Start();
        ASSERT_TRUE(process->waitForStarted(TimeoutMs(Timeout::Program)));
        const unsigned long main = windows.WaitForWindowOfPid(
            process->processId(),
            [&](unsigned long w) { return windows.Title(w) == QLatin1String(title); },
            Timeout::Program);
        ASSERT_NE(main, 0u) << "no main window";

        EXPECT_EQ(ClassOf(dpy, main), std::make_pair(wmClass, wmClass));
        // The program's icon is set once the window has painted, a moment
        // after it is mapped.
        WaitUntil(
            [&] {
                const std::map<int, QImage> now = IconsOf(dpy, main);
                return now.count(16) && now.count(48);
            },
            Timeout::Normal);
        const std::map<int, QImage> icons = IconsOf(dpy, main);
        for (int size : {16, 48}) {
            SCOPED_TRACE(size);
            const QImage theme = ThemeIcon(program, size);
            ASSERT_FALSE(theme.isNull());
            ASSERT_TRUE(icons.count(size)) << "no icon of this size on the window";
            const int difference = LargestDifference(icons.at(size), theme);
            EXPECT_TRUE(difference >= 0 && difference <= 1) << difference;
        }

        windows.Close(main);
        ASSERT_TRUE(process->waitForFinished(TimeoutMs(Timeout::Program)));
        EXPECT_EQ(process->exitCode(), 0);
    }
    XCloseDisplay(dpy);
}

}  // namespace
