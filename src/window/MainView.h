#pragma once
// The content of the main window: a sidebar of the router's pages and a detail column that
// scrolls the selected page. A page is made the first time it is chosen and kept, hidden, when
// another is: choosing it again only shows it, laid out and following its managers as before.
// Its views take their managers from the hub.
#include "window/Router.h"

#include <QPointer>
#include <QWidget>
#include <map>

class Hub;
class QScrollArea;
class QSplitter;
class SidebarRow;

class MainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 640;
    static constexpr int kPageMaxWidth = 1100;
    static constexpr int kPagePadding = 24;
    // The sidebar column: the person drags its edge between the bounds; it starts at the ideal.
    static constexpr int kSidebarMinWidth = 190;
    static constexpr int kSidebarWidth = 210;
    static constexpr int kSidebarMaxWidth = 260;

    MainView(Router& router, Hub& hub, QWidget* parent = nullptr);

    Router& router() const { return router_; }
    Hub& hub() const { return hub_; }

    // The detail view for a page, built with the managers of the hub.
    static QWidget* makePage(Router::Page page, Hub& hub);

    // What is shown now.
    QWidget* page() const { return page_; }
    Router::Page shownPage() const { return shown_; }
    QScrollArea* detail() const { return scroll_; }
    QWidget* sidebar() const { return sidebar_; }
    QSplitter* splitter() const { return splitter_; }
    SidebarRow* sidebarRow(Router::Page page) const;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void showPage(Router::Page page);
    void setSidebarRing(bool shown);

    Router& router_;
    Hub& hub_;
    QSplitter* splitter_;
    QWidget* sidebar_;
    QScrollArea* scroll_;
    QWidget* holder_;
    QPointer<QWidget> page_;
    std::map<int, QPointer<QWidget>> pages_; // every page made so far, by page
    Router::Page shown_ = Router::Page::overview;
    std::map<int, SidebarRow*> rows_;
    std::vector<Router::Page> order_; // the sidebar's rows, top to bottom
    bool switching_ = false; // in showPage: focus moved by Qt then is no one's keyboard
};

// One page in the sidebar: its symbol and title; selected rows are tinted.
// The selected row is the sidebar's one tab stop; the arrows select the row above or below.
class SidebarRow : public QWidget {
    Q_OBJECT
public:
    SidebarRow(Router::Page page, std::function<void()> action, QWidget* parent = nullptr);
    // Up (-1) and Down (+1) go to the owner, who knows the order of the rows.
    std::function<void(int)> onStep;
    // The person reached the sidebar with the keyboard (true: Tab, Shift-Tab, an arrow) or
    // the mouse (false), before the row acts on it.
    std::function<void(bool keyboard)> onReached;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // Whether the focus ring is drawn while the row has the focus: the owner shows it once the
    // keyboard moved the focus, never for a click or the window's opening.
    void setRingShown(bool shown);
    bool showsFocusRing() const { return ringShown_ && hasFocus(); }
    QSize sizeHint() const override { return {180, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    Router::Page page_;
    std::function<void()> action_;
    bool selected_ = false;
    bool hovering_ = false;
    bool ringShown_ = false;
};

// The one main window, id "main": made on first open and brought forward afterwards.
class MainWindow {
public:
    static constexpr const char* kID = "main";
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 780;

    // Opens the window (making it the first time) and activates the application.
    static QWidget* open(Router& router, Hub& hub);
    // Makes the window ahead of its first open and keeps it hidden: built and laid out, its
    // native window and backing store made, and painted once into that store, which draws the
    // page's glass, symbols and lines into their caches. The first open then only shows it.
    // Nothing is shown and nothing runs again afterwards; once the window exists it does nothing.
    static void prepare(Router& router, Hub& hub);
    // The window when it has been made.
    static QWidget* existing();
};
