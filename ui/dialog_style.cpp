#include "ui/dialog_style.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QIconEngine>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace {

// One brush for the life of the process, shared by every dialog.
const QBrush& BackgroundBrush() {
    static const QBrush brush(QColor(246, 246, 246));
    return brush;
}

const QString& UntitledBoxName() {
    static const QString name = QStringLiteral("untitledBox");
    return name;
}

// An icon made when it is first drawn or measured. The menu bar's overflow
// button asks for its icon when the menu bar is made, and the style reads
// the icon's files then: the first image a process decodes costs Qt's look
// through its image plugins, on the way to the window's first showing, for a
// button that shows only when the window is too narrow for its menus.
class DeferredIconEngine : public QIconEngine {
  public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    const QIcon& Icon() {
        if (!icon_) icon_ = make_();
        return *icon_;
    }

    std::function<QIcon()> make_;
    std::optional<QIcon> icon_;
};

// Group boxes and untitled boxes as the dialogs draw them: a 1-pixel grey
// frame with rounded corners and no fill, the title in the dialog's font on
// the frame's top line, a little in from the left. Everything else is the
// application style's. A proxy style costs nothing per widget, where a style
// sheet would put every control of every dialog through its rule matching.
class DialogStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    // The frame starts this far below the box's top, so the title's middle
    // sits on it; the contents keep this much room inside the frame.
    static constexpr int kFrameTop = 8;
    static constexpr int kPaddingTop = 10;
    static constexpr int kPadding = 4;
    static constexpr int kTitleLeft = 8;
    static constexpr int kTitlePadding = 3;
    static constexpr int kRadius = 2;
    static constexpr QColor kFrameColor{200, 200, 200};

    static void DrawFrame(QPainter* p, const QRect& r) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(QPen(kFrameColor, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p->restore();
    }

    static bool IsUntitledBox(const QWidget* w) {
        return w && w->objectName() == UntitledBoxName() && qobject_cast<const QFrame*>(w);
    }

    QRect TitleRect(const QStyleOptionGroupBox* box) const {
        if (box->text.isEmpty()) return {};
        // Room for a space beside the text, which sits in the middle.
        const int width = box->fontMetrics.size(Qt::TextShowMnemonic, box->text + u' ').width() +
                          2 * kTitlePadding;
        return QRect(box->rect.left() + kTitleLeft, box->rect.top(), width,
                     box->fontMetrics.height());
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (cc != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect frame = box->rect.adjusted(0, kFrameTop, 0, 0);
        switch (sc) {
            case SC_GroupBoxFrame:
                return frame;
            case SC_GroupBoxContents:
                return frame.adjusted(1 + kPadding, 1 + kPaddingTop, -1 - kPadding, -1 - kPadding);
            case SC_GroupBoxLabel:
                return TitleRect(box);
            default:
                return QProxyStyle::subControlRect(cc, opt, sc, w);
        }
    }

    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (ct != CT_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::sizeFromContents(ct, opt, size, w);
        // The title's line and the frame around the contents.
        return QSize(kTitleLeft + size.width() + 2 * kTitlePadding + 1 + kPadding,
                     kFrameTop + 2 + kPaddingTop + kPadding);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
        if (cc != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
            QProxyStyle::drawComplexControl(cc, opt, p, w);
            return;
        }
        const QRect title = TitleRect(box);
        p->save();
        if (!title.isEmpty()) {
            // The frame's line stops either side of the title.
            p->setClipRegion(QRegion(box->rect).subtracted(title));
        }
        DrawFrame(p, subControlRect(cc, opt, SC_GroupBoxFrame, w));
        p->restore();
        if (!title.isEmpty()) {
            const QRect text = title.adjusted(kTitlePadding, 0, -kTitlePadding, 0);
            drawItemText(p, text, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                         box->state & State_Enabled, box->text, QPalette::WindowText);
        }
    }

    QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt,
                       const QWidget* w) const override {
        if (sp == SP_ToolBarHorizontalExtensionButton || sp == SP_ToolBarVerticalExtensionButton) {
            QPointer<QStyle> base = baseStyle();
            return QIcon(new DeferredIconEngine(
                [base, sp] { return base ? base->standardIcon(sp) : QIcon(); }));
        }
        return QProxyStyle::standardIcon(sp, opt, w);
    }

    int pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const override {
        if (pm == PM_DefaultFrameWidth && IsUntitledBox(w)) return 1;
        return QProxyStyle::pixelMetric(pm, opt, w);
    }

    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override {
        if (ce == CE_ShapedFrame && IsUntitledBox(w)) {
            DrawFrame(p, opt->rect);
            return;
        }
        QProxyStyle::drawControl(ce, opt, p, w);
    }
};

// Fills a dialog with its colour before it paints; the controls that draw
// no background of their own (labels, check boxes, radio buttons, group
// boxes) show it through.
class DialogBackground : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && watched == parent()) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter p(widget);
            p.fillRect(static_cast<QPaintEvent*>(e)->rect(), BackgroundBrush());
        }
        return false;
    }
};

// Puts the dialog style in front of the application's style, once.
void InstallDialogStyle() {
    if (dynamic_cast<DialogStyle*>(QApplication::style())) return;
    // The proxy takes the current style as its base, and with it the
    // ownership of it.
    QApplication::setStyle(new DialogStyle(QApplication::style()));
}

}  // namespace

void ApplyDialogStyle(QWidget* dialog) {
    // "Selection always shown": the inactive highlight matches the active one.
    QPalette pal = dialog->palette();
    pal.setBrush(QPalette::Inactive, QPalette::Highlight,
                 pal.brush(QPalette::Active, QPalette::Highlight));
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                 pal.brush(QPalette::Active, QPalette::HighlightedText));
    dialog->setPalette(pal);
    // The background is painted, not set as the palette's window colour:
    // that would reach every control, and the controls (the menu bar, the
    // frames of fields and buttons) keep the desktop's colouring.
    dialog->installEventFilter(new DialogBackground(dialog));
    InstallDialogStyle();
}

QFrame* MakeUntitledBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(UntitledBoxName());
    // The dialog style draws the frame of a styled panel with this name.
    box->setFrameShape(QFrame::StyledPanel);
    return box;
}

void MakeFixedSizeDialog(QDialog* dialog) {
    // With CustomizeWindowHint the window's decorations are exactly the hints
    // given (on an X display, its Motif hints); without it the window manager adds its
    // own set, minimise and maximise included.
    Qt::WindowFlags flags = dialog->windowFlags();
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    // Held from before the window is first mapped, so that the window
    // manager never offers it for resizing or maximising.
    if (QLayout* layout = dialog->layout()) {
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->activate();
    }
}
