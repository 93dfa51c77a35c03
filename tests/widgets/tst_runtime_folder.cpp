// The runtime folder lent to Qt while the application object is made: where
// XDG_RUNTIME_DIR is unset or empty, a fresh private folder in the temporary
// folder for the while, and afterwards nothing left of it: the folder gone
// and the variable as the program found it, unset, empty or set.

#include "StartupRuntimeFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using Value = std::optional<QByteArray>; // no value: unset

Value Read(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? Value(qgetenv(name)) : std::nullopt;
}

void Write(const char* name, const Value& value)
{
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

QString Shown(const Value& value)
{
    return value ? QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(*value))
                 : QStringLiteral("unset");
}

} // namespace

Q_DECLARE_METATYPE(Value)

class TstRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lentAndTakenBack_data();
    void lentAndTakenBack();

private:
    std::unique_ptr<QTemporaryDir> temporary_; // a fresh one for each row
    Value runtimeBefore_;
    Value temporaryBefore_;
};

void TstRuntimeFolder::init()
{
    temporary_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temporary_->isValid());
    runtimeBefore_ = Read("XDG_RUNTIME_DIR");
    temporaryBefore_ = Read("TMPDIR");
}

void TstRuntimeFolder::cleanup()
{
    // Where a row failed half-way, its folder goes all the same.
    StartupRuntimeFolder::TakeBack();
    temporary_.reset();
    Write("XDG_RUNTIME_DIR", runtimeBefore_);
    Write("TMPDIR", temporaryBefore_);
}

void TstRuntimeFolder::lentAndTakenBack_data()
{
    QTest::addColumn<Value>("runtime");
    // "tmp": a folder of the test's own; "missing": one that is not there.
    QTest::addColumn<Value>("temporary");
    QTest::addColumn<bool>("lent");

    const Value own("tmp");
    QTest::newRow("unset") << Value() << own << true;
    QTest::newRow("empty") << Value("") << own << true;
    QTest::newRow("set") << Value("/run/user/1000") << own << false;
    QTest::newRow("set to a folder that is not there") << Value("/nowhere") << own << false;
    // Without a temporary folder of its own, the game lends one in /tmp.
    QTest::newRow("unset, TMPDIR unset") << Value() << Value() << true;
    QTest::newRow("empty, TMPDIR empty") << Value("") << Value("") << true;
    // Where no folder can be made, nothing is lent and nothing changes.
    QTest::newRow("unset, TMPDIR missing") << Value() << Value("missing") << false;
    QTest::newRow("empty, TMPDIR missing") << Value("") << Value("missing") << false;
}

void TstRuntimeFolder::lentAndTakenBack()
{
    QFETCH(Value, runtime);
    QFETCH(Value, temporary);
    QFETCH(bool, lent);
    const QDir own(temporary_->path());
    if (temporary == Value("tmp")) {
        temporary = QFile::encodeName(own.path());
    } else if (temporary == Value("missing")) {
        temporary = QFile::encodeName(own.filePath(QStringLiteral("missing")));
    }
    Write("XDG_RUNTIME_DIR", runtime);
    Write("TMPDIR", temporary);

    StartupRuntimeFolder::Lend();
    const Value during = Read("XDG_RUNTIME_DIR");
    QString folder;
    if (lent) {
        QVERIFY2(during && !during->isEmpty(), qPrintable(Shown(during)));
        folder = QFile::decodeName(*during);
        const QFileInfo info(folder);
        const QString parent = temporary && !temporary->isEmpty() ? QFile::decodeName(*temporary)
                                                                  : QStringLiteral("/tmp");
        QCOMPARE(info.absolutePath(), parent);
        QVERIFY2(info.isDir(), qPrintable(folder));
        // As Qt wants a runtime folder: the user's alone, and empty.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                 QFile::Permissions());
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    } else {
        QCOMPARE(Shown(during), Shown(runtime));
    }

    StartupRuntimeFolder::TakeBack();
    QCOMPARE(Shown(Read("XDG_RUNTIME_DIR")), Shown(runtime));
    if (lent) {
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    }
    QCOMPARE(own.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A second call, as a failed start makes after a good one, changes nothing.
    const Value later("/run/user/later");
    Write("XDG_RUNTIME_DIR", later);
    StartupRuntimeFolder::TakeBack();
    QCOMPARE(Shown(Read("XDG_RUNTIME_DIR")), Shown(later));
}

QTEST_GUILESS_MAIN(TstRuntimeFolder)
#include "tst_runtime_folder.moc"
