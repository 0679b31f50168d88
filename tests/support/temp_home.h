#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "engine/record/recorder_settings.h"

// A recorder test whose HOME and XDG_CONFIG_HOME lie in a fresh temporary folder; the
// program's folders and both variables are put back afterwards.
class TempHomeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to path, making its folder first.
    static void Put(const QString& path, const QByteArray& bytes);

    QTemporaryDir dir_;
    QString home_;

  private:
    RecorderFolders saved_;
    QByteArray savedHome_, savedConfig_;
};
