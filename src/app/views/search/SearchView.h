#pragma once

#include "app/views/components/Screen.h"
#include "model/TimeEntry.h"

#include <QPointer>
#include <QString>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vok {

class AppModel;
class EntryEditor;
class SearchRangeControl;
class SearchResultsList;
class SearchSummaryCard;

// Search over every session of the open books: the query in the toolbar, a range under it,
// then the total, the clients and a card per project whose sessions open in the editor. The
// model holds the query, the range and the results, and reruns the search by itself.
class SearchView : public Screen {
    Q_OBJECT
public:
    explicit SearchView(AppModel& model, QWidget* parent = nullptr);
    ~SearchView() override;

    // Whether the query also matches sessions before the chosen range, as last answered.
    bool hasOlder() const { return m_hasOlder; }
    SearchResultsList* results() const { return m_results; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();
    void showQuery();
    void showContent();
    void showTotals();
    void showOlder();
    void askOlderWhenKeyChanges();
    void edit(const TimeEntry& entry);

    AppModel& m_model;
    QLineEdit* m_field;
    QAbstractButton* m_clear;
    QAbstractButton* m_export = nullptr;
    QWidget* m_spinner;
    SearchRangeControl* m_range;
    QStackedWidget* m_content;
    QWidget* m_emptyPage;
    QWidget* m_nothingPage;
    QVBoxLayout* m_nothingColumn;
    QString m_nothingQuery;
    QPointer<QWidget> m_nothingNote;
    QHBoxLayout* m_nothingRow = nullptr;
    QScrollArea* m_scroll;
    SearchSummaryCard* m_summary;
    SearchResultsList* m_results;
    bool m_hasOlder = false;
    QString m_olderKey;
    bool m_asked = false;
    // A new query or range was set and its results have not landed yet.
    bool m_awaitingResults = false;
    QPointer<EntryEditor> m_editor;
};

} // namespace vok
