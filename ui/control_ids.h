#pragma once

#include <QList>
#include <QWidget>

// Controls keep the numeric ids their handlers and tests address them by.
// The id is kept as the widget's "controlId" property.
inline void SetControlId(QWidget* w, int id) {
    w->setProperty("controlId", id);
}

inline int ControlId(const QWidget* w) {
    const QVariant v = w->property("controlId");
    return v.isValid() ? v.toInt() : 0;
}

// The child of root (at any depth) with the given id, or nullptr.
template <typename T = QWidget>
T* FindControl(const QWidget* root, int id) {
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (ControlId(w) == id) return qobject_cast<T*>(w);
    }
    return nullptr;
}
