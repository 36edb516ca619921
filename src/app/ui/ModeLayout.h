// ModeLayout: the main window's two modes as sizes and places. Simple mode is a fixed window of
// the toolbar's width over the progress bar; Advanced mode can be made as large as the user
// likes, never smaller than the whole toolbar and a few rows of the list, and returns to the
// size it had. The list's last column takes the room the others leave.
#pragma once

#include "shared/DialogUnits.h"

#include <QObject>
#include <QRect>
#include <QSize>

class QMainWindow;
class QProgressBar;
class QTreeView;
class QWidget;

namespace tarvelin {

class CommandBar;

// The Link Test's progress bar of simple mode, hidden until a mode shows it.
QProgressBar* makeProgressBar(QWidget* body, const DialogBase& base);

class ModeLayout final : public QObject {
public:
    ModeLayout(QMainWindow* window, CommandBar& bar, QWidget* body, QTreeView* list, QProgressBar* progress,
               const DialogBase& base);

    // The window's frame, the list or the progress bar, and the size of the mode. Called after
    // the mode's menu bar and status line are in place.
    void apply(bool advanced);
    QRect advancedRect() const { return m_advancedRect; }
    void setAdvancedRect(const QRect& rect) { m_advancedRect = rect; }

    // A column's width as the settings file keeps it: the last column's own width, not the room
    // it stretches into.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int pixels);
    void stretchLastColumn();
    // The ResultList fills the body; the progress bar ends right of the web-site button.
    void layoutBody();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize simpleModeSize();
    // Advanced mode's smallest window: the whole toolbar with the HostBox at its least width,
    // and a few rows of the list.
    QSize advancedMinimumSize();

    QMainWindow* m_window;
    CommandBar& m_bar;
    QWidget* m_body;
    QTreeView* m_list;
    QProgressBar* m_progress;
    DialogBase m_base;
    QRect m_advancedRect;        // client geometry Advanced mode returns to
    int m_lastColumnWidth = 0;   // the last column's own width
    bool m_stretching = false;   // the window sets a width, not the user
};

}  // namespace tarvelin
