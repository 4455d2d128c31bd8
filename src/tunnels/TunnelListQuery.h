#pragma once

#include "TunnelListOptions.h"

#include <QList>
#include <QSet>
#include <QString>

class TunnelModel;

// The filter and order of the tunnel list for one set of options: which
// tunnels show and in what order. A snapshot; build a new one when an option
// changes.
class TunnelListQuery {
public:
    struct Options {
        QString text; // as typed; trimmed and lower-cased here
        TunnelStateFilter stateFilter = TunnelStateFilter::All;
        TunnelTypeFilter typeFilter = TunnelTypeFilter::All;
        bool starredOnly = false;
        TunnelSortField sortField = TunnelSortField::Name;
        bool sortDescending = false;
        bool starredFirst = true;
        QSet<qint32> starredIds;
    };

    explicit TunnelListQuery(Options options);

    const QString &normalizedText() const { return m_query; }

    // Filters the list and sorts what is left.
    QList<TunnelModel *> apply(const QList<TunnelModel *> &tunnels) const;
    // Sorts the list (stable: equal tunnels keep their order).
    QList<TunnelModel *> sorted(QList<TunnelModel *> tunnels) const;
    // The state, starred, type and text filters, in that order, with a text
    // query that is already trimmed and lower-cased.
    bool matches(const TunnelModel &tunnel, const QString &query) const;
    // -1 when a comes first by the sort field, +1 when b does; the id decides
    // ties, so 0 means the same id.
    int compare(const TunnelModel &a, const TunnelModel &b) const;
    bool sortsBefore(const TunnelModel &a, const TunnelModel &b) const;

private:
    // By the sort field and direction alone, starred or not.
    bool ordersBefore(const TunnelModel &a, const TunnelModel &b) const;
    bool matchesText(const TunnelModel &tunnel, const QString &query) const;
    bool isStarred(const TunnelModel &tunnel) const;

    Options m_options;
    QString m_query;
};
