/* SPDX-License-Identifier: GPL-3.0-or-later */
// The phone page's rules, run by node's own test runner.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const rules = require("../../web/page/rules.js");

test("a claim holds its channel, a wide one its neighbours, in its band only", () => {
  const claims = [
    {band: 35, channel: 61, pilot: "Peter", wide: false, id: "a"},
    {band: 40, channel: 83, pilot: "Anna", wide: true, id: "b"},
  ];
  assert.equal(rules.holderOf(claims, 35, 61).pilot, "Peter");
  assert.equal(rules.holderOf(claims, 35, 62), null);
  assert.equal(rules.holderOf(claims, 40, 84).pilot, "Anna");
  assert.equal(rules.holderOf(claims, 35, 83), null);  // 83 of 35 MHz is another channel
});

test("the alarms in one line, the unwatched band's in the past", () => {
  const table = [
    [[], ""],
    [[{band: 35, channel: 70, time: "14:02:05"}], "Kanal 70 sendet ohne Anmeldung"],
    [
      [
        {band: 35, channel: 61, time: "14:00:00", watched: true},
        {band: 35, channel: 70, time: "14:01:00", watched: true},
        {band: 40, channel: 83, time: "13:02:00", watched: false},
      ],
      "Kanäle 61, 70 senden ohne Anmeldung · Zuletzt bekannt: 40 MHz 83 sendete ohne Anmeldung",
    ],
    [
      [
        {band: 35, channel: 61, time: "14:00:00", wide: {channel: 62, pilot: "Mallory"}},
        {band: 35, channel: 70, time: "14:01:00"},
      ],
      "Kanal 70 sendet ohne Anmeldung · Kanal 61 sendet – breite Anmeldung von Mallory auf 62?",
    ],
    [
      [
        {band: 35, channel: 61, time: "14:00:00", watched: true},
        {band: 40, channel: 50, time: "14:00:01", watched: true},
      ],
      "Kanäle 35 MHz 61, 40 MHz 50 senden ohne Anmeldung",
    ],
  ];
  for (const [alarms, line] of table) assert.equal(rules.alarmLine(alarms), line);
  assert.equal(
      rules.alarmDetail({band: 40, channel: 83, time: "13:02:00", watched: false}),
      "40 MHz Kanal 83: zuletzt gesendet 13:02 – nicht angemeldet!");
  // When it was last heard, not when it began.
  assert.equal(
      rules.alarmDetail(
          {band: 40, channel: 81, time: "13:02:00", last: "13:40:12", watched: false}),
      "40 MHz Kanal 81: zuletzt gesendet 13:40 – nicht angemeldet!");
  // A receiver gone: its band's alarms in the past, the other band's as they are; the page
  // without the station: all of them.
  const gone = [
    {band: 35, channel: 61, time: "14:00:00", watched: true},
    {band: 40, channel: 81, time: "14:00:01", watched: false},
    {band: 40, channel: 83, time: "14:00:02", watched: false},
  ];
  assert.equal(
      rules.alarmLine(gone),
      "Kanal 61 sendet ohne Anmeldung · Zuletzt bekannt: 40 MHz 81, 83 sendeten ohne Anmeldung");
  assert.equal(
      rules.alarmLine(gone, true),
      "Zuletzt bekannt: 35 MHz 61, 40 MHz 81, 83 sendeten ohne Anmeldung");
  assert.doesNotMatch(rules.alarmLine(gone, true), /sendet /);
  assert.equal(
      rules.alarmDetail(
          {band: 35, channel: 61, time: "14:00:00", wide: {channel: 62, pilot: "Mallory"}}),
      "35 MHz Kanal 61 sendet – breite Anmeldung von Mallory auf 62? (seit 14:00:00)");
});

test("connecting until the first answer, then without a connection", () => {
  assert.equal(rules.unknownReason(false, null, true), "Verbinde …");
  assert.equal(rules.unknownReason(false, null, false), "Keine Verbindung zu Wellix");
  assert.equal(rules.unknownReason(false, {reception: "ok"}), "Keine Verbindung zu Wellix");
  assert.equal(rules.unknownReason(true, {reception: "ok"}, true), "");
});

