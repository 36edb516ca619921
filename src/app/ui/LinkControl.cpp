// Link controls: the label that reports clicks and the link behaviour laid over it as an event
// filter that the label owns (so it goes with the label).
#include "app/ui/LinkControl.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace tarvelin {

namespace {

// The link behaviour of one label: its colour, whether the button is held on it, and the cursor
// to give back when the mouse leaves.
class LinkControl final : public QObject {
public:
    static constexpr char kName[] = "tarvelinLinkControl";

    LinkControl(QLabel* label, uint32_t colour) : QObject(label), m_label(label), m_colour(colour)
    {
        setObjectName(kName);
        // Underlined, in the dialog's font and size.
        QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
        font.setUnderline(true);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        paint();
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_label)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            showHand();
            break;
        case QEvent::Leave:
            restoreCursor();
            setPressed(false);
            break;
        case QEvent::MouseMove: {
            // While the button is held the label keeps the mouse; dragging out of it ends the
            // press and gives the cursor back, as leaving does.
            const auto* move = static_cast<QMouseEvent*>(event);
            if (m_label->rect().contains(move->position().toPoint()))
                showHand();
            else {
                restoreCursor();
                setPressed(false);
            }
            break;
        }
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                setPressed(true);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                setPressed(false);
            break;
        default:
            break;
        }
        return false;  // the label goes on with its own handling (and reports the click)
    }

private:
    void setPressed(bool pressed)
    {
        if (m_pressed == pressed)
            return;
        m_pressed = pressed;
        paint();
        m_label->repaint();
    }

    void paint()
    {
        // While pressed, all 24 colour bits inverted: blue becomes yellow.
        const uint32_t colour = m_pressed ? (m_colour ^ 0xFFFFFFu) : m_colour;
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, colourFromColorRef(colour));
        m_label->setPalette(palette);
    }

    void showHand()
    {
        if (m_handShown)
            return;
        m_savedCursor = m_label->testAttribute(Qt::WA_SetCursor)
                            ? std::optional<QCursor>(m_label->cursor())
                            : std::nullopt;
        m_label->setCursor(Qt::PointingHandCursor);
        m_handShown = true;
    }

    void restoreCursor()
    {
        if (!m_handShown)
            return;
        if (m_savedCursor)
            m_label->setCursor(*m_savedCursor);
        else
            m_label->unsetCursor();
        m_handShown = false;
    }

    QLabel* m_label;                       // the label this link lives on (its owner)
    uint32_t m_colour;                     // 0x00BBGGRR
    bool m_pressed = false;                // left button held on the link
    bool m_handShown = false;              // the hand cursor is on the label now
    std::optional<QCursor> m_savedCursor;  // the label's own cursor before, if it had one
};

}  // namespace

NotifyLabel::NotifyLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void NotifyLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void NotifyLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = event->button() == Qt::LeftButton && m_pressed &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}

void setControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
}

QWidget* findControl(QWidget* dialog, int id)
{
    if (!dialog)
        return nullptr;
    const auto children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant value = child->property(kControlIdProperty);
        if (value.isValid() && value.toInt() == id)
            return child;
    }
    return nullptr;
}

bool makeLinkControl(QWidget* dialog, int id, uint32_t colour)
{
    auto* label = qobject_cast<NotifyLabel*>(findControl(dialog, id));
    if (!label)
        return false;
    // A label that shows a picture keeps its own look.
    if (label->text().isEmpty() && !label->pixmap().isNull())
        return false;
    // Made twice, a label would paint and restore cursors twice over.
    if (label->findChild<QObject*>(LinkControl::kName, Qt::FindDirectChildrenOnly))
        return false;
    new LinkControl(label, colour);  // owned by the label
    return true;
}

QColor colourFromColorRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace tarvelin
