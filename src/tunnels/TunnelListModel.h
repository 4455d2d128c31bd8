#pragma once

#include "TunnelListOptions.h"
#include "TunnelListQuery.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TunnelListStorage;
class TunnelModel;
class TunnelStore;

// The tunnel grid's rows: the store's tunnels that pass the list's filters,
// in the list's order. It owns those options (the text query, the state, type
// and starred filters, the sort, the stars; the sort and the stars are kept
// by a TunnelListStorage) and keeps the rows in step with every change of the
// tunnels, nodes and options through the smallest set of remove, move and
// insert changes (RowDiff), so the grid animates and only changed cards
// rebuild. A change of many rows at once (a sort, a filter that hides most of
// the list) is too large to animate: the rows are then replaced in place and
// the grid's cards show their new tunnels without being built again.
class TunnelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(QString tunnelFilter READ tunnelFilter WRITE setTunnelFilter NOTIFY tunnelFilterChanged)
    Q_PROPERTY(TunnelListOptions::TunnelStateFilter tunnelStateFilter READ tunnelStateFilter WRITE
            setTunnelStateFilter NOTIFY tunnelStateFilterChanged)
    Q_PROPERTY(TunnelListOptions::TunnelTypeFilter tunnelTypeFilter READ tunnelTypeFilter WRITE
            setTunnelTypeFilter NOTIFY tunnelTypeFilterChanged)
    Q_PROPERTY(
        bool tunnelStarFilter READ tunnelStarFilter WRITE setTunnelStarFilter NOTIFY tunnelStarFilterChanged)
    Q_PROPERTY(bool isTunnelFilterActive READ isTunnelFilterActive NOTIFY tunnelFilterActiveChanged)
    Q_PROPERTY(TunnelListOptions::TunnelSortField tunnelSortField READ tunnelSortField WRITE
            setTunnelSortField NOTIFY tunnelSortFieldChanged)
    Q_PROPERTY(bool tunnelSortDescending READ tunnelSortDescending WRITE setTunnelSortDescending NOTIFY
            tunnelSortDescendingChanged)
    Q_PROPERTY(bool tunnelSortStarredFirst READ tunnelSortStarredFirst WRITE setTunnelSortStarredFirst NOTIFY
            tunnelSortStarredFirstChanged)
    // Rows shown, and whether the service has any tunnel at all (the tab
    // tells an empty list from one its filters empty).
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hasTunnels READ hasTunnels NOTIFY hasTunnelsChanged)
    Q_PROPERTY(QList<int> starredTunnelIDs READ starredTunnelIDList NOTIFY starredTunnelIDsChanged)

public:
    enum Role {
        TunnelRole = Qt::UserRole,
        TunnelIdRole,
        StarredRole,
    };
    Q_ENUM(Role)

    // Reads the stored options from storage, and stores every change there.
    TunnelListModel(const TunnelStore &store, TunnelListStorage &storage, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    bool hasTunnels() const { return m_hasTunnels; }

    QString tunnelFilter() const { return m_options.text; }
    void setTunnelFilter(const QString &filter);
    TunnelStateFilter tunnelStateFilter() const { return m_options.stateFilter; }
    void setTunnelStateFilter(TunnelStateFilter filter);
    TunnelTypeFilter tunnelTypeFilter() const { return m_options.typeFilter; }
    void setTunnelTypeFilter(TunnelTypeFilter filter);
    bool tunnelStarFilter() const { return m_options.starredOnly; }
    void setTunnelStarFilter(bool starredOnly);
    TunnelSortField tunnelSortField() const { return m_options.sortField; }
    void setTunnelSortField(TunnelSortField field);
    bool tunnelSortDescending() const { return m_options.sortDescending; }
    void setTunnelSortDescending(bool descending);
    bool tunnelSortStarredFirst() const { return m_options.starredFirst; }
    void setTunnelSortStarredFirst(bool starredFirst);
    const QSet<qint32> &starredTunnelIDs() const { return m_options.starredIds; }
    void setStarredTunnelIDs(const QSet<qint32> &ids);

    // State, type or starred filter set; the text query does not count.
    bool isTunnelFilterActive() const;
    Q_INVOKABLE void toggleTunnelStar(int id);
    Q_INVOKABLE bool isTunnelStarred(int id) const { return m_options.starredIds.contains(id); }
    Q_INVOKABLE void clearTunnelFilters();

    // The filter and order the options make now.
    TunnelListQuery tunnelListQuery() const { return TunnelListQuery(m_options); }
    // The store's tunnels that show, in order: the rows once every change has
    // been applied.
    QList<TunnelModel *> displayedTunnels() const;

Q_SIGNALS:
    void tunnelFilterChanged();
    void tunnelStateFilterChanged();
    void tunnelTypeFilterChanged();
    void tunnelStarFilterChanged();
    void tunnelFilterActiveChanged();
    void tunnelSortFieldChanged();
    void tunnelSortDescendingChanged();
    void tunnelSortStarredFirstChanged();
    void starredTunnelIDsChanged();
    void countChanged();
    void hasTunnelsChanged();

private:
    class Announcer;

    void readStoredOptions();
    template<class T> void assignFilter(T &field, const T &value, void (TunnelListModel::*changed)());
    QList<int> starredTunnelIDList() const;

    void refresh();
    void showFiltered();
    void onTextChanged();
    void showRows(const QList<TunnelModel *> &target);
    void onTunnelAppended(TunnelModel *tunnel);
    void onTunnelChanged(TunnelModel *tunnel);
    void onStatsChanged(TunnelModel *tunnel);
    void onStarsChanged();
    // The order a full sort gives: the query's, and among tunnels it ranks
    // equal (ids need not be unique) the store's.
    bool showsBefore(const TunnelListQuery &query, const TunnelModel &a, const TunnelModel &b) const;
    bool keepsPlace(const TunnelListQuery &query, qsizetype row) const;

    const TunnelStore &m_store;
    TunnelListStorage &m_storage;
    TunnelListQuery::Options m_options;
    QList<TunnelModel *> m_rows;
    // The normalized text query the rows were last filtered with.
    QString m_rowsQuery;
    // Every tunnel of the store in the list's order, kept while only the
    // text query changes: typing must not sort the whole list again.
    std::optional<QList<TunnelModel *>> m_sortedTunnels;
    bool m_hasTunnels = false;
};
