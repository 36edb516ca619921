// The two modes' frames and sizes, the body's layout and the stretching last column.
#include "app/ui/ModeLayout.h"

#include "app/ui/CommandBar.h"
#include "results/Columns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace tarvelin {

namespace {

// The progress bar, in dialog units (widened to the web-site button by the mode).
constexpr int kProgressWidthUnits = 150;
constexpr int kProgressHeightUnits = 10;

}  // namespace

QProgressBar* makeProgressBar(QWidget* body, const DialogBase& base)
{
    auto* progress = new QProgressBar(body);
    progress->setAccessibleName(QCoreApplication::translate("tarvelin::MainWindow", "Link Test progress"));
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->resize(horizontalUnitsToPixels(base, kProgressWidthUnits), verticalUnitsToPixels(base, kProgressHeightUnits));
    progress->hide();
    return progress;
}

ModeLayout::ModeLayout(QMainWindow* window, CommandBar& bar, QWidget* body, QTreeView* list, QProgressBar* progress,
                       const DialogBase& base)
    : QObject(window), m_window(window), m_bar(bar), m_body(body), m_list(list), m_progress(progress), m_base(base)
{
    m_lastColumnWidth = m_list->columnWidth(column::kListCount - 1);
    m_body->installEventFilter(this);
    m_bar.webButton()->parentWidget()->installEventFilter(this);  // the progress bar follows the button
    m_list->viewport()->installEventFilter(this);
    connect(m_list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_stretching)
            return;
        if (column == column::kListCount - 1)
            m_lastColumnWidth = size;  // the user dragged it
        else
            stretchLastColumn();
    });
}

bool ModeLayout::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (moved && (watched == m_body || watched == m_bar.webButton()->parentWidget()))
        layoutBody();
    if (event->type() == QEvent::Resize && watched == m_list->viewport())
        stretchLastColumn();
    return QObject::eventFilter(watched, event);
}

void ModeLayout::apply(bool advanced)
{
    // The rectangle Advanced mode returns to is the restored one, also for a maximised window.
    const QRect restored = (m_window->isMaximized() || m_window->isFullScreen()) ? m_window->normalGeometry()
                                                                                 : m_window->geometry();
    if (!advanced && (m_window->isMaximized() || m_window->isFullScreen()))
        m_window->showNormal();

    // Frame: a fixed-size window (no sizing border, no maximise box) in simple mode.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (advanced)
        flags |= Qt::WindowMaximizeButtonHint;
    if (m_window->windowFlags() != flags) {
        // New flags make a new native window; it keeps the client geometry it had (without this
        // a place given before the first show would be taken as the frame's).
        const bool wasVisible = m_window->isVisible();
        const QRect keep = m_window->geometry();
        m_window->setWindowFlags(flags);
        m_window->setGeometry(keep);
        if (wasVisible)
            m_window->show();
    }

    m_bar.setAdvanced(advanced);
    m_list->setVisible(advanced);
    m_progress->setVisible(!advanced);

    if (advanced) {
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Narrower, the toolbar would fold its buttons and the HostBox away; lower, the list
        // would show no row.
        m_window->setMinimumSize(advancedMinimumSize());
        m_window->resize(m_advancedRect.size().expandedTo(m_window->minimumSize()));
    } else {
        m_advancedRect = restored;
        m_window->setFixedSize(simpleModeSize());
    }
    layoutBody();
}

QSize ModeLayout::simpleModeSize()
{
    // The toolbar's row as the layout will place it; the progress bar ends one separator width
    // right of the web-site button.
    QToolBar* toolBar = m_bar.toolBar();
    toolBar->resize(std::max(toolBar->width(), toolBar->sizeHint().width()), toolBar->sizeHint().height());
    toolBar->layout()->invalidate();
    toolBar->layout()->activate();
    QToolButton* web = m_bar.webButton();
    const int webRight = web->mapTo(toolBar, QPoint(web->width(), 0)).x();
    m_progress->resize(webRight + m_bar.separatorWidth(), verticalUnitsToPixels(m_base, kProgressHeightUnits));

    const int width = std::max(m_progress->width() + 2, toolBar->sizeHint().width());
    QWidget* menu = m_window->menuWidget();
    const int menuHeight = !menu ? 0 : menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    const int bodyTop = menuHeight + toolBar->sizeHint().height();
    const int statusHeight = m_window->statusBar()->sizeHint().height();
    return {width, bodyTop + m_progress->height() + statusHeight + 2};
}

QSize ModeLayout::advancedMinimumSize()
{
    QToolBar* toolBar = m_bar.toolBar();
    toolBar->layout()->invalidate();
    const int width = toolBar->sizeHint().width();
    QWidget* menu = m_window->menuWidget();
    const int menuHeight = !menu ? 0 : menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    const int listHeight = m_list->header()->sizeHint().height() + 3 * (m_list->fontMetrics().height() + 4) +
                           2 * m_list->frameWidth();
    return {width, menuHeight + toolBar->sizeHint().height() + listHeight + m_window->statusBar()->sizeHint().height()};
}

int ModeLayout::columnWidth(int column) const
{
    if (column == column::kListCount - 1)
        return m_lastColumnWidth;
    return column >= 0 && column < column::kListCount ? m_list->columnWidth(column) : 0;
}

void ModeLayout::setColumnWidth(int column, int pixels)
{
    if (column < 0 || column >= column::kListCount)
        return;
    if (column == column::kListCount - 1) {
        m_lastColumnWidth = std::max(0, pixels);
        m_stretching = true;
        m_list->setColumnWidth(column, m_lastColumnWidth);
        m_stretching = false;
    } else {
        m_list->setColumnWidth(column, std::max(0, pixels));
    }
    stretchLastColumn();
}

void ModeLayout::stretchLastColumn()
{
    // The last column reaches the list's right edge when the others leave room, and is never
    // narrower than its own width.
    const int last = column::kListCount - 1;
    int others = 0;
    for (int c = 0; c < last; ++c)
        others += m_list->columnWidth(c);
    const int wanted = std::max(m_lastColumnWidth, m_list->viewport()->width() - others);
    if (m_list->columnWidth(last) != wanted) {
        m_stretching = true;
        m_list->setColumnWidth(last, wanted);
        m_stretching = false;
    }
}

void ModeLayout::layoutBody()
{
    // The ResultList fills the body and stops 1 pixel above the StatusLine.
    m_list->setGeometry(0, 0, m_body->width(), std::max(0, m_body->height() - 1));
    m_progress->move(0, 0);
    if (m_progress->isVisibleTo(m_window)) {
        // The progress bar ends one separator width right of the web-site button.
        QToolButton* web = m_bar.webButton();
        const int webRight = web->mapTo(m_window, QPoint(web->width(), 0)).x() - m_body->x();
        m_progress->resize(std::max(1, webRight + m_bar.separatorWidth()), m_progress->height());
    }
}

}  // namespace tarvelin
