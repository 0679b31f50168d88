#pragma once

#include <QAction>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QMenuBar;
class QPainter;
class QWidget;

// ---------------------------------------------------------------------------
// Menu descriptions
//
// A window describes its menu bar once, as a list of entries, and hands it to
// CMenuEx::LoadMainMenu:
//
//   const MenuTemplate kMenu130 = {
//       MenuPopup("&File", {MenuCommand(57601, "&Open"),
//                           MenuCommand(1000, "Re&cord"),
//                           MenuSeparator(),
//                           MenuCommand(32778, "&Exit")}),
//       MenuPopup("&Help", {MenuCommand(32787, "Help")}),
//       MenuCommand(32795, "Upgrade"),   // an item on the bar itself
//   };
//   menu_ = std::make_unique<CMenuEx>(this);
//   menu_->LoadMainMenu(kMenu130);
//   layout()->setMenuBar(menu_->MenuBar());          // or QMainWindow::setMenuBar
//   connect(menu_.get(), &CMenuEx::Command, this, &CMyDlg::OnCommand);
//   auto images = std::make_shared<CMenuImageList>(QSize(20, 20));
//   images->Add(QImage(":/orrindel/menu131.bmp"));   // a strip of 20 × 20 images
//   menu_->SetImageList(images);
//   const int withImages[] = {32787};                // Help shows image 0
//   menu_->SetImageIndexes(withImages, 1);
//
// Texts take "&" before the mnemonic character ("&&" for an "&"); a "\t"
// starts a part drawn after a tab stop. Ids: 0 a separator, −1 a submenu
// (its entries in items), anything else a command id, delivered by the
// Command signal and kept as each QAction's data(). The state bits are those
// an item starts with.
// ---------------------------------------------------------------------------

namespace MenuState {
constexpr unsigned Grayed = 0x01;    // disabled and drawn gray
constexpr unsigned Disabled = 0x02;  // disabled, drawn as usual
constexpr unsigned Checked = 0x08;   // shows the check mark
}  // namespace MenuState

struct MenuTemplateItem {
    int id = 0;
    QString text;
    unsigned state = 0;
    QList<MenuTemplateItem> items;  // a submenu's entries
};
using MenuTemplate = QList<MenuTemplateItem>;

inline MenuTemplateItem MenuCommand(int id, const QString& text, unsigned state = 0) {
    return {id, text, state, {}};
}
inline MenuTemplateItem MenuSeparator() {
    return {0, QString(), 0, {}};
}
inline MenuTemplateItem MenuPopup(const QString& text, const MenuTemplate& items,
                                  unsigned state = 0) {
    return {-1, text, state, items};
}

// Images of one size for the icon column, drawn transparently (a pixel's
// alpha, or the mask colour given when adding, lets the background show).
class CMenuImageList {
  public:
    explicit CMenuImageList(QSize imageSize);

    // Cuts a strip of images, side by side, into the list; pixels of
    // maskColour (when valid) become transparent. Returns the index of the
    // first image added, or −1 when the strip holds none.
    int Add(const QImage& strip, const QColor& maskColour = QColor());
    // The same for the strip in an image file (or resource), read when the
    // list is first counted or drawn: the first image a process decodes
    // costs Qt's look through its image plugins, which a menu's pictures
    // need not put on the way to the window's first showing.
    void AddFile(const QString& path, const QColor& maskColour = QColor());
    int Count() const;
    QSize ImageSize() const { return size_; }
    void Draw(QPainter& painter, int index, QPoint topLeft) const;

  private:
    void AddPendingFiles() const;

    QSize size_;
    mutable std::vector<QImage> images_;
    struct PendingFile {
        QString path;
        QColor maskColour;
    };
    mutable std::vector<PendingFile> pending_;
};

class CMenuEx;

// One record per menu position, owned by the menu.
struct MenuItemRecord {
    QString text;
    int commandId = 0;  // 0 separator, −1 submenu
    int width = 0;      // text width + 10 (command) or + 25 (submenu)
    int height = 0;     // separator height, or 2
    std::shared_ptr<const CMenuImageList> normalImages;
    std::shared_ptr<const CMenuImageList> disabledImages;
    std::shared_ptr<const CMenuImageList> hotImages;
    int imageIndex = -1;
    bool isSubmenu = false;
    std::unique_ptr<CMenuEx> submenu;
    QPointer<QAction> action;  // the item in the Qt menu

    bool IsSeparator() const { return commandId == 0; }
};

// What DrawItem is asked to draw: one item in its rectangle and state.
struct MenuDrawRequest {
    const MenuItemRecord* item = nullptr;
    QRect rect;
    bool selected = false;
    bool grayed = false;
    bool disabled = false;
    bool checked = false;
};