test("a claim the board no longer holds goes, and the pilot hears who ended it", () => {
  const mine = [
    {band: 35, channel: 61, id: "held"}, {band: 35, channel: 62, id: "warden"},
    {band: 35, channel: 63, id: "own"}, {band: 35, channel: 64, id: "gone"},
    {band: 35, channel: 65},  // kept from before claims had an id
  ];
  const board = [{band: 35, channel: 61, id: "held"}, {band: 35, channel: 65, id: "x"}];
  const ended = [
    {id: "warden", band: 35, channel: 62, by: "Flugleiter", time: "14:05"},
    {id: "own", band: 35, channel: 63, by: "Gerät", time: "14:06"},
  ];
  const {kept, news} = rules.reconcile(mine, board, ended);
  assert.deepEqual(kept.map((c) => c.channel), [61, 65]);
  assert.deepEqual(news, [
    "Deine Anmeldung 35 MHz Kanal 62 wurde um 14:05 vom Flugleiter aufgehoben",
    "Deine Anmeldung 35 MHz Kanal 64 gilt nicht mehr",
  ]);
});

test("recorded readings stay out of the phone's event list", () => {
  assert.deepEqual(
      rules.shownEvents(
          ["14:00:00  Kanal 70  Pegel 55", "14:00:01  Kanal 70  Warnung!", "14:00:02  Empfang OK"]),
      ["14:00:01  Kanal 70  Warnung!", "14:00:02  Empfang OK"]);
});

test("ages in seconds, minutes and hours", () => {
  assert.equal(rules.agoText(-3), "0 s");
  assert.equal(rules.agoText(59.9), "59 s");
  assert.equal(rules.agoText(240), "4 min");
  assert.equal(rules.agoText(7500), "2 h 5 min");
});

test("nothing looks free that Wellix does not know", () => {
  const band = (reception, channels) => ({band: 35, reception, channels});
  const c70 = {channel: 70, level: 122, busy: true};
  const c61 = {channel: 61, level: 3, busy: false};
  const table = [
    // connected, message, the reason, the summary
    [false, band("ok", [c61]), "Keine Verbindung zu Wellix", "unknown"],
    [true, null, "Keine Verbindung zu Wellix", ""],
    [true, band("waiting", [c61]), "Warte auf den Empfänger", "unknown"],
    [true, band("disturbed", [c61]), "Empfang gestört!", "unknown"],
    [true, band("nodata", [c61]), "keine aktuellen Daten!", "unknown"],
    [true, band("ok", [c61, c70]), "", "busy"],
    [true, band("ok", [c61]), "", ""],
  ];
  for (const [connected, message, reason, kind] of table) {
    assert.equal(rules.unknownReason(connected, message), reason);
    const live = reason === "";
    assert.equal(rules.summary(message, live).kind, kind);
    if (message) {
      for (const c of message.channels)
        assert.equal(rules.tileState(live, c), live ? (c.busy ? "busy" : "free") : "unknown");
    }
  }
  assert.equal(rules.summary(band("ok", [c61, c70]), true).text, "35 MHz belegt: 70");
  assert.equal(
      rules.summary(band("disturbed", [c61]), false).text,
      "35 MHz: unbekannt – nicht als frei ansehen!");
});

test("my channels: the other band and a band not live are unknown, with the reason", () => {
  const band = {
    band: 35,
    channels: [{channel: 61, level: 3, busy: false}, {channel: 70, level: 122, busy: true}]
  };
  const mine = new Set(["35:70", "40:83", "35:61"]);
  const live = rules.myChannels(mine, band, true, "");
  assert.deepEqual(live.map((m) => [m.key, m.state, m.why]), [
    ["35:61", "free", ""],
    ["35:70", "busy", ""],
    ["40:83", "unknown", "40 MHz nicht beobachtet"],
  ]);
  assert.equal(rules.mineLine(live[1]), "Mein Kanal 70 ist belegt!");
  assert.equal(rules.mineLine(live[2]), "Mein Kanal 83: unbekannt (40 MHz nicht beobachtet)");
  const lost = rules.myChannels(mine, band, false, "Empfang gestört!");
  assert.ok(lost.every((m) => m.state === "unknown" && m.why === "Empfang gestört!"));
  assert.deepEqual(rules.myChannels(mine, null, false, "Keine Verbindung zu Wellix"), []);
});

