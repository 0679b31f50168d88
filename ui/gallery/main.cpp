// control_gallery: every custom control of velquin_common in each of its
// states, side by side, for a person to look at (under Xvfb too).
//   control_gallery [--screenshot FILE] [--open-menu]
// With --screenshot the window is saved to FILE once drawn, and the program
// ends. --open-menu opens the File drop-down of the menu bar.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/shell_open.h"
#include "ui/decoded_image.h"
#include "ui/header_ctrl_cl.h"
#include "ui/hover_bitmap_button.h"
#include "ui/hyper_link.h"
#include "ui/menu_ex.h"
#include "ui/num_edit.h"
#include "ui/num_spin_ctrl.h"
#include "ui/xp_button.h"

namespace {

// As the window system delivers a move; the controls' hover follows.
void MoveInto(QWidget* w) {
    const QPointF centre(w->width() / 2, w->height() / 2);
    QMouseEvent move(QEvent::MouseMove, centre, w->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

QLabel* Caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    label->setFont(f);
    return label;
}

QWidget* WithCaption(QWidget* w, const QString& caption) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    v->addWidget(w, 0, Qt::AlignHCenter);
    v->addWidget(Caption(caption));
    return box;
}

QLabel* RowTitle(const QString& text) {
    auto* label = new QLabel("<b>" + text + "</b>");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A picture with soft edges: a green ring with a cross, partly transparent.
QImage TargetPicture() {
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 110, 40), 3));
    p.drawEllipse(QRectF(3.5, 3.5, 17, 17));
    p.setPen(QPen(QColor(200, 30, 30, 180), 2));
    p.drawLine(QPointF(12, 0), QPointF(12, 24));
    p.drawLine(QPointF(0, 12), QPointF(24, 12));
    return image;
}

// A strip of 20 × 20 menu images: help, record, repeat.
QImage MenuStrip() {
    QImage strip(60, 20, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    p.setPen(Qt::white);
    QFont f;
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, "?");
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QRectF(25, 5, 10, 10));
    p.setBrush(QColor(30, 150, 60));
    const QPointF play[3] = {{46, 4}, {56, 10}, {46, 16}};
    p.drawPolygon(play, 3);
    return strip;
}

const MenuTemplate& GalleryMenu() {
    static const MenuTemplate menu = {
        MenuPopup("&File",
                  {MenuCommand(57601, "&Open"), MenuCommand(1000, "Re&cord"),
                   MenuCommand(1002, "&Repeat"), MenuSeparator(), MenuCommand(32778, "&Exit")}),
        MenuPopup(
            "&Tools",
            {MenuCommand(32781, "Fennick"), MenuCommand(32789, "Corvane", MenuState::Grayed),
             MenuPopup("More", {MenuCommand(32794, "Sapphel"), MenuCommand(32790, "Tessary")}),
             MenuSeparator(), MenuCommand(32782, "&Options", MenuState::Checked),
             MenuCommand(32787, "Help with image", MenuState::Checked),
             MenuCommand(32787, "Help\tF1")}),
        MenuPopup("&Help", {MenuCommand(32784, "About"), MenuCommand(32786, "Update"),
                            MenuCommand(32787, "Help")}),
        MenuCommand(32795, "Upgrade"),
    };
    return menu;
}

