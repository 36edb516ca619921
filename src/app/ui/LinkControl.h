// Link controls: static labels turned into clickable links (underlined, in a colour of their
// own, the inverse colour while pressed, a pointing hand while the mouse is over them), and the
// hand-over of a link's target to the desktop.
#pragma once

#include <QLabel>

#include <cstdint>
#include <functional>

class QUrl;

namespace tarvelin {

// A static label that reports clicks to its dialog: clicked() when the left button is released
// over it after being pressed on it. A plain QLabel does not report clicks and so can never
// become a link control.
class NotifyLabel final : public QLabel {
    Q_OBJECT
public:
    explicit NotifyLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;  // the left button went down on the label
};

// Dialog controls are found by their numeric id, kept in this dynamic property.
inline constexpr char kControlIdProperty[] = "controlId";
void setControlId(QWidget* control, int id);
QWidget* findControl(QWidget* dialog, int id);

// Turns the dialog's control with that id into a link control drawn in colour (a Windows colour
// value, 0x00BBGGRR). Fails, leaving the control as it was, when the dialog has no control with
// that id, when the control is not a notifyLabel (a label that reports clicks), when it shows a
// picture instead of text, or when it is a link control already.
bool makeLinkControl(QWidget* dialog, int id, uint32_t colour);

// Windows colour value (0x00BBGGRR) to a QColor.
QColor colourFromColorRef(uint32_t colour);

}  // namespace tarvelin