test("a further receiver on the other band: both bands live, or the other unknown with why", () => {
  const other = (live, why, busy) => ({
    band: 40,
    receiver: "Empfänger 2",
    live,
    reception: live ? "ok" : "disturbed",
    why,
    channels: [{channel: 50, level: busy ? 90 : 3, busy}, {channel: 52, level: 0, busy: false}],
  });
  const band = (reception, second) => ({
    band: 35,
    reception,
    channels: [{channel: 61, level: 90, busy: true}],
    other: second,
  });
  const table = [
    // the message, connected, live, the summary, its kind, my 40 MHz channel 50
    [
      band("ok", other(true, "", true)), true, true, "35 MHz belegt: 61 · 40 MHz belegt: 50",
      "busy", "busy"
    ],
    [
      band("ok", other(false, "Empfänger 2 getrennt", true)), true, true,
      "35 MHz belegt: 61 · 40 MHz: unbekannt (Empfänger 2 getrennt) – nicht als frei ansehen!",
      "unknown", "unknown"
    ],
    // The first receiver lost: the other band is live all the same.
    [
      band("disturbed", other(true, "", false)), true, false,
      "35 MHz: unbekannt – nicht als frei ansehen! · 40 MHz: kein Kanal belegt", "unknown", "free"
    ],
    // No connection: nothing is live.
    [
      band("ok", other(true, "", false)), false, false,
      "35 MHz: unbekannt – nicht als frei ansehen! · 40 MHz: unbekannt – nicht als frei ansehen!",
      "unknown", "unknown"
    ],
    // One receiver: the other band is not watched, as before.
    [
      band("ok", {band: 40, lastSeen: null, channels: []}), true, true, "35 MHz belegt: 61", "busy",
      "unknown"
    ],
  ];
  for (const [message, connected, live, text, kind, mine50] of table) {
    const summary = rules.summary(message, live, connected);
    assert.equal(summary.text, text);
    assert.equal(summary.kind, kind);
    const mine = rules.myChannels(new Set(["40:50"]), message, live, "Empfang gestört!", connected);
    assert.equal(mine.length ? mine[0].state : "unknown", mine50, text);
  }
  assert.equal(
      rules
          .myChannels(
              new Set(["40:50"]), band("ok", other(false, "Empfänger 2 getrennt", true)), true, "",
              true)[0]
          .why,
      "Empfänger 2 getrennt");
});