// The Tools drop-down as it looks with one item under the mouse.
QPixmap DropDownWith(QMenu* drop, int position, QPoint at) {
    drop->popup(at);
    drop->setActiveAction(position >= 0 ? drop->actions()[position] : nullptr);
    const QPixmap picture = drop->grab();
    drop->close();
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString screenshot;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf("--screenshot");
    if (at >= 0 && at + 1 < args.size()) screenshot = args[at + 1];

    // Clicks on the links open nothing here.
    SetUrlOpener([](const QString&) { return true; });

    QWidget window;
    window.setWindowTitle("Control gallery");
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(246, 246, 246));
    window.setPalette(pal);
    auto* top = new QVBoxLayout(&window);

    CMenuEx menu(&window);
    menu.LoadMainMenu(GalleryMenu());
    auto images = std::make_shared<CMenuImageList>(QSize(20, 20));
    images->Add(MenuStrip());
    menu.SetImageList(images);
    menu.SetImageIndexes(QList<int>{32787, 1000, 1002});
    top->setMenuBar(menu.MenuBar());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    top->addLayout(grid);
    int row = 0;

    // Gradient buttons.
    grid->addWidget(RowTitle("CXPButton"), row, 0);
    struct XpState {
        const char* caption;
        const char* text;
    };
    const XpState xpStates[] = {{"normal", "&Stop (Ctrl+F2)"},  {"hover", "&Stop (Ctrl+F2)"},
                                {"focus", "&Stop (Ctrl+F2)"},   {"pressed", "&Stop (Ctrl+F2)"},
                                {"default", "&Stop (Ctrl+F2)"}, {"disabled", "&Stop (Ctrl+F2)"}};
    QList<CXPButton*> xp;
    for (int i = 0; i < 6; ++i) {
        auto* b = new CXPButton(xpStates[i].text);
        b->setFixedSize(118, 34);
        xp << b;
        grid->addWidget(WithCaption(b, xpStates[i].caption), row, i + 1);
    }
    xp[3]->setDown(true);
    xp[4]->setDefault(true);
    xp[5]->setEnabled(false);
    ++row;

    // Picture buttons, one with a picture decoded by libpng.
    grid->addWidget(RowTitle("CHoverBitmapButton"), row, 0);
    QTemporaryDir temp;
    const QString png = temp.filePath("view_pos.png");
    TargetPicture().save(png);
    const std::optional<DecodedImage> decoded = DecodePng(png);
    const DecodedImage picture = decoded ? *decoded : DecodedImage::FromQImage(TargetPicture());
    QList<CHoverBitmapButton*> pictures;
    const char* pictureStates[] = {"normal", "hover", "pressed", "no picture"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new CHoverBitmapButton;
        b->setFixedSize(34, 30);
        b->SetBackgroundColors(QColor(246, 246, 246), QColor(128, 168, 128));
        if (i < 3) b->SetPicture(picture);
        pictures << b;
        grid->addWidget(WithCaption(b, pictureStates[i]), row, i + 1);
    }
    pictures[2]->setDown(true);
    ++row;

    // Numeric fields with their arrows.
    grid->addWidget(RowTitle("CNumEdit + CNumSpinCtrl"), row, 0);
    struct NumState {
        const char* caption;
        float min, max, value;
    };
    const NumState nums[] = {{"1 … 10000000, at 1", 1, 10000000, 1},
                             {"at 10000000", 1, 10000000, 10000000},
                             {"2.5 then 3", 0, 100, 2.5f}};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QWidget;
        box->setFixedSize(100, 22);
        auto* field = new CNumEdit(box);
        field->setGeometry(0, 0, 100, 22);
        auto* spin = new CNumSpinCtrl(box);
        spin->SetBuddy(field);
        spin->SetRange(nums[i].min, nums[i].max);
        field->SetValue(nums[i].value);
        if (i == 2) field->SetValue(3);
        field->deselect();
        grid->addWidget(WithCaption(box, nums[i].caption), row, i + 1);
    }
    ++row;

    // Links.
    grid->addWidget(RowTitle("CHyperLink"), row, 0);
    QList<CHyperLink*> links;
    const char* linkStates[] = {"link", "visited", "hover"};
    for (int i = 0; i < 3; ++i) {
        auto* holder = new QWidget;
        holder->setFixedSize(230, 20);
        auto* link = new CHyperLink("https://www.velquin.example/", holder);
        link->setGeometry(0, 0, 230, 20);
        links << link;
        grid->addWidget(WithCaption(holder, linkStates[i]), row, i + 1);
    }
    links[1]->SetVisited(true);
    ++row;

    // List header: with columns, and without.
    grid->addWidget(RowTitle("CHeaderCtrlCl"), row, 0);
    auto* list = new QTreeWidget;
    list->setHeader(new CHeaderCtrlCl(list));
    list->setColumnCount(2);
    list->setHeaderLabels({"Record Name", "Record Location"});
    list->setRootIsDecorated(false);
    for (const char* name : {"NewRecord1", "Diroziri_zuv_EV"}) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, name);
        item->setText(1, QString("/home/user/Documents/Velquin/Records/%1.orrk").arg(name));
    }
    list->setColumnWidth(0, 110);
    list->setColumnWidth(1, 190);
    list->header()->setStretchLastSection(false);
    list->setFixedSize(380, 80);
    grid->addWidget(WithCaption(list, "two columns"), row, 1, 1, 3);
    auto* empty = new QTreeWidget;
    auto* emptyHeader = new CHeaderCtrlCl(empty);
    empty->setHeader(emptyHeader);
    empty->setColumnCount(0);
    empty->setFixedSize(200, 80);
    grid->addWidget(WithCaption(empty, "no columns"), row, 4, 1, 2);
    ++row;

    // Drop-down menus, as grabbed with one item under the mouse each.
    grid->addWidget(RowTitle("CMenuEx"), row, 0);
    auto* menus = new QHBoxLayout;
    grid->addLayout(menus, row, 1, 1, 6);
    QList<QLabel*> menuPictures;
    const char* menuStates[] = {"nothing selected", "\"Fennick\" selected",
                                "grayed \"Corvane\" selected", "submenu selected"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel;
        menuPictures << label;
        menus->addWidget(WithCaption(label, menuStates[i]));
    }
    menus->addStretch(1);

    window.move(0, 0);
    window.show();

    QTimer::singleShot(200, [&] {
        QMenu* tools = menu.Items()[1]->submenu->Menu();
        const int positions[] = {-1, 0, 1, 2};
        for (int i = 0; i < 4; ++i)
            menuPictures[i]->setPixmap(DropDownWith(tools, positions[i], QPoint(600, 600)));
        window.activateWindow();
        xp[2]->setFocus();
        MoveInto(xp[1]);
        MoveInto(pictures[1]);
        MoveInto(links[2]);
    });
    if (args.contains("--open-menu")) {
        QTimer::singleShot(400, [&] {
            menu.MenuBar()->setActiveAction(menu.MenuBar()->actions()[0]);
            menu.Items()[0]->submenu->Menu()->setActiveAction(
                menu.Items()[0]->submenu->Menu()->actions()[1]);
        });
    }
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(800, [&] {
            window.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return app.exec();
}
