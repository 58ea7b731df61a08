/*
 * Decides when two spellings mean the same client, picks one spelling per client and offers
 * completions for typed text. All of it rests on the key from fold(): equal keys mean one client,
 * while the spellings shown come from the input. StandardOrder settles ties and sorts the results.
 */
#include "model/ClientName.h"

#include "model/RecordText.h"
#include "model/Search.h"
#include "support/TextFolding.h"

#include <QHash>
#include <algorithm>

namespace vok {

bool ClientName::Suggestions::operator==(const Suggestions& other) const {
    return total == other.total && sameTexts(shown, other.shown);
}

QString ClientName::fold(QStringView name) {
    return collapsedWhitespace(Search::fold(name));
}

bool ClientName::same(QStringView a, QStringView b) {
    const QString key = fold(a);
    // The empty check keeps two blank names from counting as the same client.
    return !key.isEmpty() && key == fold(b);
}

QStringList ClientName::distinct(const QStringList& names) {
    struct Form {
        QString written; // first spelling seen of this canonical form
        qsizetype count = 0;
    };
    struct Client {
        QList<Form> forms;
        QHash<QString, qsizetype> formIndex; // canonical form -> index in forms
    };
    QList<QString> keyOrder;
    QHash<QString, Client> clients;
    for (const QString& name : names) {
        QString written = trimmed(name);
        const QString key = fold(written);
        if (key.isEmpty())
            continue;
        auto client = clients.find(key);
        if (client == clients.end()) {
            keyOrder.append(key);
            client = clients.insert(key, Client{});
        }
        const QString canonical = canonicalForm(written);
        const auto found = client->formIndex.constFind(canonical);
        if (found != client->formIndex.cend()) {
            ++client->forms[*found].count;
        } else {
            // The index is the size before the append below, so these two statements must stay in
            // this order.
            client->formIndex.insert(canonical, client->forms.size());
            client->forms.append(Form{std::move(written), 1});
        }
    }

    const StandardOrder order;
    QStringList chosen;
    chosen.reserve(keyOrder.size());
    for (const QString& key : std::as_const(keyOrder)) {
        // value() returns a copy, and binding its member to this reference keeps that copy alive
        // while best points into it. The list has at least one form, since a client is created
        // together with its first.
        const QList<Form>& forms = clients.value(key).forms;
        const Form* best = &forms.first();
        for (const Form& form : forms) {
            // "Acme" written twice beats "ACME" written once; with equal counts the form that
            // sorts first wins, whatever the input order.
            if (form.count > best->count ||
                (form.count == best->count && order.compare(form.written, best->written) < 0))
                best = &form;
        }
        chosen.append(best->written);
    }
    std::stable_sort(chosen.begin(), chosen.end(), order);
    return chosen;
}

ClientName::Suggestions ClientName::suggestions(QStringView typed, const QStringList& names,
                                                qsizetype limit) {
    const QString t = trimmed(typed);
    if (t.isEmpty())
        return Suggestions::none;
    const QString needle = fold(t);

    struct Match {
        QString name;
        bool beginsWithNeedle;
    };
    QList<Match> matches;
    for (const QString& name : names) {
        const QString key = fold(name);
        // Equality with the needle means the client is already typed in full, so there is nothing
        // left to suggest.
        if (key != needle && key.contains(needle))
            matches.append(Match{name, key.startsWith(needle)});
    }
    const StandardOrder order;
    std::stable_sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
        if (a.beginsWithNeedle != b.beginsWithNeedle)
            return a.beginsWithNeedle;
        return order.compare(a.name, b.name) < 0;
    });

    Suggestions result;
    result.total = matches.size();
    // The total is taken before this cut: 12 matches with a limit of 5 show 5 and leave hidden()
    // at 7.
    const qsizetype shown = std::clamp<qsizetype>(limit, 0, matches.size());
    for (qsizetype i = 0; i < shown; ++i)
        result.shown.append(matches.at(i).name);
    return result;
}

} // namespace vok
