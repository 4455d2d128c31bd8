#pragma once

#include "TunnelListOptions.h"

#include <QSet>

// Where the tunnel list keeps the options that outlast the launcher: the
// sort and the stars (the filters and the text query start afresh each
// time). The list reads them once, when it is made, and has each change
// stored before it announces it. The model's Preferences keep them with the
// launcher's other stored settings.
class TunnelListStorage {
public:
    struct Stored {
        TunnelSortField sortField = TunnelSortField::Name;
        bool sortDescending = false;
        bool starredFirst = true;
        QSet<qint32> starredIds;
    };

    virtual Stored storedTunnelListOptions() const = 0;
    virtual void storeTunnelSortField(TunnelSortField field) = 0;
    virtual void storeTunnelSortDescending(bool descending) = 0;
    virtual void storeTunnelSortStarredFirst(bool starredFirst) = 0;
    virtual void storeStarredTunnelIDs(const QSet<qint32> &ids) = 0;

protected:
    ~TunnelListStorage() = default;
};
