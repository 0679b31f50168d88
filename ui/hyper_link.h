#pragma once

#include <QColor>
#include <QLabel>

// A text that looks and acts like a web link: underlined, in the link colour
// (the visited colour once clicked, the hover colour while the mouse is on
// it), with the hand cursor and the address as its tooltip. A click opens the
// address with the desktop's handler (OpenUrl, platform/shell_open.h) and
// marks the link visited for the life of the control.
//
// Put it where the address is shown; the address is the label's text unless
// set before (SetUrl). When first shown the control takes its underlined
// font and shrinks to its text (fit to text), keeping the text where its
// alignment puts it. Every program uses the desktop's hand cursor.
class CHyperLink : public QLabel {
    Q_OBJECT
  public:
    explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);
    ~CHyperLink() override;

    static constexpr QColor kLinkColour{0, 0, 238};
    static constexpr QColor kVisitedColour{85, 26, 139};

    void SetUrl(const QString& url);
    QString Url() const { return url_; }
    void SetColours(const QColor& link, const QColor& visited, const QColor& hover);
    void SetVisited(bool visited);
    bool IsVisited() const { return visited_; }
    bool IsHovering() const { return hovering_; }
    void SetUnderline(bool underline) { underline_ = underline; }
    void SetFitToText(bool fit) { fitToText_ = fit; }
    // The colour the text is drawn in now.
    QColor CurrentColour() const;

    // What happens when the control is first shown; done at most once.
    void Attach();

  signals:
    void Clicked();

  protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void FitToText();
    void ApplyColour();
    void StopHovering();
    void Click();

    QColor link_ = kLinkColour;
    QColor visitedColour_ = kVisitedColour;
    QColor hover_;
    bool hovering_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool fitToText_ = true;
    bool attached_ = false;
    bool pressed_ = false;
    QString url_;
};
