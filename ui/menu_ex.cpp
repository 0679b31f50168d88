#include "ui/menu_ex.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "ui/draw_state.h"

// The Qt drop-down of a CMenuEx with the popup flag: every item is drawn by
// the CMenuEx (DrawItem) and measured by it (MeasureMenuItem, through the
// menu style below).
class CMenuExPopup : public QMenu {
  public:
    CMenuExPopup(CMenuEx* menu, QWidget* parent) : QMenu(parent), menu_(menu) {
        setSeparatorsCollapsible(false);
    }

    CMenuEx* Owner() const { return menu_; }

  protected:
    // Tells the style which item it measures.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        option->styleObject = const_cast<QAction*>(action);
    }

    void paintEvent(QPaintEvent* event) override;

  private:
    CMenuEx* menu_;
};

namespace {

constexpr QColor kPopupBorder{128, 128, 128};

// Sizes and metrics of the owner-drawn drop-downs; everything else is the
// application style's.
class MenuExStyle : public QProxyStyle {
  public:
    // The check-mark width less one pixel, at 96 dots per inch.
    static constexpr int kCheckMarkAllowance = 12;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            if (const auto* popup = dynamic_cast<const CMenuExPopup*>(widget)) {
                const auto* action = qobject_cast<const QAction*>(option->styleObject);
                const auto& items = popup->Owner()->Items();
                for (const auto& item : items) {
                    if (item->action != action) continue;
                    // Qt leaves out an item measured 0 wide (a separator);
                    // every item takes the column's width anyway. As owner-
                    // drawn menus do on Windows, the drop-down adds the width
                    // of a check mark to what an item measures, so the
                    // longest text keeps a margin at the right edge.
                    const QSize measured = popup->Owner()->MeasureMenuItem(*item);
                    if (item->IsSeparator())
                        return QSize(std::max(measured.width(), 1), measured.height());
                    return QSize(measured.width() + kCheckMarkAllowance, measured.height());
                }
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (dynamic_cast<const CMenuExPopup*>(widget)) {
            switch (metric) {
                case PM_MenuPanelWidth:
                    return 1;
                case PM_MenuHMargin:
                case PM_MenuVMargin:
                case PM_MenuDesktopFrameWidth:
                    return 0;
                default:
                    break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // A disabled item is highlighted (selected) under the mouse too; it
        // is drawn without the highlight.
        if (hint == SH_Menu_AllowActiveAndDisabled && dynamic_cast<const CMenuExPopup*>(widget))
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* PopupStyle() {
    static QPointer<MenuExStyle> style;
    if (!style) {
        style = new MenuExStyle;
        style->setParent(qApp);  // lives as long as the application
    }
    return style;
}

unsigned StateOf(const QAction* action) {
    return action->property("menuState").toUInt();
}

// An item disabled without the gray look keeps its colours.
bool IsGrayed(const QAction* action) {
    const unsigned s = StateOf(action);
    return !action->isEnabled() && !((s & MenuState::Disabled) && !(s & MenuState::Grayed));
}

void ApplyState(QAction* action, unsigned state) {
    action->setProperty("menuState", state);
    action->setEnabled(!(state & (MenuState::Grayed | MenuState::Disabled)));
}

// The part of a text before its tab: what Qt keeps as the action's text (it
// gives the mnemonic); the whole text is drawn by the menu.
QString ActionText(const QString& text) {
    const qsizetype tab = text.indexOf(u'\t');
    return tab < 0 ? text : text.left(tab);
}

}  // namespace

void CMenuExPopup::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setFont(font());
    p.fillRect(rect(), menu_->background_);
    for (QAction* action : actions()) {
        MenuItemRecord* item = menu_->RecordOf(action);
        const QRect r = actionGeometry(action);
        if (!item || r.isEmpty() || !r.intersects(event->rect())) continue;
        MenuDrawRequest request;
        request.item = item;
        request.rect = r;
        request.selected = action == activeAction() && !item->IsSeparator();
        request.disabled = !action->isEnabled();
        request.grayed = IsGrayed(action);
        request.checked = StateOf(action) & MenuState::Checked;
        menu_->DrawItem(p, request);
        if (item->isSubmenu) {
            // The submenu arrow, as the system adds it after the item.
            const QColor c = request.grayed     ? CMenuEx::kGrayText
                             : request.selected ? menu_->selectedTextColour_
                                                : menu_->textColour_;
            const int x = r.right() - 10, y = r.center().y();
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            const QPoint arrow[3] = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
            p.drawPolygon(arrow, 3);
            p.setBrush(Qt::NoBrush);
        }
    }
    p.setPen(kPopupBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------

CMenuImageList::CMenuImageList(QSize imageSize) : size_(imageSize) {}

int CMenuImageList::Add(const QImage& strip, const QColor& maskColour) {
    AddPendingFiles();
    if (strip.isNull() || size_.isEmpty() || strip.width() < size_.width()) return -1;
    const int first = int(images_.size());
    QImage all = strip.convertToFormat(QImage::Format_ARGB32);
    if (maskColour.isValid()) {
        const QRgb key = maskColour.rgb() | 0xff000000u;
        for (int y = 0; y < all.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(all.scanLine(y));
            for (int x = 0; x < all.width(); ++x)
                if ((line[x] | 0xff000000u) == key) line[x] = 0;
        }
    }
    for (int x = 0; x + size_.width() <= all.width(); x += size_.width())
        images_.push_back(all.copy(x, 0, size_.width(), size_.height()));
    return first;
}

void CMenuImageList::AddFile(const QString& path, const QColor& maskColour) {
    pending_.push_back({path, maskColour});
}

void CMenuImageList::AddPendingFiles() const {
    // Taken first, so that Add, which comes back here, finds none left.
    std::vector<PendingFile> files;
    files.swap(pending_);
    for (const PendingFile& file : files)
        const_cast<CMenuImageList*>(this)->Add(QImage(file.path), file.maskColour);
}

int CMenuImageList::Count() const {
    AddPendingFiles();
    return int(images_.size());
}

void CMenuImageList::Draw(QPainter& painter, int index, QPoint topLeft) const {
    if (index < 0 || index >= Count()) return;
    painter.drawImage(topLeft, images_[std::size_t(index)]);
}

// ---------------------------------------------------------------------------

CMenuEx::CMenuEx(QWidget* owner, bool popup) : owner_(owner), popup_(popup) {
    const QColor menuText =
        QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText);
    selectedTextColour_ = menuText;
    textColour_ = menuText;
}

CMenuEx::~CMenuEx() {
    Free();
}

QMenuBar* CMenuEx::MenuBar() const {
    return popup_ ? nullptr : qobject_cast<QMenuBar*>(widget_);
}

QMenu* CMenuEx::Menu() const {
    return popup_ ? qobject_cast<QMenu*>(widget_) : nullptr;
}

void CMenuEx::Free() {
    items_.clear();  // each submenu frees its own drop-down
    delete widget_.data();
    widget_ = nullptr;
    normalImages_.reset();
    disabledImages_.reset();
    hotImages_.reset();
}

bool CMenuEx::LoadMainMenu(const MenuTemplate& source) {
    return Rebuild(source);
}

bool CMenuEx::Rebuild(const MenuTemplate& source) {
    if (widget_) Free();
    if (popup_) {
        auto* menu = new CMenuExPopup(this, parentWidget_ ? parentWidget_ : owner_.data());
        menu->setStyle(PopupStyle());
        widget_ = menu;
    } else {
        widget_ = new QMenuBar(owner_);
    }
    for (const MenuTemplateItem& entry : source) {
        if (!AppendItem(int(items_.size()), entry)) return false;
    }
    return true;
}

int CMenuEx::MeasureText(const QString& text) const {
    const QFontMetrics fm(owner_ ? owner_->font() : QApplication::font());
    return fm.horizontalAdvance(text);
}

bool CMenuEx::AppendItem(int position, const MenuTemplateItem& source) {
    // Items are only ever added at the end, by position.
    if (position != int(items_.size()) || !widget_) return false;
    auto item = std::make_unique<MenuItemRecord>();
    if (source.id == 0) {
        item->height = separatorHeight_;
        auto* separator = new QAction(widget_);
        separator->setSeparator(true);
        widget_->addAction(separator);
        item->action = separator;
    } else {
        item->text = source.text;
        item->commandId = source.id;
        item->height = 2;
        item->normalImages = normalImages_;
        item->disabledImages = disabledImages_;
        item->hotImages = hotImages_;
        if (source.id == -1) {
            item->isSubmenu = true;
            item->width = MeasureText(source.text) + 25;
            item->submenu = std::make_unique<CMenuEx>(owner_, true);
            item->submenu->parentWidget_ = widget_;
            if (!item->submenu->Rebuild(source.items)) return false;
            connect(item->submenu.get(), &CMenuEx::Command, this, &CMenuEx::Command);
            QMenu* drop = item->submenu->Menu();
            drop->setTitle(ActionText(source.text));
            if (auto* bar = qobject_cast<QMenuBar*>(widget_))
                item->action = bar->addMenu(drop);
            else
                item->action = static_cast<QMenu*>(widget_.data())->addMenu(drop);
            ApplyState(item->action, source.state & 0xff);
        } else {
            item->width = MeasureText(source.text) + 10;
            auto* action = new QAction(ActionText(source.text), widget_);
            action->setData(source.id);
            ApplyState(action, source.state);
            const int id = source.id;
            connect(action, &QAction::triggered, this, [this, id] { emit Command(id); });
            widget_->addAction(action);
            item->action = action;
        }
    }
    if (!item->action) return false;
    items_.insert(items_.begin() + position, std::move(item));
    return true;
}

void CMenuEx::SetImageList(std::shared_ptr<const CMenuImageList> images) {
    normalImages_ = images;
    if (images) {
        iconWidth_ = images->ImageSize().width();
        iconHeight_ = images->ImageSize().height();
    }
    for (auto& item : items_) {
        if (item->IsSeparator()) continue;
        item->normalImages = images;
        if (item->submenu) item->submenu->SetImageList(images);
    }
    if (widget_) widget_->update();
}

void CMenuEx::SetDisabledImageList(std::shared_ptr<const CMenuImageList> images) {
    disabledImages_ = images;
    for (auto& item : items_) {
        if (item->IsSeparator()) continue;
        item->disabledImages = images;
        if (item->submenu) item->submenu->SetDisabledImageList(images);
    }
}

void CMenuEx::SetHotImageList(std::shared_ptr<const CMenuImageList> images) {
    hotImages_ = images;
    for (auto& item : items_) {
        if (item->IsSeparator()) continue;
        item->hotImages = images;
        if (item->submenu) item->submenu->SetHotImageList(images);
    }
}

void CMenuEx::SetImageIndexes(const int* ids, int count) {
    if (!normalImages_ || !ids) return;
    for (auto& item : items_) {
        if (item->submenu) {
            item->submenu->SetImageIndexes(ids, count);
        } else if (!item->IsSeparator()) {
            for (int j = 0; j < count; ++j)
                if (ids[j] == item->commandId) item->imageIndex = j;
        }
    }
}

QSize CMenuEx::MeasureMenuItem(const MenuItemRecord& item) const {
    QSize size(item.width, item.height);
    if (item.IsSeparator()) return size;
    const CMenuImageList* list = item.normalImages     ? item.normalImages.get()
                                 : item.disabledImages ? item.disabledImages.get()
                                                       : item.hotImages.get();
    return size + (list ? list->ImageSize() : QSize(20, 20));
}

void CMenuEx::DrawItem(QPainter& painter, const MenuDrawRequest& request) {
    if (!request.item) return;
    painter.save();
    DrawBackground(painter, request);
    DrawHighlight(painter, request);
    DrawItemText(painter, request);
    DrawIcon(painter, request);
    painter.restore();
}

// Item rectangles are taken as left, top inclusive and right, bottom one past.
void CMenuEx::DrawBackground(QPainter& p, const MenuDrawRequest& r) {
    const int l = r.rect.left(), t = r.rect.top();
    const int w = r.rect.width(), h = r.rect.height();
    p.fillRect(QRect(l, t, w, h), background_);
    p.fillRect(QRect(l, t, iconWidth_ + 2, h), iconColumn_);
}

void CMenuEx::DrawHighlight(QPainter& p, const MenuDrawRequest& r) {
    if (r.item->IsSeparator() || !r.selected || r.grayed || r.disabled) return;
    p.setPen(QPen(frame_, 1));
    p.setBrush(highlight_);
    p.drawRect(r.rect.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
}

void CMenuEx::DrawItemText(QPainter& p, const MenuDrawRequest& r) {
    const int l = r.rect.left(), t = r.rect.top();
    const int right = l + r.rect.width(), bottom = t + r.rect.height();
    const int x = l + iconWidth_ + 10;
    if (r.item->IsSeparator()) {
        p.fillRect(QRect(x, t + (bottom - t) / 2 - 1, right - x, 1), kSeparatorLine);
        return;
    }
    const QFontMetrics fm(p.font());
    const int top = t + (bottom - t - fm.height()) / 2;
    p.setPen(r.grayed ? kGrayText : r.selected ? selectedTextColour_ : textColour_);
    p.drawText(QRect(x, top, right - x, bottom - top),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextShowMnemonic,
               r.item->text);
}

void CMenuEx::DrawIcon(QPainter& p, const MenuDrawRequest& r) {
    const QRect box(r.rect.left() + 1, r.rect.top() + 1, iconWidth_, iconHeight_);
    if (r.checked) {
        p.setPen(QPen(frame_, 1));
        p.setBrush(highlight_);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setBrush(Qt::NoBrush);
        const QFontMetrics fm(p.font());
        const QSize mark(fm.horizontalAdvance(kCheckMark), fm.height());
        const QPoint at(box.left() + (box.width() - mark.width()) / 2,
                        box.top() + (box.height() - mark.height()) / 2 - 4);
        if (r.grayed) {
            DrawPrefixText(p, at, kCheckMark, true, textColour_);
        } else {
            p.setPen(r.selected ? selectedTextColour_ : textColour_);
            p.drawText(QRect(at, QSize(mark.width() + 2, mark.height())),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, kCheckMark);
        }
        return;
    }
    if (r.item->imageIndex == -1) return;
    const CMenuImageList* list = r.grayed && r.item->disabledImages ? r.item->disabledImages.get()
                                 : r.selected && r.item->hotImages  ? r.item->hotImages.get()
                                                                    : r.item->normalImages.get();
    if (list) list->Draw(p, r.item->imageIndex, box.topLeft());
}

MenuItemRecord* CMenuEx::RecordOf(const QAction* action) const {
    for (const auto& item : items_)
        if (item->action == action) return item.get();
    return nullptr;
}

MenuItemRecord* CMenuEx::FindRecord(int id) const {
    for (const auto& item : items_) {
        if (item->submenu) {
            if (MenuItemRecord* found = item->submenu->FindRecord(id)) return found;
        } else if (!item->IsSeparator() && item->commandId == id) {
            return item.get();
        }
    }
    return nullptr;
}

QAction* CMenuEx::FindCommand(int id) const {
    MenuItemRecord* item = FindRecord(id);
    return item ? item->action.data() : nullptr;
}

void CMenuEx::EnableCommand(int id, bool enabled) {
    if (QAction* action = FindCommand(id)) {
        unsigned s = StateOf(action) & ~(MenuState::Grayed | MenuState::Disabled);
        if (!enabled) s |= MenuState::Grayed;
        ApplyState(action, s);
    }
}

void CMenuEx::CheckCommand(int id, bool checked) {
    if (QAction* action = FindCommand(id)) {
        unsigned s = StateOf(action) & ~MenuState::Checked;
        if (checked) s |= MenuState::Checked;
        action->setProperty("menuState", s);
        if (widget_) widget_->update();
    }
}

bool CMenuEx::IsCommandChecked(int id) const {
    const QAction* action = FindCommand(id);
    return action && (StateOf(action) & MenuState::Checked);
}
