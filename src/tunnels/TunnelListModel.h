#pragma once

#include <QAbstractListModel>
#include <QList>

class LauncherModel;
class TunnelListQuery;
class TunnelModel;

// The tunnel grid's rows: the model's displayed tunnels, kept in step with
// every change of the tunnels, nodes, filters, sort options and stars through
// the smallest set of remove, move and insert changes, so the grid animates
// and only changed cards rebuild.
class TunnelListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TunnelRole = Qt::UserRole,
        TunnelIdRole,
        StarredRole,
    };
    Q_ENUM(Role)

    explicit TunnelListModel(LauncherModel *model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh();
    void onTunnelChanged(TunnelModel *tunnel);
    void onStatsChanged(TunnelModel *tunnel);
    void onStarsChanged();
    bool keepsPlace(const TunnelListQuery &query, qsizetype row) const;
    void removeGone(const QList<TunnelModel *> &target);
    void moveToOrder(const QList<TunnelModel *> &target);
    void insertNew(const QList<TunnelModel *> &target);

    LauncherModel *m_model;
    QList<TunnelModel *> m_rows;
};
