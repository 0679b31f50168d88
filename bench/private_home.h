#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR into root, as the tests
// have them, so that a program started from here makes its folders and
// settings there and not in the user's home.
inline void UsePrivateHome(const QString& root) {
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", root.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").toLocal8Bit().constData(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
}
