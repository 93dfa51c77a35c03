// The seal of a fleet: the digest port against the published SHA-256 test
// vectors, the bytes of a cell's commitment, and the fresh salts behind them.

#include "QtSha256.h"
#include "RemoteSessionPair.h"

#include <QTest>

#include <set>
#include <string>

namespace {

// Checks the seal in three layers, each resting on the one before. The digest port is run on known
// messages, then the bytes and digest of single cells are compared with literal values, for which
// SessionOf turns the table's hex into a session id. Last, a connected host and guest play through
// one game into a second, and the host's commit line is rebuilt from the openings in its own
// state. That rebuild uses CommitmentOf itself, so it proves which values were sealed and sent,
// while the format rests on the literal rows.
SessionId SessionOf(const QByteArray& hex)
{
    SessionId session{};
    BytesOfHex(hex.toStdString(), session);
    return session;
}

} // namespace

class TestRemoteCommitment : public QObject
{
    Q_OBJECT

private slots:
    void digestPort_data();
    void digestPort();
    void commitment_data();
    void commitment();
    void sealsUseFreshSalts();
};

void TestRemoteCommitment::digestPort_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");

    // FIPS 180-2, appendix B, and the empty message.
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray(
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("empty")
        << QByteArray()
        << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // These 56 bytes no longer leave room in one 64-byte block for the padding byte and the 8-byte
    // length, so the digest has to run over a second block.
    QTest::newRow("448 bits")
        << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

void TestRemoteCommitment::digestPort()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);

    const QtSha256 sha256;
    // QByteArray holds char while the port takes unsigned bytes. The pointer stays owned by
    // message, which must not change before the digest is taken.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.constData());
    QCOMPARE(HexOf(sha256.Digest({bytes, static_cast<std::size_t>(message.size())})),
             digest.toStdString());
}

// The bytes of a row are, in order: ten fixed bytes, 16 of session id, four of game number, one
// each for side, cell and ship, and 16 of salt, 49 in all. In the last row 012301 reads as guest,
// cell 0x23, which is 35, and ship.
void TestRemoteCommitment::commitment_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::addColumn<uint>("game");
    QTest::addColumn<bool>("guest");
    QTest::addColumn<int>("cell");
    QTest::addColumn<bool>("ship");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("digest"); // from Python's hashlib over those bytes

    const QByteArray session("00112233445566778899aabbccddeeff");
    const QByteArray salt("000102030405060708090a0b0c0d0e0f");
    QTest::newRow("host, water") << session << 1u << false << 0 << false << salt
                                 << QByteArray("7a616e706f72752f3100"
                                               "00112233445566778899aabbccddeeff"
                                               "00000001"
                                               "000000"
                                               "000102030405060708090a0b0c0d0e0f")
                                 << QByteArray("f2b406d877808465131a728bac69693b"
                                               "02e067e6e6dd0ceae316b652405510f9");
    // Differs from the row before in the ship byte alone, yet the whole digest changes.
    QTest::newRow("host, ship") << session << 1u << false << 0 << true << salt
                                << QByteArray("7a616e706f72752f3100"
                                              "00112233445566778899aabbccddeeff"
                                              "00000001"
                                              "000001"
                                              "000102030405060708090a0b0c0d0e0f")
                                << QByteArray("5efb300dbd41b601b7bf140393f4906b"
                                              "c1ff9039c3d808bd387775fc10fb3f59");
    // Differs from the first row in the side byte alone, so the same cell, content and salt seal
    // differently for host and guest.
    QTest::newRow("guest, water") << session << 1u << true << 0 << false << salt
                                  << QByteArray("7a616e706f72752f3100"
                                                "00112233445566778899aabbccddeeff"
                                                "00000001"
                                                "010000"
                                                "000102030405060708090a0b0c0d0e0f")
                                  << QByteArray("ad2938eef67968b2ed2c802f4e696fd4"
                                                "7e22cd52d7953781f042047d1b020cc8");
    // Game 258 is 0x102: its bytes show the big-endian order.
    QTest::newRow("guest, game 258, last cell")
        << session << 258u << true << 35 << true << QByteArray("f0e1d2c3b4a5968778695a4b3c2d1e0f")
        << QByteArray("7a616e706f72752f3100"
                      "00112233445566778899aabbccddeeff"
                      "00000102"
                      "012301"
                      "f0e1d2c3b4a5968778695a4b3c2d1e0f")
        << QByteArray("a0b1089ca0df6a1684f819814507bc2a9869aed329e745fde2c71639ca5c48f5");
}

