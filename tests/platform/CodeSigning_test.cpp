// The simulated code signature binds the signer's key to the very code it signed.
#include "platform/CodeSigning.h"
#include "platform/sim/CodeSigning.h"
#include "support/SimTest.h"

#include <QFileInfo>
#include <QCryptographicHash>
#include <QFile>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixture over SimTest's per-test root directory: helpers write, extend and read the programs
// under check, and build the requirement strings that checkValidity compares a signature's claims
// against.
class CodeSigningTest : public SimTest {
protected:
    // Creates or truncates root()/name and returns the path even if opening failed, which is only
    // recorded, so the test goes on. Writing the same name again replaces the file, which the
    // tampering cases use to rewrite a signed program in place.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = root() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // ASSERT_TRUE in a void helper returns only from this helper on failure, not from the calling
    // test.
    static void append(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    }
    // Yields an empty array when the file cannot be opened, so callers see no bytes rather than an
    // error.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The requirement this signed program meets: its own identifier and leaf; empty when unsigned.
    static QString requirementOf(const platform::codesign::StaticCode& code)
    {
        // Takes the requirement from the signature's own claims: its identifier plus the SHA-1 hex
        // of its first certificate as the leaf. The test binary therefore meets whatever identity
        // it was signed with.
        const auto info = platform::codesign::copySigningInformation(code);
        if (!info || info->certificates.isEmpty())
            return {};
        return "identifier \"" + info->identifier + "\" and certificate leaf = H\""
               + QString::fromLatin1(QCryptographicHash::hash(info->certificates.first(), QCryptographicHash::Sha1).toHex())
               + "\"";
    }
    // Same shape as requirementOf, but with a fixed identifier and the certificate derived from
    // the given key. Only a program signed with that identifier and key meets it.
    static QString requirementFor(const QByteArray& key)
    {
        return "identifier \"com.ostrane.pelorn\" and certificate leaf = H\""
               + QString::fromLatin1(QCryptographicHash::hash(sim::codesign::certificate(key), QCryptographicHash::Sha1).toHex())
               + "\"";
    }
};

TEST_F(CodeSigningTest, SignatureHoldsOnlyForTheCodeAndSignerItWasMadeFor)
{
    // Two makeKey calls must give different certificates, or the stranger cases below would
    // wrongly meet the developer's requirement.
    const QByteArray developer = sim::codesign::makeKey();
    const QByteArray stranger = sim::codesign::makeKey();
    ASSERT_FALSE(developer.isEmpty());
    ASSERT_NE(sim::codesign::certificate(developer), sim::codesign::certificate(stranger));
    const QString requirement = requirementFor(developer);
    // Writes code under name and signs it with the fixed identifier; a failed sign is only
    // expected, so the test still goes on to the check.
    auto signedProgram = [&](const QString& name, const QByteArray& code, const QByteArray& key) {
        const QString path = write(name, code);
        EXPECT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorn", key));
        return path;
    };

    // Each case builds its program only when the loop reaches it. Cases that reuse the name "app"
    // therefore overwrite that file one after another.
    struct Case {
        const char* what;
        std::function<QString()> program;
        int32_t status;
    };
    const Case cases[] = {
        {"signed by the developer", [&] { return signedProgram("app", "the application's code", developer); },
         platform::codesign::kSuccess},
        {"signed again, over its old signature",
         [&] {
             const QString path = signedProgram("again", "the application's code", developer);
             // A second signing over an existing trailer is expected to still verify, so sign must
             // cope with a file that already carries one.
             EXPECT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorn", developer));
             return path;
         },
         platform::codesign::kSuccess},
        {"another program carrying a copied trailer",
         [&] {
             const QString app = signedProgram("app", "the application's code", developer);
             const QString other = write("other", "some other program");
             // trailer(app) is the signature part of the signed application. Attached to different
             // code it is expected to fail as a bad signature, not pass as meeting the
             // requirement.
             append(other, sim::codesign::trailer(app));
             return other;
         },
         platform::codesign::kErrorSignatureFailed},
        {"code changed after signing",
         [&] {
             const QString path = signedProgram("patched", "the application's code", developer);
             QByteArray bytes = contents(path);
             // Offset 4 lies in the code written before the trailer: in "the application's code"
             // it is the 'a', which becomes 'X'.
             bytes[4] = 'X';
             return write("patched", bytes);
         },
         platform::codesign::kErrorSignatureFailed},
        {"identifier changed after signing",
         [&] {
             const QString path = write("renamed", "the application's code");
             // Signs under an identifier one letter off, then edits the stored identifier to the
             // required one. The check must report the edit as a broken signature rather than
             // accept the now-matching claim.
             EXPECT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorm", developer));
             return write("renamed", contents(path).replace("com.ostrane.pelorm", "com.ostrane.pelorn"));
         },
         platform::codesign::kErrorSignatureFailed},
        {"a stranger's signature under the developer's certificate",
         [&] {
             const QString path = signedProgram("forged", "the application's code", stranger);
             // The certificate sits in the file hex-encoded, as the replace shows. Swapping in the
             // developer's makes the claim match while the signature still comes from the
             // stranger's key.
             const QByteArray theirs = sim::codesign::certificate(stranger).toHex();
             const QByteArray ours = sim::codesign::certificate(developer).toHex();
             return write("forged", contents(path).replace(theirs, ours));
         },
         platform::codesign::kErrorSignatureFailed},
        {"signed, but larger than the application could be",
         [&] {
             const QString path = write("padded", "the application's code");
             // Growing the file past kMaxCodeSize without writing data keeps it small on disk. The
             // oversized program must fail even though it was validly signed.
             EXPECT_TRUE(QFile(path).resize(sim::codesign::kMaxCodeSize + 1)); // sparse
             EXPECT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorn", developer));
             return path;
         },
         platform::codesign::kErrorSignatureFailed},
        {"signed by a stranger", [&] { return signedProgram("stranger", "the application's code", stranger); },
         platform::codesign::kErrorRequirementFailed},
        {"unsigned", [&] { return write("plain", "the application's code"); }, platform::codesign::kErrorUnsigned},
    };
    // Every program is checked against the developer's requirement; the status tells a broken
    // signature from an unmet requirement and from no signature.
    for (const Case& c : cases) {
        const QString path = c.program();
        EXPECT_EQ(platform::codesign::checkValidity(platform::codesign::StaticCode{path}, requirement), c.status)
            << c.what;
    }
}

