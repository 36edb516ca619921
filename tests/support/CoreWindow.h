// The window without widgets, for the core's tests: the engine, the window's state and its
// presenter as the main window holds them, the Link Test's boxes answered by a script, and a
// record of every status text and remembered host so that tests can read the sequence.
#pragma once

#include "app/LinkTestDialogs.h"
#include "app/WindowPresenter.h"
#include "app/WindowState.h"
#include "engine/Engine.h"
#include "results/CellText.h"
#include "shared/CancelSignal.h"
#include "shared/Options.h"
#include "support/ResultRows.h"

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin::test {

// One row as the list shows it.
struct FakeRow {
    std::array<std::string, 8> cells;
    int icon = -1;
    uint32_t value = 0;
};

// The window's state, keeping every status text and remembered host in order.
class RecordingState final : public WindowState {
public:
    void setStatusText(const std::string& text) override
    {
        {
            const std::lock_guard lock(m_record);
            m_statusHistory.push_back(text);
        }
        WindowState::setStatusText(text);
    }
    std::vector<std::string> statusHistory()
    {
        const std::lock_guard lock(m_record);
        return m_statusHistory;
    }
    void clearStatusHistory()
    {
        const std::lock_guard lock(m_record);
        m_statusHistory.clear();
    }
    void rememberHost(const std::string& text) override
    {
        {
            const std::lock_guard lock(m_record);
            m_remembered.push_back(text);
        }
        WindowState::rememberHost(text);
    }
    std::vector<std::string> remembered()
    {
        const std::lock_guard lock(m_record);
        return m_remembered;
    }

private:
    std::mutex m_record;
    std::vector<std::string> m_statusHistory;
    std::vector<std::string> m_remembered;
};

// The Link Test's boxes and results dialog answered by a script (Yes unless told otherwise).
class ScriptedDialogs : public LinkTestDialogs {
public:
    struct BoxShown {
        std::string caption;
        std::string text;
        Box kind;
    };

    bool messageBox(const std::string& caption, const std::string& text, Box kind, const CancelSignal&) override
    {
        const std::lock_guard lock(mutex);
        boxes.push_back({caption, text, kind});
        return answer;
    }
    void showResults(const LinkTestResults& shown, const CancelSignal&) override
    {
        const std::lock_guard lock(mutex);
        results = shown;
    }

    std::mutex mutex;
    std::vector<BoxShown> boxes;
    std::optional<LinkTestResults> results;
    bool answer = true;
};

class CoreWindow {
public:
    // alerts: who hears of the polled host's alerts (none: no alerts).
    explicit CoreWindow(EngineSeams seams = {}, LinkTestDialogs* linkTestDialogs = nullptr, WhoisTarget whois = {},
                        AlertNotifier* alerts = nullptr)
        : engine(std::move(seams)),
          presenter(engine, state, options, linkTestDialogs ? *linkTestDialogs : dialogs, std::move(whois),
                    englishTexts(), alerts)
    {
    }
    ~CoreWindow() { engine.shutdown(); }

    Options options;
    RecordingState state;
    ScriptedDialogs dialogs;
    Engine engine;
    WindowPresenter presenter;

    ResultsTable& results() { return engine.results(); }

    // The rows as the list would show them now.
    std::vector<FakeRow> rows()
    {
        std::vector<FakeRow> shown;
        for (const ResultRow& row : results().rows()) {
            FakeRow r{{}, row.icon, row.itemValue()};
            for (int c = 0; c < 8; ++c)
                r.cells[size_t(c)] = cellText(row, c);
            shown.push_back(r);
        }
        return shown;
    }
    void setRows(const std::vector<FakeRow>& rows)
    {
        std::vector<ResultRow> made;
        for (const FakeRow& r : rows)
            made.push_back(rowFromCells(r.cells, r.icon, r.value));
        results().assign(std::move(made));
    }
    void addResultRow(std::string_view rowText, int icon) { addRow(results(), rowText, icon); }
    int rowCount() { return static_cast<int>(results().size()); }
    std::string cell(int row, int column)
    {
        const auto r = results().row(size_t(row));
        return r ? cellText(*r, column) : std::string{};
    }
    int iconIndex(int row)
    {
        const auto r = results().row(size_t(row));
        return r ? r->icon : -1;
    }

    void setHostBoxText(const std::string& text) { state.setHostBoxText(text); }
    std::string statusText() { return state.statusText(); }
    std::vector<std::string> statusHistory() { return state.statusHistory(); }
    void clearStatusHistory() { state.clearStatusHistory(); }
    std::vector<std::string> remembered() { return state.remembered(); }
    WindowState::View view() { return state.view(); }
    bool isButtonEnabled(int command) { return state.isButtonEnabled(command); }

    // Waits until the operation a command started has ended (generously: nothing here should
    // take long); false when it did not.
    bool finish(OperationId op, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        return op == 0 || engine.wait(op, limit);
    }
};

}  // namespace tarvelin::test
