#include "ui/header_ctrl_cl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdint>
#include <utility>

#include "platform/file_read.h"
#include "platform/folders.h"

namespace {

struct SkinBitmaps {
    QString folder;    // empty: <program folder>/Skin
    QImage column[3];  // first pixel column of middle, left, right; null until loaded
};

SkinBitmaps& Skins() {
    static SkinBitmaps skins;
    return skins;
}

// A skin bitmap is a strip a few pixels wide; a file larger than this is
// not one (and a pipe or a device is never read).
constexpr qint64 kSkinFileLimit = 64 << 20;

const char* const kSkinFiles[3] = {"list_header.bmp", "list_header_left.bmp",
                                   "list_header_right.bmp"};

// Little-endian fields of a bitmap file.
uint32_t U32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
uint16_t U16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}

// The first pixel column of an uncompressed bitmap file of 8, 24 or 32 bits
// a pixel, read straight from its bytes; null for any other kind. Qt's image
// reader would first look through every image plugin installed, which costs
// more than a millisecond of the program's start.
QImage FirstColumnOfPlainBitmap(const QByteArray& file) {
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const qint64 size = file.size();
    if (size < 54 || data[0] != 'B' || data[1] != 'M') return {};
    const qint64 bits = U32(data + 10);
    const qint64 infoSize = U32(data + 14);
    const auto width = qint64(int32_t(U32(data + 18)));
    const auto height = qint64(int32_t(U32(data + 22)));
    const int depth = U16(data + 28);
    const uint32_t compression = U32(data + 30);
    if (infoSize < 40 || width < 1 || height == 0 || compression != 0) return {};
    if (depth != 8 && depth != 24 && depth != 32) return {};
    const qint64 rows = height < 0 ? -height : height;
    const qint64 stride = (width * depth + 31) / 32 * 4;
    if (rows > 65535 || bits < 14 + infoSize || bits + rows * stride > size) return {};
    // An 8-bit bitmap's colour table follows its header, blue-green-red-0.
    qint64 colours = U32(data + 46);
    if (depth == 8 && (colours == 0 || colours > 256)) colours = 256;
    const qint64 table = 14 + infoSize;
    if (depth == 8 && table + colours * 4 > bits) return {};

    QImage column(1, int(rows), QImage::Format_RGB32);
    for (qint64 y = 0; y < rows; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const uchar* px = data + bits + (height > 0 ? rows - 1 - y : y) * stride;
        if (depth == 8) {
            if (*px >= colours) return {};
            px = data + table + *px * 4;
        }
        column.setPixel(0, int(y), qRgb(px[2], px[1], px[0]));
    }
    return column;
}

void LoadMissingSkins() {
    SkinBitmaps& s = Skins();
    const QString folder = s.folder.isEmpty() ? ProgramFolder() + "/Skin" : s.folder;
    for (int i = 0; i < 3; ++i) {
        if (!s.column[i].isNull()) continue;
        QByteArray bytes;
        if (ReadRegularFile(folder + "/" + kSkinFiles[i], kSkinFileLimit, &bytes) != FileRead::Ok)
            continue;
        s.column[i] = FirstColumnOfPlainBitmap(bytes);
        if (!s.column[i].isNull()) continue;
        // Compressed, with colour masks, or of another depth: Qt reads it.
        const QImage image = QImage::fromData(bytes, "BMP");
        if (image.isNull() || image.width() < 1) continue;
        s.column[i] = image.copy(0, 0, 1, image.height()).convertToFormat(QImage::Format_RGB32);
    }
}

// The dialog font at the largest size whose line is at most height pixels.
QFont HeaderFont(int height) {
    QFont font = QApplication::font();
    for (int px = height; px > 4; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).height() <= height) break;
    }
    return font;
}

// Copies a 1-pixel column of a skin bitmap to (x, top), h pixels high (as
// far as the bitmap reaches); a bitmap not loaded copies nothing.
void CopyColumn(QPainter& p, const QImage& column, int x, int top, int h) {
    if (column.isNull() || h <= 0) return;
    p.drawImage(QPoint(x, top), column, QRect(0, 0, 1, std::min(h, column.height())));
}

}  // namespace

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    LoadMissingSkins();
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

CHeaderCtrlCl::~CHeaderCtrlCl() = default;

bool CHeaderCtrlCl::SkinLoaded(Skin which) {
    return !Skins().column[int(which)].isNull();
}

QString CHeaderCtrlCl::SetSkinFolder(const QString& folder) {
    SkinBitmaps& s = Skins();
    QString previous = std::exchange(s.folder, folder);
    for (QImage& c : s.column) c = QImage();
    return previous;
}

QSize CHeaderCtrlCl::sizeHint() const {
    // The sections' own length, not Qt's hint: that measures every title in
    // a bold font the header never draws with, loading that font for it.
    return QSize(length(), height_);
}

QSize CHeaderCtrlCl::minimumSizeHint() const {
    return QSize(QHeaderView::minimumSizeHint().width(), height_);
}

void CHeaderCtrlCl::paintEvent(QPaintEvent*) {
    QWidget* target = viewport();
    const QSize client = target->size();
    if (client.isEmpty()) return;
    // Drawn in memory, then copied to the window in one piece. Pixels no
    // bitmap covers stay as a fresh memory bitmap has them: black.
    QImage canvas(client, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    const SkinBitmaps& s = Skins();
    const QImage& middle = s.column[0];
    const QImage& leftEdge = s.column[1];
    const QImage& rightEdge = s.column[2];

    static const QFont font = HeaderFont(kFontHeight);
    const QFontMetrics fm(font);

    int lastRight = 0, lastTop = 0, lastHeight = client.height();
    int items = 0;
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (logical < 0 || isSectionHidden(logical)) continue;
        const int l = sectionViewportPosition(logical);
        const int rt = l + sectionSize(logical);
        const int t = 0, b = client.height();
        int x = l;
        if (items > 0 && rt - l > 0) {
            CopyColumn(p, leftEdge, x, t, b - t);
            ++x;
        }
        for (; x < rt - 1; ++x) CopyColumn(p, middle, x, t, b - t);
        if (rt - l > 1) CopyColumn(p, rightEdge, rt - 1, t, b - t);

        const QString text =
            model()
                ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString().left(255)
                : QString();
        QRect box(QPoint(l + 3, t), QPoint(rt - 1, b - 1));
        box.translate(0, (box.height() - fm.height()) / 2);
        p.save();
        p.setFont(font);
        p.setPen(textColour_);
        p.setClipRect(box);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text);
        p.restore();

        lastRight = rt;
        lastTop = t;
        lastHeight = b - t;
        ++items;
    }

    if (items == 0) {
        for (int x = 0; x < client.width(); ++x) CopyColumn(p, middle, x, 0, client.height());
    } else if (lastRight < client.width()) {
        CopyColumn(p, leftEdge, lastRight, lastTop, lastHeight);
        for (int x = lastRight + 1; x < client.width(); ++x)
            CopyColumn(p, middle, x, lastTop, lastHeight);
    }
    p.end();
    QPainter(target).drawImage(0, 0, canvas);
}
