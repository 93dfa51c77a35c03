#pragma once

#include <QList>
#include <QString>
#include <QTest>
#include <QtGlobal>

// How many events a soak plays for each seed, and which seeds: from the
// environment when given there, so that a long run or a replay needs no
// rebuild (ZANPORU_SOAK_EVENTS, ZANPORU_SOAK_SEED).
namespace SoakSettings {

inline int EventCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ZANPORU_SOAK_EVENTS", &ok);
    return ok && count > 0 ? count : 5000;
}

inline QList<quint64> Seeds()
{
    const QByteArray given = qgetenv("ZANPORU_SOAK_SEED");
    bool ok = false;
    const quint64 seed = given.toULongLong(&ok);
    return ok ? QList<quint64>{seed} : QList<quint64>{1, 2, 3, 4};
}

// One row a seed, in a column "seed".
inline void AddSeedRows()
{
    QTest::addColumn<quint64>("seed");
    for (const quint64 seed : Seeds()) {
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
}

} // namespace SoakSettings