test("stations joined: another line's claim holds the channel, a lost link is said", () => {
  const band = {
    claims: [],
    lineClaims: [
      {band: 35, channel: 61, pilot: "Peter", station: "linie-b", wide: false},
      {band: 35, channel: 70, pilot: null, station: "linie-c", wide: true},
    ],
    link: {connected: true, lostSince: null},
  };
  assert.equal(rules.lineHolderOf(band, 35, 61).pilot, "Peter (linie-b)");
  assert.equal(rules.lineHolderOf(band, 35, 71).pilot, "angemeldet (linie-c)");  // wide
  assert.equal(rules.lineHolderOf(band, 40, 61), null);
  const near = {
    neighbourClaims: [{band: 35, channel: 70, pilot: null, site: "hochfeld", wide: false}]
  };
  assert.equal(rules.neighbourHolderOf(near, 35, 70).site, "hochfeld");
  assert.equal(rules.lineHolderOf(near, 35, 70), null);  // a neighbour's claim holds nothing here
  assert.equal(rules.linkLine(band), "");
  assert.equal(
      rules.linkLine({...band, link: {connected: false, lostSince: "14:02"}}),
      "Verbindung zum Verbund fehlt seit 14:02");
  assert.equal(rules.linkLine({channels: []}), "");  // a station without the link
  // A station fallen silent is unknown, never shown as last seen: its transmitters mark nothing.
  const stations = [
    {site: "pokal", station: "linie-b", neighbour: false, current: false, heard: "14:05", busy: []},
    {
      site: "hochfeld",
      station: "platz",
      neighbour: true,
      current: true,
      heard: "14:09",
      busy: [{band: 35, channel: 66}]
    },
  ];
  assert.equal(rules.linkLine({...band, stations}), "Linie linie-b: Stand unbekannt seit 14:05");
  assert.equal(rules.neighbourHolderOf({stations}, 35, 66).sending, true);
  assert.equal(rules.neighbourHolderOf({stations}, 40, 66), null);
  stations[1].current = false;
  assert.equal(rules.neighbourHolderOf({stations}, 35, 66), null);
  assert.equal(
      rules.linkLine({...band, stations}),
      "Linie linie-b: Stand unbekannt seit 14:05 · Nachbarplatz hochfeld: Stand " +
          "unbekannt seit 14:09");
  // Another line's alarm shows here, once, with its line.
  const alarms = rules.siteAlarms({
    alarms: [{band: 35, channel: 70, time: "14:01:00", watched: true}],
    lineAlarms: [
      {band: 35, channel: 70, time: "14:01:01", station: "linie-b"},
      {band: 40, channel: 50, time: "14:02:00", station: "linie-b"},
    ],
  });
  assert.equal(alarms.length, 2);
  assert.equal(
      rules.alarmDetail(alarms[1]),
      "40 MHz Kanal 50 sendet – nicht angemeldet! (seit 14:02:00, Linie linie-b)");
});

test("my own claimed channel sending is calm; only marked, it stays a warning", () => {
  const busy = {key: "35:63", band: 35, channel: 63, state: "busy", level: 90, why: ""};
  const mine = [{band: 35, channel: 63, token: "t", id: "abc"}];
  const board = [{band: 35, channel: 63, pilot: "Bernd", wide: false, id: "abc"}];
  assert.equal(rules.ownSender(busy, mine, board), true);
  // Marked only, another pilot's claim, or the claim ended: a warning.
  assert.equal(rules.ownSender(busy, [], board), false);
  assert.equal(rules.ownSender(busy, mine, [{...board[0], id: "xyz"}]), false);
  assert.equal(rules.ownSender(busy, mine, []), false);
  // Unknown is never calm.
  assert.equal(rules.ownSender({...busy, state: "unknown"}, mine, board), false);
});

test("an alarm on an intermodulation product says what it probably is", () => {
  const a = {band: 35, channel: 65, time: "14:02:05", watched: true, intermod: [61, 63]};
  assert.equal(
      rules.alarmDetail(a),
      "35 MHz Kanal 65 sendet – nicht angemeldet! (seit 14:02:05)" +
          " (vermutlich Intermodulation von 61 und 63)");
  assert.equal(rules.intermodNote([61, 64, 75]), " (vermutlich Intermodulation von 61, 64 und 75)");
  assert.equal(rules.intermodNote(undefined), "");
});

test("the claim form's advice: the product it lands on, and better channels", () => {
  const advice = {
    band: 35,
    recommended: [191, 190, 189, 188],
    conflicts: {
      "65": [{kind: "intermod", with: [61, 63]}, {kind: "disturbs", with: [63], on: 61}],
      "67": [{kind: "disturbs", with: [63], on: 59}],
      "70": [],
    },
  };
  assert.equal(
      rules.adviceText(advice, 65),
      "Achtung: 61 und 63 erzeugen zusammen ein Störsignal auf 65 (Intermodulation). " +
          "Empfohlen: 191, 190 oder 189.");
  assert.equal(
      rules.adviceText(advice, 67),
      "Achtung: 67 und 63 erzeugen zusammen ein Störsignal auf 59 (Intermodulation). " +
          "Empfohlen: 191, 190 oder 189.");
  assert.equal(rules.adviceText(advice, 70), "Empfohlen: 191, 190 oder 189.");
  assert.equal(rules.adviceText(null, 70), "");
  // A band not watched, or without reception: the board knows only the claims.
  assert.equal(
      rules.adviceText(Object.assign({}, advice, {known: false}), 70),
      "Empfohlen: 191, 190 oder 189 (nur nach der Tafel – ob dort gesendet wird, ist unbekannt).");
});