// An executable is hashed once while it stays as it is; a file written since, even keeping its
// size, is hashed again.
TEST_F(CodeSigningTest, ExecutableIsHashedAgainOnlyOnceChanged)
{
    // Built before the tests ran: settled.
    const platform::codesign::StaticCode built{QFileInfo("/proc/self/exe").canonicalFilePath()};
    // /proc/self/exe is this test binary, so the test relies on the build having signed it.
    const QString builtRequirement = requirementOf(built);
    ASSERT_FALSE(builtRequirement.isEmpty());
    ASSERT_EQ(platform::codesign::checkValidity(built, builtRequirement), platform::codesign::kSuccess);
    // The first check may hash the binary. The repeat must leave hashesMade unchanged, because the
    // file has not changed.
    const int cached = sim::codesign::hashesMade();
    EXPECT_EQ(platform::codesign::checkValidity(built, builtRequirement), platform::codesign::kSuccess);
    EXPECT_EQ(sim::codesign::hashesMade(), cached);

    const QByteArray developer = sim::codesign::makeKey();
    const QString requirement = requirementFor(developer);
    const QString path = write("app", "the application's code");
    const platform::codesign::StaticCode code{path};
    // Cases act on the same file one after another, each building on the one before.
    struct Case {
        const char* what;
        std::function<void()> change;
        int32_t status;
    };
    const Case cases[] = {
        {"signed", [&] { ASSERT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorn", developer)); },
         platform::codesign::kSuccess},
        {"a byte of code rewritten in place",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Rewrites one byte in place and keeps the size, so a cached verdict has to be
             // dropped on some sign other than a size change.
             f.seek(4);
             f.write("X");
         },
         platform::codesign::kErrorSignatureFailed},
        {"signed again as it now stands",
         [&] { ASSERT_TRUE(sim::codesign::sign(path, "com.ostrane.pelorn", developer)); },
         platform::codesign::kSuccess},
        {"the byte put back", [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(4);
             // Writes a space at offset 4, which was 'a' and is 'X' when last signed. The content
             // matches neither signing, so the check fails.
             f.write(" ");
         },
         platform::codesign::kErrorSignatureFailed},
    };
    for (const Case& c : cases) {
        c.change();
        // The counter must grow on every step, including the successful re-signing, since each
        // step changes the file.
        const int hashed = sim::codesign::hashesMade();
        EXPECT_EQ(platform::codesign::checkValidity(code, requirement), c.status) << c.what;
        EXPECT_GT(sim::codesign::hashesMade(), hashed) << c.what;
    }
}

