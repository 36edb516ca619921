// The Extended Link Diagnostics Results dialog: the weak hosts of the route, the hop sentence
// for a long route, and the DiagnosticReport to view or to hand to the mail program.
#pragma once

#include "diagnosis/Diagnosis.h"
#include "shared/DialogUnits.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QUrl;

namespace tarvelin {

class BackgroundTask;
class WindowPort;

class ResultsDialog final : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the main window, whose ResultList (now the weak hosts) and HostBox fill the
    // dialog and which Who is reports to. The dialog keeps its own copy of the report.
    // base: the dialog units of the program's dialog font, which size the dialog.
    // diagnosis: of the whole route; its sentence stands above the list and each listed hop's
    // finding in a column of its own (without one, the sentence is hidden, the column empty).
    ResultsDialog(QWidget* parent, WindowPort& mainWindow, std::string report, const DialogBase& base,
                  std::optional<Diagnosis> diagnosis = std::nullopt);

    QTreeWidget* hostList() const { return m_list; }
    QLabel* topSentence() const { return m_top; }
    QLabel* hopSentence() const { return m_hops; }
    QLabel* findingSentence() const { return m_finding; }
    QPushButton* viewReportButton() const { return m_view; }
    QPushButton* mailButton() const { return m_mail; }
    QPushButton* okButton() const { return m_ok; }
    const std::string& report() const { return m_report; }
    const std::string& hostBuffer() const { return m_hostBuffer; }

    // Tests: receives the mailto: URL instead of the mail program.
    static void setMailHookForTests(std::function<void(const QUrl&)> hook);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillList();
    void viewReport();
    void mailReport();
    void showHostMenu(const QPoint& position);

    WindowPort& m_mainWindow;
    BackgroundTask* m_task = nullptr;  // Who is from the row menu (a child object)
    const std::string m_report;  // never changed: View and E-Mail may be used in any order
    const std::optional<Diagnosis> m_diagnosis;
    std::string m_hostBuffer;    // the host the row menu picked, for Who is
    QLabel* m_top = nullptr;
    QLabel* m_hops = nullptr;
    QLabel* m_finding = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_mail = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace tarvelin
