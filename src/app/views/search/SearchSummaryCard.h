#pragma once

#include "app/model/AppModel.h"
#include "app/views/components/Surfaces.h"

class QLabel;
class QAbstractButton;
class QVBoxLayout;
class QWidget;

namespace vok {

// The first card of the results: the total of every found session, how many sessions and
// clients it spans, a line when older sessions match too, and a few clients' totals.
class SearchSummaryCard : public GlassCard {
    Q_OBJECT
public:
    explicit SearchSummaryCard(QWidget* parent = nullptr);

    void show(double total, qsizetype sessions, const QList<AppModel::ClientTotal>& clients);
    // The older-matches line for the range, or none.
    void showOlder(bool hasOlder, SearchRange range);

Q_SIGNALS:
    void searchAllTimeRequested();

private:
    QLabel* m_total;
    QLabel* m_sessionCount;
    QWidget* m_older;
    QLabel* m_olderText;
    QAbstractButton* m_allTime;
    QWidget* m_clientDivider;
    QWidget* m_clients;
    QVBoxLayout* m_clientRows;
    QList<AppModel::ClientTotal> m_shownClients;
};

} // namespace vok
