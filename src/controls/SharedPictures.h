#pragma once

#include <QCache>
#include <QMutex>

// Pictures painted once per look and shared by every item of that look (a
// shadow's, a tunnel card's), a few at most: light, dark, a screen's scale.
// Behind a mutex, since windows may render on threads of their own.
template<class Key, class Picture> class SharedPictures {
public:
    explicit SharedPictures(qsizetype capacity)
        : m_pictures(capacity)
    {
    }

    // The picture for the key, painted by `paint()` on first use.
    template<class Paint> Picture get(const Key &key, Paint paint)
    {
        const QMutexLocker lock(&m_mutex);
        if (const Picture *found = m_pictures.object(key))
            return *found;
        Picture made = paint();
        m_pictures.insert(key, new Picture(made));
        return made;
    }

private:
    QMutex m_mutex;
    QCache<Key, Picture> m_pictures;
};