// Compares the bytes before the digest, so that a change of layout shows up as readable hex and
// not just as a different hash.
void TestRemoteCommitment::commitment()
{
    QFETCH(QByteArray, session);
    QFETCH(uint, game);
    QFETCH(bool, guest);
    QFETCH(int, cell);
    QFETCH(bool, ship);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, digest);

    CellOpening opening{ship, {}};
    // The opening starts with an empty salt and is complete only after this. A conversion that
    // reports failure ends the row here, before anything is compared.
    QVERIFY(BytesOfHex(salt.toStdString(), opening.salt));
    const SessionSide side = guest ? SessionSide::Guest : SessionSide::Host;
    const SessionId id = SessionOf(session);

    QCOMPARE(HexOf(CommitmentBytes(id, game, side, cell, opening)), bytes.toStdString());
    QCOMPARE(CommitmentOf(QtSha256(), id, game, side, cell, opening), digest.toStdString());
}

// Seals the same fleet in two successive games of one session, so that repeated salts would show
// both within a board and between games.
void TestRemoteCommitment::sealsUseFreshSalts()
{
    RemoteSessionPair pair;
    pair.Connect();
    std::set<CellSalt> salts;
    for (std::uint32_t game = 1; game <= 2; ++game) {
        // The counter runs on through the session, so the draw of one CommitFleet is the
        // difference from this value. With 36 cells and 16-byte salts that is 576 bytes.
        const std::size_t drawn = pair.host.random.filled;
        QVERIFY(pair.Host().CommitFleet({0, 1, 2}));
        // Every salt comes from the random port, one for each cell.
        QCOMPARE(pair.host.random.filled - drawn, std::size_t{CellsPerBoard * sizeof(CellSalt)});
        const RemoteSessionState& state = pair.Host().State();
        // Taken straight after CommitFleet, while the commit line is still the last one sent; the
        // moves further down come after its last use.
        const std::string& line = state.sentGameLines.back();
        std::string expected = "commit " + std::to_string(game);
        for (int i = 0; i < CellsPerBoard; ++i) {
            const CellOpening& opening = state.game.localFleet[i];
            // The fleet was given as cells 0, 1 and 2, so exactly the first three openings are
            // ships. The water cells are sealed and salted too.
            QCOMPARE(opening.ship, i < 3);
            salts.insert(opening.salt);
            expected += " " + CommitmentOf(QtSha256(), state.sessionId, game, SessionSide::Host, i,
                                           opening);
        }
        // Skips whatever stands before the word commit and keeps the word itself. If it were
        // missing, find would give npos, npos + 1 wraps to 0, and the whole line would be
        // compared.
        QCOMPARE(line.substr(line.find(" commit ") + 1), expected);
        // Only the first game is played out, since the second is needed just for its seals.
        if (game == 1) {
            // To the end of the game and on to the next.
            QVERIFY(pair.Guest().CommitFleet({0, 1, 2}));
            pair.Deliver();
            // The host hits the guest's three ships in turn, while the guest answers at cells 10
            // and 11, which are water. The third hit ends the game, so no answer follows it. Each
            // shot is delivered before the other side moves.
            for (const int cell : {0, 1, 2}) {
                QVERIFY(pair.Host().Fire(cell));
                pair.Deliver();
                if (cell < 2) {
                    QVERIFY(pair.Guest().Fire(cell + 10));
                    pair.Deliver();
                }
            }
            // Both sides ask for the rematch before the delivery, and the game number is checked
            // because the next pass expects it in the commit line.
            QVERIFY(pair.Host().Rematch());
            QVERIFY(pair.Guest().Rematch());
            pair.Deliver();
            QCOMPARE(pair.Host().State().game.number, 2u);
        }
    }
    // A set keeps equal salts once, so it reaches 72 entries only if no salt was repeated.
    QCOMPARE(salts.size(), std::size_t{2 * CellsPerBoard});
}

// Runs without an application object, so nothing here may depend on an event loop; messages
// between the two sides move when Deliver is called.
QTEST_APPLESS_MAIN(TestRemoteCommitment)
#include "tst_remote_commitment.moc"