test("the band kept for a page without the station has no levels", () => {
  const band = {
    band: 35,
    channels: [{channel: 61, level: 120, busy: true}, {channel: 62, level: 0}]
  };
  assert.deepEqual(rules.bandOutline(band), {band: 35, channels: [{channel: 61}, {channel: 62}]});
  assert.equal(rules.bandOutline(null), null);
  assert.equal(rules.bandOutline({band: 35}), null);
  assert.equal(rules.tileState(false, rules.bandOutline(band).channels[0]), "unknown");
});

test("a page without the station names the band it last saw, unknown, and when", () => {
  const outline = {band: 40, channels: [{channel: 50}], seenAt: 1000000};
  assert.deepEqual(rules.lastSeenSummary(outline, 1000000 + 5 * 60 * 1000), {
    text: "40 MHz: unbekannt, zuletzt gesehen vor 5 min – nicht als frei ansehen!",
    kind: "unknown",
  });
  assert.equal(
      rules.lastSeenSummary({band: 35, channels: []}, 0).text,
      "35 MHz: unbekannt – nicht als frei ansehen!");
  assert.deepEqual(rules.lastSeenSummary(null, 0), {text: "–", kind: ""});
});

test("a transmitter check: its mark, its words, and the wrong channel as an alarm", () => {
  assert.equal(
      rules.checkMark({checked: {time: "14:02", state: "confirmed", channel: 61}}),
      "geprüft 14:02");
  assert.equal(
      rules.checkMark({checked: {time: "14:02", state: "wide", channel: 61}}), "geprüft 14:02");
  assert.equal(
      rules.checkMark({checked: {time: "14:02", state: "wrong", channel: 63}}), "falscher Kanal");
  assert.equal(rules.checkMark({}), "");
  assert.equal(rules.checkMark(null), "");
  assert.equal(
      rules.checkLine(
          {check: {state: "running", text: "Jetzt den Sender einschalten (noch 17 s)"}}),
      "Jetzt den Sender einschalten (noch 17 s)");
  assert.equal(rules.checkLine(undefined), "");
  // An overloaded SDR: said on every phone; its busy channels unknown, never free.
  const overloaded = {
    band: 35,
    overload: {text: "Empfänger übersteuert – Verstärkung verringern", bands: [35]},
    channels: [{channel: 61, busy: false}, {channel: 70, busy: null, uncertain: true}],
  };
  assert.equal(rules.overloadLine(overloaded), "Empfänger übersteuert – Verstärkung verringern");
  assert.equal(rules.overloadLine({band: 35, channels: []}), "");
  assert.equal(rules.tileState(true, overloaded.channels[1]), "unknown");
  assert.deepEqual(rules.summary(overloaded, true), {
    text: "35 MHz unbekannt: 70 (Empfänger übersteuert) – nicht als frei ansehen!",
    kind: "unknown"
  });
  // An SDR's figures: said after the result, the check offering "breit" only for spill.
  const offset = {
    state: "offset",
    text: "Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – Quarz prüfen lassen.",
    offsetHz: 3012,
    deviationHz: 2480,
    bandwidthHz: 5550,
  };
  assert.equal(
      rules.checkLine({check: offset}),
      "Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – Quarz prüfen lassen. " +
          "(Ablage +3,0 kHz, Hub 2,5 kHz, Breite 5,6 kHz)");
  assert.equal(
      rules.checkFigures({offsetHz: -215, deviationHz: 2000, bandwidthHz: 5490}),
      "Ablage −0,2 kHz, Hub 2,0 kHz, Breite 5,5 kHz");
  assert.equal(rules.checkFigures({state: "confirmed", text: "Geprüft"}), "");
  assert.equal(
      rules.checkMark({checked: {time: "14:02", state: "offset", channel: 75}}), "neben der Mitte");
  assert.equal(rules.checkOffersWiden({state: "wide"}), true);
  assert.equal(rules.checkOffersWiden({state: "wide", bandwidthHz: 5500}), true);
  assert.equal(rules.checkOffersWiden({state: "wide", bandwidthHz: 9000}), false);
  assert.equal(rules.checkOffersWiden({state: "confirmed"}), false);
  assert.equal(rules.checkOffersWiden(undefined), false);
  const wrong = {
    band: 35,
    channel: 63,
    time: "14:02:05",
    sender: {channel: 61, pilot: "Peter", holder: "Anna"},
  };
  assert.equal(
      rules.alarmLine([{band: 35, channel: 70, time: "14:01:00"}, wrong]),
      "Kanal 63: Sender von Peter (angemeldet auf 61) auf dem Kanal von Anna! · " +
          "Kanal 70 sendet ohne Anmeldung");
  assert.equal(
      rules.alarmDetail(wrong),
      "35 MHz Kanal 63: Sender von Peter (angemeldet auf 61) auf dem Kanal von Anna! (seit 14:02:05)");
});

