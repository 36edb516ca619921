// "Ping/Traceroute Options": edits the eight probe settings of the Options record, the address
// family, the probe kind, the Link Test's length and the alerts' rules.
#pragma once

#include "shared/Options.h"
#include "shared/DialogUnits.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace tarvelin {

// Control ids of the dialog, kept as each control's "controlId" property.
namespace optionsdlg {
inline constexpr int kMaxTimeout = 1012;
inline constexpr int kPingPause = 1003;
inline constexpr int kPingBuff = 1007;
inline constexpr int kTtl = 1004;
inline constexpr int kPingRetries = 1005;
inline constexpr int kMaxHops = 1006;
inline constexpr int kReverseDns = 1010;
inline constexpr int kSkipFirstHop = 1011;
inline constexpr int kAddressFamily = 1013;
inline constexpr int kProbeKind = 1014;
inline constexpr int kProbePort = 1015;
inline constexpr int kLinkTestLength = 1016;
inline constexpr int kAlertSlowMs = 1017;
inline constexpr int kAlertBadInARow = 1018;
inline constexpr int kAlertGoodInARow = 1019;
inline constexpr int kAlertLossPercent = 1020;
inline constexpr int kAlertLossWindow = 1021;
inline constexpr int kAlertNotify = 1022;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
}  // namespace optionsdlg

// Loads the Options record when it is made and stores into it only on OK, and only when every
// field holds a number the setting can mean: otherwise a box names the first field that does
// not, the field gets the focus and nothing is stored. Cancel, the close box and Escape store
// nothing. Tests may make one, fill its fields and press its buttons without running it modally.
class OptionsDialog final : public QDialog {
    Q_OBJECT
public:
    // options: the record the dialog shows and, on OK, stores into.
    OptionsDialog(QWidget* mainWindow, Options& options);

    // The number field of MaxTimeout, PingPause, PingBuff, TTL, PingRetries or MaxHops; null
    // for any other field.
    QLineEdit* numberField(OptionId id) const;
    QCheckBox* reverseDnsBox() const { return m_reverseDns; }
    QCheckBox* skipFirstHopBox() const { return m_skipFirstHop; }
    // Which family names resolve to: Automatic, IPv4 only, IPv6 only (item data 0, 4, 6).
    QComboBox* addressFamilyBox() const { return m_addressFamily; }
    // What the probes send: ICMP echo, UDP port, TCP port (item data: the ProbeProtocol), and the
    // port, which only UDP and TCP take.
    QComboBox* probeKindBox() const { return m_probeKind; }
    QLineEdit* probePortField() const { return m_probePort; }
    // The Link Test's basic test: quick, or 30 s, 2 or 5 min (item data: seconds, 0 quick).
    QComboBox* linkTestLengthBox() const { return m_linkTestLength; }
    // The Alerts group: a number field per rule, and whether the alerts go to the desktop.
    QGroupBox* alertsGroup() const { return m_alerts; }
    QLineEdit* alertField(AlertField field) const;
    QCheckBox* alertNotifyBox() const { return m_alertNotify; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The dialog units in use: the dialog font's base units, widened where a text would not fit.
    DialogBase units() const { return m_base; }

    // OK: stores the fields into the Options record and closes, or refuses a field and stays.
    void accept() override;

private:
    struct NumberField {
        OptionId id;
        QLineEdit* edit;
    };
    struct AlertNumber {
        AlertField field;
        QLineEdit* edit;
        QLabel* label;
    };
    // Tells the user why the text of an edit field is refused (what: its label's text, more: a
    // sentence after the range) and gives the field the focus.
    void refuse(QLineEdit* edit, const QString& what, uint32_t min, uint32_t max, const QString& more = {});

    Options& m_options;
    std::vector<NumberField> m_fields;  // in tab order
    QCheckBox* m_reverseDns = nullptr;
    QCheckBox* m_skipFirstHop = nullptr;
    QLabel* m_addressFamilyLabel = nullptr;
    QComboBox* m_addressFamily = nullptr;
    QLabel* m_probeKindLabel = nullptr;
    QComboBox* m_probeKind = nullptr;
    QLabel* m_probePortLabel = nullptr;
    QLineEdit* m_probePort = nullptr;
    QComboBox* m_linkTestLength = nullptr;
    QLabel* m_linkTestLengthLabel = nullptr;
    QGroupBox* m_alerts = nullptr;
    std::vector<AlertNumber> m_alertFields;  // in tab order
    QCheckBox* m_alertNotify = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    DialogBase m_base;
};

// Runs the dialog modally over the main window, placed 32, 16 dialog units from the top-left of
// its client area.
void runOptionsDialog(QWidget* mainWindow, Options& options);

// An edit field's text as an unsigned number: digits only, blanks around them allowed; none for
// an empty field or any other character. Numbers above 32 bits read as UINT32_MAX, which no
// setting accepts.
std::optional<uint32_t> parseNumberField(const QString& text);

}  // namespace tarvelin