// A program whose signature does not claim the identifier and signer asked for is refused before
// any of its code is read, however large it is; one that claims them is hashed.
TEST_F(CodeSigningTest, WhatTheSignatureClaimsIsComparedBeforeAnyHashing)
{
    const QByteArray developer = sim::codesign::makeKey();
    const QByteArray stranger = sim::codesign::makeKey();
    const QString requirement = requirementFor(developer);
    struct Case {
        const char* what;
        const char* identifier;
        // A pointer lets the case table name the local keys without copying them.
        const QByteArray* key;
        int32_t status;
        bool hashed;
    };
    const Case cases[] = {
        {"signed by a stranger", "com.ostrane.pelorn", &stranger, platform::codesign::kErrorRequirementFailed, false},
        {"another identifier", "com.ostrane.other", &developer, platform::codesign::kErrorRequirementFailed, false},
        {"as required", "com.ostrane.pelorn", &developer, platform::codesign::kSuccess, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QString("large-%1").arg(c.identifier), "the code");
        // qint64(256) << 20 is 268435456 bytes, left sparse. The refused cases must not raise
        // hashesMade, which shows their claims were compared before any reading.
        ASSERT_TRUE(QFile(path).resize(qint64(256) << 20)); // sparse
        ASSERT_TRUE(sim::codesign::sign(path, c.identifier, *c.key));
        const int hashed = sim::codesign::hashesMade();
        EXPECT_EQ(platform::codesign::checkValidity(platform::codesign::StaticCode{path}, requirement), c.status);
        EXPECT_EQ(sim::codesign::hashesMade() > hashed, c.hashed);
    }
}

// Anyone can make files that fail the check, only the developer ones that pass: a pile of
// failing programs checked one after another does not push the application's verdict out, so
// its next check still needs no hashing.
TEST_F(CodeSigningTest, APileOfFailingProgramsKeepsTheApplicationsVerdict)
{
    const platform::codesign::StaticCode built{QFileInfo("/proc/self/exe").canonicalFilePath()};
    const QString requirement = requirementOf(built);
    ASSERT_FALSE(requirement.isEmpty());
    ASSERT_EQ(platform::codesign::checkValidity(built, requirement), platform::codesign::kSuccess);

    // Each file is different code followed by the application's trailer, so each fails as a bad
    // signature.
    QStringList pile; // each its own program carrying the application's copied signature
    for (int i = 0; i < 100; ++i) {
        pile.append(write(QString("pile-%1").arg(i), "program " + QByteArray::number(i)));
        append(pile.last(), sim::codesign::trailer(built.path));
    }
    // Verdicts are kept only on files that have stood still a while.
    ::usleep(1'200'000);
    for (const QString& path : pile)
        ASSERT_EQ(platform::codesign::checkValidity(platform::codesign::StaticCode{path}, requirement),
                  platform::codesign::kErrorSignatureFailed);
    // If the pile had pushed out the application's verdict, this check would hash again and raise
    // the counter.
    const int hashed = sim::codesign::hashesMade();
    EXPECT_EQ(platform::codesign::checkValidity(built, requirement), platform::codesign::kSuccess);
    EXPECT_EQ(sim::codesign::hashesMade(), hashed) << "the application is hashed again";
}

// The build's key is made once, readable by its owner alone, and the same for every signer.
TEST_F(CodeSigningTest, KeptKeyIsMadeOnceAndPrivate)
{
    // The key file lives under the test root's build directory, and keptKey creates it on first
    // use.
    const QString path = root() + "/build/codesign/developer-key.pem";
    const QByteArray first = sim::codesign::keptKey(path);
    ASSERT_FALSE(sim::codesign::certificate(first).isEmpty());
    // A second call reads back the same key instead of making a new one.
    EXPECT_EQ(sim::codesign::keptKey(path), first);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // 077 masks the group and other permission bits; all must be clear.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

} // namespace