test("a message that only moves levels and times needs no new rendering", () => {
  const band = {
    band: 35,
    updated: "14:02:05",
    readingAge: 0.2,
    reception: "ok",
    channels: [
      {channel: 61, busy: true, level: 95, pilot: "Peter"}, {channel: 62, busy: false, level: 12}
    ],
    other: {band: 40, lastSeenAgo: 12, channels: []},
  };
  const moved = JSON.parse(JSON.stringify(band));
  moved.updated = "14:02:06";
  moved.readingAge = 0.1;
  moved.channels[0].level = 99;
  moved.channels[1].level = 30;
  moved.other.lastSeenAgo = 13;
  assert.equal(rules.renderKey(moved), rules.renderKey(band));
  const busy = JSON.parse(JSON.stringify(moved));
  busy.channels[1].busy = true;
  assert.notEqual(rules.renderKey(busy), rules.renderKey(band));
  const lost = JSON.parse(JSON.stringify(moved));
  lost.reception = "lost";
  assert.notEqual(rules.renderKey(lost), rules.renderKey(band));
});

test("the claim form says what speaks against a free channel before the claim", () => {
  const band = {
    band: 35,
    channels: [{channel: 61, busy: false}, {channel: 62, busy: false}, {channel: 63, busy: true}],
    neighbourClaims: [{band: 35, channel: 70, site: "hochfeld", wide: false}],
    other: {band: 40, channels: []},
  };
  const claims = [{band: 35, channel: 61, pilot: "Peter", wide: false}];
  assert.equal(rules.freeText(band, 35, 65, {busy: false}, claims), "Frei");
  assert.equal(rules.freeText(band, 35, 63, {busy: true}, claims), "Sendet gerade!");
  assert.equal(
      rules.freeText(band, 35, 62, {busy: false}, claims),
      "Frei – Achtung: Nachbarkanal 61 ist belegt, Nachbarkanal 63 ist belegt");
  assert.equal(
      rules.freeText(band, 35, 70, {busy: false}, claims),
      "Frei – Achtung: am Nachbarplatz hochfeld angemeldet");
  // 61 of 40 MHz is another channel than Peter's.
  assert.equal(rules.freeText(band, 40, 62, {busy: false}, claims), "Frei");
});

test("no transmitter check is offered where none can run", () => {
  const one = {band: 35, reception: "ok", other: {band: 40, lastSeen: null, channels: []}};
  assert.equal(rules.checkImpossible(one, 35, true, true), "");
  assert.equal(
      rules.checkImpossible(one, 35, false, true),
      "Kein aktueller Empfang – keine Prüfung möglich.");
  assert.equal(
      rules.checkImpossible(one, 40, true, true),
      "40 MHz wird gerade nicht beobachtet – keine Prüfung möglich.");
  const two = {...one, other: {band: 40, receiver: "Empfänger 2", live: false, channels: []}};
  assert.equal(
      rules.checkImpossible(two, 40, true, true),
      "Kein aktueller Empfang – keine Prüfung möglich.");
  assert.equal(
      rules.checkImpossible({...two, other: {...two.other, live: true}}, 40, true, true), "");
  // Without the station nothing is sent anyway: the buttons say so themselves.
  assert.equal(rules.checkImpossible(one, 40, false, false), "");
});

