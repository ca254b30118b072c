#pragma once
// Workstations as processes of the test program itself, each running one worker case.

#include "core/data/engine.h"

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>

// A number from the environment, or the default when it is not set.
inline int envNumber(const char* name, int otherwise) { return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : otherwise; }

// count processes running workerCase with the environment given (the case's server database
// added when on the server).
inline QList<QProcess*> startWorkers(int count, const QString& workerCase, const std::function<void(int worker, QProcessEnvironment& env)>& setEnv)
{
    QList<QProcess*> procs;
    for (int w = 0; w < count; ++w) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        setEnv(w, env);
        if (db::engine::onServer()) env.insert("TRAPEZAR_TEST_DATABASE", db::engine::server().database);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + workerCase});
        procs.append(p);
    }
    return procs;
}
