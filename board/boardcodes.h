// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class SettingsStore;

// The frequency board's two codes: the club's (pilots claim with it) and the warden's (releases
// any claim, clears the board). Wellix.ini keeps only a salted, slow hash of each ([Board] Code=
// and WardenCode=); no code is ever logged or shown.
namespace BoardCodes {

enum class Which { Club, Warden };

// A code has at least this many characters.
constexpr int kMinimumLength = 6;

// "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in Base64) for a code.
QString Hash(const QString& code);
// Whether a code is the one a stored hash was made from; false when none is stored (a board
// without codes takes no claims: nobody set one up).
bool Matches(const QString& code, const QString& stored);

// Whether a stored value has the form Hash() gives (a code typed into Wellix.ini by hand has
// not, and no code would ever match it).
bool IsHash(const QString& stored);

QString Stored(const SettingsStore& settings, Which which);

// The key with which the lines of a site prove to each other that a warden asked for a release:
// derived slowly from the warden's code (every line of an event gets the same code), so that a
// line that knows only the broker's login cannot make one. Kept as [Board] WardenKey= beside
// the warden code's hash when that code is set; empty where it was set before lines proved
// their releases (set the code once more).
QByteArray LineKey(const QString& code);
QByteArray StoredLineKey(const SettingsStore& settings);
// Stores the hash of a new code; false when Wellix.ini cannot be written.
bool Store(SettingsStore& settings, Which which, const QString& code);

// `Wellix --board-code` / `--warden-code`: reads the new code as one line from standard input
// (without echo and twice on a terminal), stores its hash in Wellix.ini and says so without the
// code. A code has at least kMinimumLength characters, and the warden's differs from the club's.
// The exit status: 0, or 1 when no usable code came or Wellix.ini cannot be written.
int SetFromStandardInput(Which which);

}  // namespace BoardCodes
