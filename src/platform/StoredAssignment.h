#pragma once

#include "UserDefaults.h"

// Stores a setting, then assigns and announces it; nothing when unchanged.
// stored is the form the file keeps (an option's raw text, say).
template<class Object, class T>
void assignStored(Object *object, UserDefaults &defaults, const QString &key, T &field, const T &value,
    const QVariant &stored, void (Object::*changed)())
{
    if (field == value)
        return;
    defaults.setValue(key, stored);
    field = value;
    Q_EMIT(object->*changed)();
}
