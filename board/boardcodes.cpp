// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardcodes.h"

#include "common/settingsstore.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <string>

#include <openssl/evp.h>
#include <termios.h>
#include <unistd.h>

namespace BoardCodes {
namespace {

// Every new hash records this count, and Matches reads the count back from the stored text, so a
// change here affects only hashes made afterwards. LineKey uses the same count, so the lines that
// must reach one key from one code have to agree on it.
constexpr int kIterations = 100000;
// 32 bytes is the size of SHA-256 output. StoredLineKey accepts a stored key only at this length,
// which is 64 hex digits in Wellix.ini.
constexpr int kKeyLength = 32;

// PBKDF2-HMAC-SHA256 by OpenSSL: the same key as any PBKDF2, in a fifth of the time Qt's takes
// (25 against 137 ms for 100,000 iterations here), which is what a pilot waits when guesses are
// queued before his code.
QByteArray Derive(const QString& code, const QByteArray& salt, int iterations) {
    const QByteArray text = code.toUtf8();
    // The buffer is sized to kKeyLength before the call because PBKDF2 writes exactly that many
    // bytes into it.
    QByteArray key(kKeyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kKeyLength,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return QByteArray();  // matches no stored hash
    return key;
}

// Selects the Wellix.ini key in group Board: Club maps to "Code", and Warden to "WardenCode".
QString KeyOf(Which which) {
    return which == Which::Club ? QStringLiteral("Code") : QStringLiteral("WardenCode");
}

}  // namespace

QString Hash(const QString& code) {
    // 16 random bytes are filled as four 32-bit words from the system generator, so two hashes of
    // the same code still differ.
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / int(sizeof(quint32)));
    // Example of the result: "pbkdf2-sha256$100000$", then 24 Base64 characters of salt, "$", and
    // 44 Base64 characters of the 32-byte key.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(code, salt, kIterations).toBase64()));
}

bool IsHash(const QString& stored) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Decoding aborts on any character that is not Base64, so a value with stray characters is
    // refused rather than partly decoded.
    const auto decoded = [](const QString& text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decoded(parts[2]);
    const auto hash = decoded(parts[3]);
    // Iteration counts outside 1..10,000,000 are refused, which bounds how long Matches can spend
    // deriving a key for one stored value.
    return ok && iterations >= 1 && iterations <= 10000000 && salt && !salt.decoded.isEmpty() &&
           hash && !hash.decoded.isEmpty();
}

bool Matches(const QString& code, const QString& stored) {
    // Checking the form first lets the code below split and decode without checks of its own. An
    // empty code never matches, even against a valid hash.
    if (!IsHash(stored) || code.isEmpty())
        return false;
    const QStringList parts = stored.split(u'$');
    const int iterations = parts[1].toInt();
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray derived = Derive(code, salt, iterations);
    // A failed derivation gives an empty key, and that fails this size comparison against the
    // 32-byte stored hash.
    if (expected.size() != derived.size() || expected.isEmpty())
        return false;
    // Every byte compared, so the time taken does not tell how much of a guess was right.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < derived.size(); ++i)
        difference |= static_cast<unsigned char>(derived[i] ^ expected[i]);
    return difference == 0;
}

QString Stored(const SettingsStore& settings, Which which) {
    // The stored value is trimmed, so a value with surrounding spaces in Wellix.ini still splits
    // as a hash.
    return settings.read(KeyOf(which), QString(), QStringLiteral("Board")).trimmed();
}

QByteArray LineKey(const QString& code) {
    // A fixed salt: every line must come to the same key from the same code.
    return Derive(code, QByteArrayLiteral("wellix/v1/warden-line-key"), kIterations);
}

QByteArray StoredLineKey(const SettingsStore& settings) {
    // The key is stored as hex text. Anything that does not decode to exactly kKeyLength bytes
    // gives an empty key, as does a key that was never set.
    const QByteArray key = QByteArray::fromHex(
        settings.read(QStringLiteral("WardenKey"), QString(), QStringLiteral("Board"))
            .trimmed()
            .toLatin1());
    return key.size() == kKeyLength ? key : QByteArray();
}

bool Store(SettingsStore& settings, Which which, const QString& code) {
    // For the warden, the line key is written before the hash. If that write fails, false is
    // returned and the stored hash stays as it was.
    if (which == Which::Warden &&
        !settings.write(QStringLiteral("WardenKey"), QString::fromLatin1(LineKey(code).toHex()),
                        QStringLiteral("Board")))
        return false;
    return settings.write(KeyOf(which), Hash(code), QStringLiteral("Board"));
}

namespace {

// One line from standard input; on a terminal after a prompt and without echo.
QString ReadCodeLine(const char* prompt, bool terminal) {
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only ECHO is cleared, so line input stays as it was and the loop below still gets whole
        // lines. TCSAFLUSH also discards anything typed before the prompt.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // Reads byte by byte until a newline or the end of input, so a piped code without a final
    // newline is still taken whole.
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';)
        line.push_back(char(c));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed, so a newline is printed here to put later output on a line
        // of its own.
        std::fputc('\n', stderr);
    }
    // Trimming means that leading or trailing spaces are never part of a stored code.
    return QString::fromLocal8Bit(line.c_str()).trimmed();
}

}  // namespace

int SetFromStandardInput(Which which) {
    const char* what = which == Which::Club ? "Vereinscode" : "Code des Flugleiters";
    // The prompt, the hidden input and the second entry apply only when standard input is a
    // terminal. Piped input is read once.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    const QString code =
        ReadCodeLine(QStringLiteral("Neuer %1: ").arg(QLatin1String(what)).toLocal8Bit(), terminal);
    if (code.isEmpty()) {
        std::fprintf(stderr, "Wellix: kein %s gelesen; nichts geändert\n", what);
        return 1;
    }
    // A code of a few digits falls to guessing within the hour.
    if (code.size() < kMinimumLength) {
        // The length counts the UTF-16 units of the trimmed code.
        std::fprintf(stderr, "Wellix: der %s braucht mindestens %d Zeichen; nichts geändert\n",
                     what, kMinimumLength);
        return 1;
    }
    if (terminal && ReadCodeLine("Noch einmal: ", true) != code) {
        std::fprintf(stderr, "Wellix: die beiden Eingaben sind verschieden; nichts geändert\n");
        return 1;
    }
    SettingsStore settings(QStringLiteral("Wellix"));
    const Which other = which == Which::Club ? Which::Warden : Which::Club;
    // The new code is compared with the other code's stored hash. When no other code is stored,
    // Matches returns false, so this check passes.
    if (Matches(code, Stored(settings, other))) {
        std::fprintf(stderr,
                     "Wellix: Vereinscode und Code des Flugleiters müssen verschieden sein; "
                     "nichts geändert\n");
        return 1;
    }
    if (!Store(settings, which, code)) {
        std::fprintf(stderr, "Wellix: %s kann nicht gespeichert werden: %s ist nicht schreibbar\n",
                     what, qPrintable(settings.filePath()));
        return 1;
    }
    std::fprintf(stdout, "Wellix: %s gespeichert (nur als Hash) in %s\n", what,
                 qPrintable(settings.filePath()));
    return 0;
}

}  // namespace BoardCodes
