// The program's language on desktops set up in the usual ways: the variables
// of the locale and LANGUAGE, in their order of precedence. Each row starts
// the probe afresh, since a process reads its locale once.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// QtTest pairs the two slots by name: the _data slot fills a table and followsTheDesktop runs once
// for each row of it, so a new case needs no more than a new row. The test does not change its own
// locale; it compares what a child process prints.
class TstDesktopLanguage : public QObject
{
    Q_OBJECT

private slots:
    void followsTheDesktop_data();
    void followsTheDesktop();
};

void TstDesktopLanguage::followsTheDesktop_data()
{
    // The four variables, an empty one unset, and the language chosen.
    QTest::addColumn<QString>("language");
    // All the columns are QString, so Qt's type check cannot notice two values swapped in a row.
    // The order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, chosen has to be kept by hand.
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("chosen");

    // The C locale names no language, and the expected answer is then ja, not en.
    QTest::newRow("C.UTF-8") << ""
                             << ""
                             << ""
                             << "C.UTF-8"
                             << "ja";
    QTest::newRow("C") << ""
                       << ""
                       << ""
                       << "C"
                       << "ja";
    QTest::newRow("POSIX") << ""
                           << ""
                           << ""
                           << "POSIX"
                           << "ja";
    // With none of the four variables set a process runs in the C locale, so the answer must match
    // the rows above.
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "ja";
    QTest::newRow("ja_JP") << ""
                           << ""
                           << ""
                           << "ja_JP.UTF-8"
                           << "ja";
    QTest::newRow("en_US") << ""
                           << ""
                           << ""
                           << "en_US.UTF-8"
                           << "en";
    // The region does not matter: en_GB leads to the same en as en_US.
    QTest::newRow("en_GB") << ""
                           << ""
                           << ""
                           << "en_GB.UTF-8"
                           << "en";
    // Languages no catalog will ever be named after: private-use tags,
    // which Qt knows nothing of and lists as its own "C".
    QTest::newRow("x_none: none it speaks") << ""
                                            << ""
                                            << ""
                                            << "x_none.UTF-8"
                                            << "en";
    // A LANGUAGE list in which nothing matches ends in en, unlike the C locale, which ends in ja.
    QTest::newRow("x_none, LANGUAGE x-none:x-other") << "x-none:x-other"
                                                     << ""
                                                     << ""
                                                     << "x_none.UTF-8"
                                                     << "en";
    QTest::newRow("en_US, LANGUAGE x-none: none it speaks") << "x-none"
                                                            << ""
                                                            << ""
                                                            << "en_US.UTF-8"
                                                            << "en";
    // The list is tried from the left: x-none is passed over, ja matches, and the en behind it is
    // not reached.
    QTest::newRow("x_none, LANGUAGE x-none:ja:en") << "x-none:ja:en"
                                                   << ""
                                                   << ""
                                                   << "x_none.UTF-8"
                                                   << "ja";
    QTest::newRow("en_US, LANGUAGE ja") << "ja"
                                        << ""
                                        << ""
                                        << "en_US.UTF-8"
                                        << "ja";
    // A regional entry is enough for a match: en_GB counts as en and wins over the ja that follows
    // it, and over the Japanese LANG.
    QTest::newRow("ja_JP, LANGUAGE en_GB:ja") << "en_GB:ja"
                                              << ""
                                              << ""
                                              << "ja_JP.UTF-8"
                                              << "en";
    QTest::newRow("ja_JP, LANGUAGE en_US:en") << "en_US:en"
                                              << ""
                                              << ""
                                              << "ja_JP.UTF-8"
                                              << "en";
    // As gettext does, LANGUAGE is ignored under the C locale.
    QTest::newRow("C.UTF-8, LANGUAGE en") << "en"
                                          << ""
                                          << ""
                                          << "C.UTF-8"
                                          << "ja";
    // POSIX is another name for the C locale, so LANGUAGE must be ignored here too.
    QTest::newRow("POSIX, LANGUAGE en") << "en"
                                        << ""
                                        << ""
                                        << "POSIX"
                                        << "ja";
    QTest::newRow("LC_ALL over LANG") << ""
                                      << "ja_JP.UTF-8"
                                      << ""
                                      << "en_US.UTF-8"
                                      << "ja";
    // LC_ALL alone settles the locale as C, so the English LANG must not show through.
    QTest::newRow("LC_ALL C over LANG") << ""
                                        << "C"
                                        << ""
                                        << "en_US.UTF-8"
                                        << "ja";
    QTest::newRow("LC_MESSAGES over LANG") << ""
                                           << ""
                                           << "en_GB.UTF-8"
                                           << "ja_JP.UTF-8"
                                           << "en";
    // Both lower variables would lead to ja, so en can come from LC_ALL alone.
    QTest::newRow("LC_ALL over LC_MESSAGES") << ""
                                             << "en_US.UTF-8"
                                             << "ja_JP.UTF-8"
                                             << "C"
                                             << "en";
}

void TstDesktopLanguage::followsTheDesktop()
{
    QFETCH(QString, language);
    QFETCH(QString, all);
    QFETCH(QString, messages);
    QFETCH(QString, lang);
    QFETCH(QString, chosen);

    // The probe inherits the whole environment of the test, so that search paths and the like
    // still work; the loop below replaces the four language variables and nothing else.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::initializer_list<std::pair<const char*, QString>> variables{
        {"LANGUAGE", language}, {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    for (const auto& [name, value] : variables) {
        // Removing comes first, so that a value set on the machine running the tests cannot reach
        // the probe. An empty column leaves the variable absent, not set to an empty string.
        environment.remove(QString::fromLatin1(name));
        if (!value.isEmpty()) {
            environment.insert(QString::fromLatin1(name), value);
        }
    }
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The macro must expand to a string literal, as QStringLiteral accepts nothing else.
    probe.start(QStringLiteral(ZANPORU_LANGUAGE_PROBE), {});
    // This fails when the probe cannot be started as well as when it runs for more than ten
    // seconds.
    QVERIFY(probe.waitForFinished(10000));
    // The exit code is checked before the output, so a probe that failed is not reported as a
    // wrong language.
    QCOMPARE(probe.exitCode(), 0);
    // Trimming drops the line end after the printed language, leaving ja or en to compare.
    QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), chosen);
}

// The guiless main creates a QCoreApplication, so the test itself needs no display. The moc file
// is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstDesktopLanguage)
#include "tst_desktop_language.moc"