test("a name held at another line keeps the line's part apart", () => {
  const band = {lineClaims: [{band: 35, channel: 61, pilot: "Peter", station: "linie-a"}]};
  const held = rules.lineHolderOf(band, 35, 61);
  assert.equal(held.pilot, "Peter (linie-a)");
  assert.equal(held.where, " (linie-a)");
});

test("what another line hears is busy, and unknown while that line is out of reach", () => {
  const heard =
      {channel: 79, level: 0, busy: true, line: {station: "linie-a", time: "14:02", known: true}};
  const lastKnown = {...heard, busy: null, line: {...heard.line, known: false}};
  const quiet = {channel: 80, level: 3, busy: false};
  assert.equal(rules.tileState(true, heard), "busy");
  assert.equal(rules.tileState(true, lastKnown), "unknown");
  assert.equal(rules.tileState(true, quiet), "free");
  assert.deepEqual(
      rules.summary({band: 35, channels: [heard, quiet]}, true),
      {text: "35 MHz belegt: 79 (sendet – Linie linie-a)", kind: "busy"});
  assert.deepEqual(rules.summary({band: 35, channels: [lastKnown, quiet]}, true), {
    text: "35 MHz unbekannt: 79 (zuletzt Linie linie-a, 14:02) – nicht als frei ansehen!",
    kind: "unknown",
  });
});

test(
    "a line out of reach is unknown and its alarms are last known, the broker down included",
    () => {
      const band = {
        link: {connected: false, lostSince: "14:03"},
        stations: [{station: "linie-a", current: false, heard: "14:02"}],
        lineAlarms: [{band: 35, channel: 79, station: "linie-a", known: false, heard: "14:02"}],
      };
      assert.equal(
          rules.linkLine(band),
          "Verbindung zum Verbund fehlt seit 14:03 · Linie linie-a: Stand unbekannt seit 14:02");
      const [alarm] = rules.siteAlarms(band);
      assert.equal(alarm.watched, false);
      assert.equal(alarm.lastKnown, "Zuletzt bekannt (Linie linie-a, 14:02)");
      assert.equal(
          rules.alarmLine(rules.siteAlarms(band)),
          "Zuletzt bekannt (Linie linie-a, 14:02): 79 sendet ohne Anmeldung");
      assert.equal(
          rules.linkLine({...band, nameTaken: "Zwei Stationen heißen linie-b – eine umbenennen!"})
              .split(" · ")[0],
          "Zwei Stationen heißen linie-b – eine umbenennen!");
    });

test("an alarm a finished check explains names it, to its pilot as his task", () => {
  const crystal = {
    band: 35,
    channel: 62,
    time: "14:02:05",
    checked: {channel: 61, pilot: "Peter", spill: false}
  };
  const spill = (channel) =>
      ({band: 35, channel, time: "14:03:00", checked: {channel: 66, pilot: "Klaus", spill: true}});
  assert.equal(
      rules.alarmLine([crystal, spill(65), spill(67)]),
      "Sender von Peter (angemeldet auf 61) auf 62 · 65 und 67: Spill von Klaus auf 66 – breit anmelden");
  assert.equal(
      rules.alarmLine([spill(65), spill(67)], false, [{band: 35, channel: 66}]),
      "Dein Sender auf 66 streut auf 65 und 67 – breit anmelden!");
  assert.equal(
      rules.alarmLine([crystal], false, [{band: 35, channel: 61}]),
      "Dein Sender (angemeldet auf 61) sendet auf 62 – Quarz prüfen lassen!");
  assert.equal(
      rules.alarmDetail(crystal),
      "35 MHz Kanal 62: Sender von Peter (angemeldet auf 61) auf 62 (seit 14:02:05)");
});
