#pragma once
// A fixture with a fresh settings file, a temporary bases folder laid out as the
// program expects it, scripted prompts and an empty connection registry.

#include "support/printers.h"
#include "support/scripted_prompts.h"

#include "core/data/schema.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class TestEnv : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The bases folder of this test (Bases_Dir); the database files are in its "DB".
    QString basesDir() const { return m_dir.path() + QStringLiteral("/TP_Bases"); }
    QString dbDir() const { return basesDir() + QStringLiteral("/DB"); }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    // Makes the three bases, empty, under the names in force.
    void makeBases();
    // The SQLite file of a configured base name.
    QString baseFile(const QString& configured) const;
    // Runs statements on a base file outside the layer (to set up or check a case).
    void execOn(const QString& file, const QStringList& sql);
    QVariant scalarOn(const QString& file, const QString& sql);

    std::unique_ptr<ScriptedPrompts> boxes;

private:
    QTemporaryDir m_dir;
};
