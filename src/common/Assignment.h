#pragma once

// Assigns and announces, or does nothing when the value is the same.
template<class Object, class T>
void assignChanged(Object *object, T &field, const T &value, void (Object::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(object->*changed)();
}

// Assigns and announces a service message. Messages have no equality, so
// every one that arrives is news.
template<class Object, class T>
void assignAnnounced(Object *object, T &field, const T &value, void (Object::*changed)())
{
    field = value;
    Q_EMIT(object->*changed)();
}
