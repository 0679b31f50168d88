#pragma once

#include <QColor>
#include <QHeaderView>

// The header of a list view, 20 pixels high, painted from three skin
// bitmaps in "<program folder>/Skin/": "list_header.bmp" (the middle),
// "list_header_left.bmp" (a section's left edge) and
// "list_header_right.bmp" (its right edge). Only the first pixel column of
// each is used, repeated sideways.
//
// A list view takes it in place of its own header:
//   tree->setHeader(new CHeaderCtrlCl(tree));            // QTreeView/QTreeWidget
//   table->setHorizontalHeader(new CHeaderCtrlCl(table)); // QTableView/QTableWidget
//
// The bitmaps are shared by every header of the process and loaded when a
// header is constructed; a bitmap that failed to load (missing or unreadable
// file) is left out of the drawing, without a message, and tried again by the
// next header constructed. A bitmap once loaded is kept for the process.
class CHeaderCtrlCl : public QHeaderView {
    Q_OBJECT
  public:
    explicit CHeaderCtrlCl(QWidget* parent = nullptr);
    ~CHeaderCtrlCl() override;

    static constexpr int kHeight = 20;
    static constexpr int kFontHeight = 15;  // line height of the text font (dialog font)

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    enum class Skin { Middle, Left, Right };
    // Whether that bitmap is loaded.
    static bool SkinLoaded(Skin which);
    // Reads the bitmaps from folder from now on (empty: the default,
    // "<program folder>/Skin"), forgetting those loaded; returns the folder
    // it replaced.
    static QString SetSkinFolder(const QString& folder);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int height_ = kHeight;
    QColor textColour_{0, 0, 0};
};
