// The Extended Link Diagnostics Results dialog: the weak hosts of the route, the hop sentence
// for a long route, and the DiagnosticReport to view or to hand to the mail program.
#pragma once

#include "engine/LinkTestRun.h"
#include "shared/DialogUnits.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QUrl;

namespace tarvelin {

class WindowPresenter;
struct Desktop;

class ResultsDialog final : public QDialog {
    Q_OBJECT
public:
    // presenter: the window's, which runs Who is from the row menu (its status shows in this
    // dialog, and in the main window's status line). desktop: the mail hand-off and the host information window. results: the host
    // tested, the weak hosts, the report and the diagnosis of the whole route, whose sentence
    // stands above the list and each listed hop's finding in a column of its own (without a
    // diagnosis, the sentence is hidden, the column empty); the dialog keeps its own copy. base:
    // the dialog units of the program's dialog font, which size the dialog.
    ResultsDialog(QWidget* parent, WindowPresenter& presenter, const Desktop& desktop, LinkTestResults results,
                  const DialogBase& base, bool withDiagnosis = true);

    QTreeWidget* hostList() const { return m_list; }
    QLabel* topSentence() const { return m_top; }
    QLabel* hopSentence() const { return m_hops; }
    QLabel* findingSentence() const { return m_finding; }
    QPushButton* viewReportButton() const { return m_view; }
    QPushButton* mailButton() const { return m_mail; }
    QPushButton* okButton() const { return m_ok; }
    // Where Who is from the row menu tells how it goes (hidden until it is used).
    QLabel* whoisStatus() const { return m_whoisStatus; }
    // Whom E-Mail Report addresses, shown beside the button.
    QLabel* recipientLabel() const { return m_recipient; }
    // When the trouble lies at the game server or beyond the provider: the report still helps
    // the provider, and where the game's support is (hidden otherwise).
    QLabel* handOffNote() const { return m_handOff; }
    const std::string& report() const { return m_results.report; }
    const std::string& hostBuffer() const { return m_hostBuffer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillList();
    void viewReport();
    void mailReport();
    void showHostMenu(const QPoint& position);

    WindowPresenter& m_presenter;
    const Desktop& m_desktop;
    const LinkTestResults m_results;  // never changed: View and E-Mail may be used in any order
    const std::optional<Diagnosis> m_diagnosis;
    std::string m_hostBuffer;    // the host the row menu picked, for Who is
    QLabel* m_top = nullptr;
    QLabel* m_hops = nullptr;
    QLabel* m_finding = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_whoisStatus = nullptr;
    QLabel* m_recipient = nullptr;
    QLabel* m_handOff = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace tarvelin