// A program's menu bar whose drop-down menus are drawn item by item with
// our own pixels: a blue background, a beige icon column, a framed highlight,
// a "√" check mark in a box, and images from an image list. The bar's own
// entries are drawn by the desktop style; every drop-down under it is a
// CMenuEx of its own with the popup flag set.
class CMenuEx : public QObject {
    Q_OBJECT
  public:
    // owner: the window whose font measures the texts (the application's
    // font when none). popup: a drop-down menu rather than a menu bar.
    explicit CMenuEx(QWidget* owner = nullptr, bool popup = false);
    ~CMenuEx() override;

    // Builds the menu from the description (freeing what it held before).
    // False when an entry cannot be added.
    bool LoadMainMenu(const MenuTemplate& source);

    QMenuBar* MenuBar() const;  // the menu bar (popup flag not set)
    QMenu* Menu() const;        // the drop-down (popup flag set)
    bool IsPopup() const { return popup_; }

    // The normal image list of this menu, its items and all its submenus;
    // the icon column takes the list's image size. The menus share it; it
    // goes with the last of them.
    void SetImageList(std::shared_ptr<const CMenuImageList> images);
    void SetDisabledImageList(std::shared_ptr<const CMenuImageList> images);
    void SetHotImageList(std::shared_ptr<const CMenuImageList> images);
    // For every command item (submenus included) whose id is ids[j], the
    // image index becomes j; a later equal id wins. Nothing while the menu
    // has no image list.
    void SetImageIndexes(const int* ids, int count);
    void SetImageIndexes(const QList<int>& ids) { SetImageIndexes(ids.data(), int(ids.size())); }

    // The size of an item: its record's width and height, plus the size of
    // image 0 of its first image list (normal, disabled, hot) or 20 × 20.
    QSize MeasureMenuItem(const MenuItemRecord& item) const;
    // Draws one item: background, highlight, text, icon.
    void DrawItem(QPainter& painter, const MenuDrawRequest& request);

    const std::vector<std::unique_ptr<MenuItemRecord>>& Items() const { return items_; }

    // Commands anywhere in the menu, by id (the first one when an id occurs
    // twice): the QAction, its enabled (not grayed) and checked states.
    QAction* FindCommand(int id) const;
    void EnableCommand(int id, bool enabled);
    void CheckCommand(int id, bool checked);
    bool IsCommandChecked(int id) const;

    static constexpr int kSeparatorHeight = 10;
    static constexpr QColor kBackground{140, 190, 235};
    static constexpr QColor kIconColumn{236, 233, 216};
    static constexpr QColor kFrame{49, 106, 197};
    static constexpr QColor kHighlight{200, 220, 253};
    static constexpr QColor kGrayText{128, 128, 128};
    static constexpr QColor kSeparatorLine{197, 194, 184};
    static inline const QString kCheckMark = QStringLiteral("\u221A");

    QSize IconSize() const { return QSize(iconWidth_, iconHeight_); }
    QColor TextColour() const { return textColour_; }
    QColor SelectedTextColour() const { return selectedTextColour_; }

  signals:
    // A command item was chosen (mouse, keyboard or QAction::trigger()).
    void Command(int id);

  protected:
    // The drawing steps, in the order DrawItem calls them.
    virtual void DrawBackground(QPainter& p, const MenuDrawRequest& r);
    virtual void DrawHighlight(QPainter& p, const MenuDrawRequest& r);
    virtual void DrawItemText(QPainter& p, const MenuDrawRequest& r);
    virtual void DrawIcon(QPainter& p, const MenuDrawRequest& r);

  private:
    friend class CMenuExPopup;

    void Free();
    bool Rebuild(const MenuTemplate& source);
    bool AppendItem(int position, const MenuTemplateItem& source);
    int MeasureText(const QString& text) const;
    MenuItemRecord* RecordOf(const QAction* action) const;
    MenuItemRecord* FindRecord(int id) const;
    QWidget* Widget() const { return widget_; }

    QPointer<QWidget> owner_;
    bool popup_;
    QPointer<QWidget> widget_;         // the QMenuBar or the QMenu
    QWidget* parentWidget_ = nullptr;  // for a drop-down: the menu it opens from
    int separatorHeight_ = kSeparatorHeight;
    QColor background_ = kBackground;
    QColor selectedTextColour_;
    QColor textColour_;
    QColor iconColumn_ = kIconColumn;
    QColor frame_ = kFrame;
    QColor highlight_ = kHighlight;
    int iconWidth_ = 20;
    int iconHeight_ = 20;
    std::shared_ptr<const CMenuImageList> normalImages_;
    std::shared_ptr<const CMenuImageList> disabledImages_;
    std::shared_ptr<const CMenuImageList> hotImages_;
    std::vector<std::unique_ptr<MenuItemRecord>> items_;
};
