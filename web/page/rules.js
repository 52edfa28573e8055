/* SPDX-License-Identifier: GPL-3.0-or-later */
// The page's rules, apart from the page: when the band counts as unknown and what each channel
// shows, the pilot's own channels, what a phone says of the board, the alarms and the events. Pure
// functions of what Wellix sent; the page (app.js) draws with them, and node's own test runner
// checks them (tests/page/rules.test.js).
"use strict";

(function(rules) {
// How the page says who ended a claim ("… wurde um 14:05 vom Flugleiter aufgehoben").
const endedBy = {
  "Flugleiter": "vom Flugleiter",
  "Laptop": "am Laptop der Station",
  "Mitternacht": "zum Tagesende",
};

const receptionReasons = {
  waiting: "Warte auf den Empfänger",
  disturbed: "Empfang gestört!",
  nodata: "keine aktuellen Daten!",
};

// Why the band is unknown now, or "" when it is live: without a connection or a message, or
// while Wellix itself has no current reception, nothing on the page may look free. Until the
// station's first answer (or the first failed try) the page is still connecting.
rules.unknownReason = function(connected, band, connecting = false) {
  if (!connected && connecting) return "Verbinde …";
  if (!connected || !band) return "Keine Verbindung zu Wellix";
  return receptionReasons[band.reception] || "";
};

// A band's channels without anything the station measured: {band, channels: [{channel}]}, or
// null. Kept on the phone; never shown as live.
rules.bandOutline = function(band) {
  if (!band || !Array.isArray(band.channels)) return null;
  return {band: band.band, channels: band.channels.map((c) => ({channel: c.channel}))};
};

// The summary of a page opened without the station, from the band it last saw (an outline with
// `seenAt`, ms since 1970): which band, unknown, and since when nothing was heard.
rules.lastSeenSummary = function(outline, now) {
  if (!outline) return {text: "–", kind: ""};
  const seen = outline.seenAt ?
      ", zuletzt gesehen vor " + rules.agoText(Math.max(0, (now - outline.seenAt) / 1000)) :
      "";
  return {
    text: outline.band + " MHz: unbekannt" + seen + " – nicht als frei ansehen!",
    kind: "unknown"
  };
};

// What a channel's tile shows: "unknown" unless the band is live, then "busy" or "free".
// A channel another line heard busy before it fell out of reach has `busy: null`: unknown,
// never free.
rules.tileState = function(live, channel) {
  return !live ? "unknown" : channel.busy ? "busy" : channel.busy === null ? "unknown" : "free";
};

// "79 (sendet – Linie linie-a)" for a channel another line of the site hears.
function channelWord(c) {
  return c.line && c.line.known ? c.channel + " (sendet – Linie " + c.line.station + ")" :
                                  String(c.channel);
}

// The band the first receiver is not on, as a further receiver watches it: {watched, live,
// why}; not watched without such a receiver (the station has one receiver).
rules.otherState = function(band) {
  const other = band && band.other;
  if (!other || other.receiver === undefined) return {watched: false, live: false, why: ""};
  const live = other.live === true;
  return {
    watched: true,
    live,
    why: live ? "" : other.why || receptionReasons[other.reception] || "Empfang gestört!",
  };
};

// One band's part of the summary line.
function bandSummary(band, live, why) {
  if (!live) {
    return {
      text: band.band + " MHz: unbekannt" + (why ? " (" + why + ")" : "") +
          " – nicht als frei ansehen!",
      kind: "unknown",
    };
  }
  const busy = band.channels.filter((c) => c.busy).map(channelWord);
  // What a line out of reach heard last: unknown until it is back and says otherwise; what an
  // overloaded SDR hears busy may be its own intermodulation: unknown as well.
  const unknown = band.channels.filter((c) => c.busy === null && (c.line || c.uncertain))
                      .map(
                          (c) => c.line ? c.channel + " (zuletzt Linie " + c.line.station + ", " +
                                  c.line.time + ")" :
                                          c.channel + " (Empfänger übersteuert)");
  const notFree = unknown.length ? "unbekannt: " + unknown.join(", ") : "";
  if (busy.length) {
    return {
      text: band.band + " MHz belegt: " + busy.join(", ") + (notFree ? "; " + notFree : ""),
      kind: "busy",
    };
  }
  if (notFree) {
    return {text: band.band + " MHz " + notFree + " – nicht als frei ansehen!", kind: "unknown"};
  }
  return {text: band.band + " MHz: kein Kanal belegt", kind: ""};
}

// The line above the tiles: its text and how it looks ("", "busy" or "unknown"); with a
// further receiver on the other band, both bands (live while the page is `connected`, whatever
// the first receiver's band does).
rules.summary = function(band, live, connected = live) {
  if (!band) return {text: "–", kind: ""};
  const own = live ?
      bandSummary(band, true, "") :
      {text: band.band + " MHz: unbekannt – nicht als frei ansehen!", kind: "unknown"};
  const other = rules.otherState(band);
  if (!other.watched) return own;
  const second = bandSummary(band.other, connected && other.live, connected ? other.why : "");
  const rank = (kind) => ({unknown: 2, busy: 1})[kind] || 0;
  return {
    text: own.text + " · " + second.text,
    kind: rank(own.kind) >= rank(second.kind) ? own.kind : second.kind,
  };
};

// The pilot's own channels ("band:channel" keys) as the band shows them: unknown with the
// reason when the band is not live, unknown for the band not watched now.
rules.myChannels = function(mine, band, live, reason, connected = live) {
  const result = [];
  if (!band) return result;
  for (const k of [...mine].sort()) {
    const [bandOf, channel] = k.split(":").map(Number);
    const other = rules.otherState(band);
    if (bandOf !== band.band && other.watched && connected) {
      const c = band.other.channels.find((x) => x.channel === channel);
      if (c) {
        result.push({
          key: k,
          band: bandOf,
          channel,
          state: rules.tileState(other.live, c),
          level: c.level,
          why: other.why,
        });
      }
    } else if (!live) {
      result.push({key: k, band: bandOf, channel, state: "unknown", level: 0, why: reason});
    } else if (bandOf !== band.band) {
      result.push({
        key: k,
        band: bandOf,
        channel,
        state: "unknown",
        level: 0,
        why: bandOf + " MHz nicht beobachtet",
      });
    } else {
      const c = band.channels.find((x) => x.channel === channel);
      if (c) {
        result.push({
          key: k,
          band: bandOf,
          channel,
          state: rules.tileState(live, c),
          level: c.level,
          why: ""
        });
      }
    }
  }
  return result;
};

// The banner's words for one of my channels that is not free.
// Whether one of my channels is busy with what is presumably my own sender: this phone holds
// the board's claim on it (a claim is granted only on a quiet channel, or to the pilot who said
// the sender was his). Only marked on the phone, a busy channel stays a warning.
rules.ownSender = function(m, myClaims, boardClaims) {
  if (m.state !== "busy") return false;
  return myClaims.some(
      (c) => c.band === m.band && c.channel === m.channel &&
          boardClaims.some((b) => b.id === c.id && b.band === m.band && b.channel === m.channel));
};

rules.mineLine = function(m) {
  return m.state === "busy" ? "Mein Kanal " + m.channel + " ist belegt!" :
                              "Mein Kanal " + m.channel + ": unbekannt (" + m.why + ")";
};

// "35 MHz Kanal 83": channels 81 to 85 are in both bands.
rules.channelText = function(band, channel) {
  return band + " MHz Kanal " + channel;
};

// "12 s", "4 min", "2 h 5 min".
rules.agoText = function(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return s + " s";
  if (s < 3600) return Math.floor(s / 60) + " min";
  return Math.floor(s / 3600) + " h " + Math.floor((s % 3600) / 60) + " min";
};

// The board's claim on a channel of a band (its own, or a wide one on a neighbour), or null.
rules.holderOf = function(claims, band, channel) {
  return claims.find((c) => c.band === band && c.channel === channel) ||
      claims.find((c) => c.band === band && c.wide && Math.abs(c.channel - channel) === 1) || null;
};

// A claim held at another flight line of the site ({pilot, station, …}; a pilot whose name is not
// shared is "angemeldet"), or null.
rules.lineHolderOf = function(band, bandNumber, channel) {
  const held = rules.holderOf((band && band.lineClaims) || [], bandNumber, channel);
  if (!held) return null;
  // `where`: the line's part of the name, kept whole on a tile ("Peter" / "(linie-a)").
  const where = " (" + held.station + ")";
  return {...held, pilot: (held.pilot || "angemeldet") + where, where, remote: true};
};

// What the claim form says of a channel nobody holds here: "Frei", "Sendet gerade!", and the
// cautions the board would give only after the claim (a neighbouring field's claim or
// transmitter on it, a held or busy neighbour channel). `c`: the channel as the band shows it
// ({busy}), `claims`: the board's claims, `band`: the whole message.
rules.freeText = function(band, bandNumber, channel, c, claims) {
  if (c.busy) return "Sendet gerade!";
  const cautions = [];
  const near = rules.neighbourHolderOf(band, bandNumber, channel);
  if (near) {
    cautions.push(
        near.sending ? "am Nachbarplatz " + near.site + " sendet " + channel :
                       "am Nachbarplatz " + near.site + " angemeldet");
  }
  const shown = band && (band.band === bandNumber ? band : band.other);
  for (const n of [channel - 1, channel + 1]) {
    const held = rules.holderOf(claims, bandNumber, n);
    const busy = shown && shown.band === bandNumber &&
        (shown.channels || []).some((x) => x.channel === n && x.busy);
    if (held || busy) cautions.push("Nachbarkanal " + n + " ist belegt");
  }
  return cautions.length ? "Frei – Achtung: " + cautions.join(", ") : "Frei";
};

// Why a transmitter check of a claim on this band cannot run now ("" when it can): the same
// words the station would answer with. `live`: the page's first band is live; `connected`: the
// page hears the station.
rules.checkImpossible = function(band, bandNumber, live, connected) {
  if (!band || !connected) return "";
  if (band.band === bandNumber)
    return live ? "" : "Kein aktueller Empfang – keine Prüfung möglich.";
  const other = rules.otherState(band);
  if (!other.watched)
    return bandNumber + " MHz wird gerade nicht beobachtet – keine Prüfung möglich.";
  return other.live ? "" : "Kein aktueller Empfang – keine Prüfung möglich.";
};

// The alarms to show: this station's, and those another line of the site raised (each once, with
// its line).
rules.siteAlarms = function(band) {
  const own = (band && band.alarms) || [];
  const seen = new Set(own.map((a) => a.band + ":" + a.channel));
  const others = ((band && band.lineAlarms) || [])
                     .filter((a) => !seen.has(a.band + ":" + a.channel))
                     .map((a) => ({
                            ...a,
                            // A line out of reach: what it said last, with its time.
                            watched: a.known !== false,
                            lastKnown: a.known === false ? "Zuletzt bekannt (Linie " + a.station +
                                    ", " + (a.heard || "?") + ")" :
                                                           "",
                          }));
  return own.concat(others);
};

// A neighbouring field's claim on a channel ({site, …}), or a transmitter a neighbour's receiver
// hears there now ({site, sending: true}), or null: shown as a mark, never held.
rules.neighbourHolderOf = function(band, bandNumber, channel) {
  const claim = rules.holderOf((band && band.neighbourClaims) || [], bandNumber, channel);
  if (claim) return claim;
  const hears =
      ((band && band.stations) || [])
          .find(
              (s) => s.neighbour && s.current &&
                  (s.busy || []).some((b) => b.band === bandNumber && b.channel === channel));
  return hears ? {site: hears.site, sending: true} : null;
};

// "Empfänger übersteuert – Verstärkung verringern" while an SDR is overloaded, else "".
rules.overloadLine = function(band) {
  return (band && band.overload && band.overload.text) || "";
};

// "Verbindung zum Verbund fehlt seit 14:02" while the broker is not reached; else each station
// that fell silent ("Linie linie-b: Stand unbekannt seit 14:02"), or "" while all are current
// (or the station has no link).
rules.linkLine = function(band) {
  const link = band && band.link;
  if (!link) return "";
  // Each station out of reach is unknown, the broker's outage included: what it said last
  // is shown as last known, never as an all-clear.
  const lines = ((band && band.stations) || [])
                    .filter((s) => !s.current || !link.connected)
                    .map(
                        (s) => (s.neighbour ? "Nachbarplatz " + s.site : "Linie " + s.station) +
                            ": Stand unbekannt" + (s.heard ? " seit " + s.heard : ""));
  if (!link.connected)
    lines.unshift(
        "Verbindung zum Verbund fehlt" + (link.lostSince ? " seit " + link.lostSince : ""));
  if (band.nameTaken) lines.unshift(band.nameTaken);
  return lines.join(" · ");
};

// The open alarms in one line ("Kanäle 61, 70 senden ohne Anmeldung"); one of a band nobody
// hears now (not watched, its receiver gone, or the page without the station: `stale`) speaks
// of the past ("Zuletzt bekannt: 40 MHz 81 sendete ohne Anmeldung").
// `mine`: this phone's claims ({band, channel}); an alarm their check explains is the pilot's
// task, said to him as such.
rules.alarmLine = function(alarms, stale = false, mine = []) {
  if (stale) alarms = alarms.map((a) => ({...a, watched: false}));
  const explained = alarms.filter((a) => a.watched !== false && a.checked && !a.sender && !a.wide);
  const sender = alarms.filter((a) => a.watched !== false && a.sender);
  const beside = alarms.filter((a) => a.watched !== false && a.wide && !a.sender);
  const now = alarms.filter((a) => a.watched !== false && !a.wide && !a.sender && !a.checked);
  // A line out of reach: what it said last, with its name and time.
  const lineKnown = stale ? [] : alarms.filter((a) => a.watched === false && a.lastKnown);
  const past = alarms.filter((a) => a.watched === false && !lineKnown.includes(a));
  // A checked transmitter on another pilot's channel comes first: both pilots must act.
  const parts = sender.map((a) => "Kanal " + a.channel + ": " + rules.senderCause(a.sender));
  parts.push(...rules.checkedCauses(explained, mine));
  if (now.length) {
    // The channels first: on a small screen they are what must be read. With both bands
    // watched each names its band (channels 61 to 80 are in both).
    const bothBands = new Set(now.map((a) => a.band)).size > 1;
    const channels = now.map((a) => (bothBands ? a.band + " MHz " : "") + a.channel).join(", ");
    parts.push(
        now.length === 1 ? "Kanal " + channels + " sendet ohne Anmeldung" :
                           "Kanäle " + channels + " senden ohne Anmeldung");
  }
  // Under a neighbour's wide claim: somebody else's transmitter, or that pilot's after all.
  for (const a of beside) parts.push("Kanal " + a.channel + " sendet – " + rules.wideCause(a.wide));
  for (const a of lineKnown) parts.push(a.lastKnown + ": " + a.channel + " sendet ohne Anmeldung");
  if (past.length) {
    parts.push(
        "Zuletzt bekannt: " +
        past.map((a, i) => (i && past[i - 1].band === a.band ? "" : a.band + " MHz ") + a.channel)
            .join(", ") +
        (past.length === 1 ? " sendete" : " sendeten") + " ohne Anmeldung");
  }
  return parts.join(" · ");
};

// One alarm in full, for the details behind the line; one of the past says when its transmitter
// was last heard (`last`), not when the alarm began.
rules.alarmDetail = function(a) {
  if (a.sender && a.watched !== false) {
    return rules.channelText(a.band, a.channel) + ": " + rules.senderCause(a.sender) + " (seit " +
        a.time + ")";
  }
  if (a.checked && a.watched !== false) {
    return rules.channelText(a.band, a.channel) + ": " + rules.checkedCauses([a])[0] + " (seit " +
        a.time + ")";
  }
  if (a.wide && a.watched !== false) {
    return rules.channelText(a.band, a.channel) + " sendet – " + rules.wideCause(a.wide) +
        " (seit " + a.time + ")";
  }
  return (a.watched === false ?
              rules.channelText(a.band, a.channel) + ": zuletzt gesendet " +
                  (a.last || a.time).slice(0, 5) + " – nicht angemeldet!" :
              rules.channelText(a.band, a.channel) + " sendet – nicht angemeldet! (seit " + a.time +
                  (a.station ? ", Linie " + a.station : "") + ")") +
      rules.intermodNote(a.intermod);
};

// The claim form's advice for a channel from /api/board/advice: what speaks against it by
// intermodulation, and the channels recommended instead ("" when there is no advice).
rules.adviceText = function(advice, channel) {
  if (!advice || !advice.recommended) return "";
  const parts = [];
  for (const c of (advice.conflicts && advice.conflicts[channel]) || []) {
    if (c.kind === "intermod") {
      parts.push(
          "Achtung: " + rules.listText(c.with, " und ") + " erzeugen zusammen ein " +
          "Störsignal auf " + channel + " (Intermodulation).");
    } else if (c.kind === "disturbs") {
      parts.push(
          "Achtung: " + rules.listText([channel].concat(c.with), " und ") +
          " erzeugen zusammen ein Störsignal auf " + c.on + " (Intermodulation).");
    }
    if (parts.length) break;  // one is enough to say
  }
  const best = advice.recommended.slice(0, 3);
  // Without the band's receiver the board knows only the claims: never an unqualified advice.
  if (best.length) {
    parts.push(
        "Empfohlen: " + rules.listText(best, " oder ") +
        (advice.known === false ? " " + rules.UNKNOWN_ADVICE : "") + ".");
  }
  return parts.join(" ");
};

// What advice for a band without current reception cannot know.
rules.UNKNOWN_ADVICE = "(nur nach der Tafel – ob dort gesendet wird, ist unbekannt)";

// "61, 64 und 75".
rules.listText = function(items, last) {
  if (items.length < 2) return items.join("");
  return items.slice(0, -1).join(", ") + last + items[items.length - 1];
};

// "Sender von Peter (angemeldet auf 61) auf dem Kanal von Anna!": a transmitter check found
// Peter's transmitter on Anna's channel.
// Alarms a finished check explains, one part per claim: its transmitter on a free channel
// ("Sender von Peter (angemeldet auf 61) auf 62"), or its spill ("65 und 67: Spill von Klaus auf
// 66 – breit anmelden"); to the pilot himself (`mine` holds his claim) as his task.
rules.checkedCauses = function(explained, mine = []) {
  const groups = new Map();
  for (const a of explained) {
    const k = a.band + ":" + a.checked.channel + ":" + a.checked.spill;
    if (!groups.has(k)) groups.set(k, {...a.checked, band: a.band, channels: []});
    groups.get(k).channels.push(a.channel);
  }
  const listed = (channels) => channels.length === 1 ?
      String(channels[0]) :
      channels.slice(0, -1).join(", ") + " und " + channels[channels.length - 1];
  return [...groups.values()].map((g) => {
    const own = mine.some((m) => m.band === g.band && m.channel === g.channel);
    if (g.spill) {
      return own ?
          "Dein Sender auf " + g.channel + " streut auf " + listed(g.channels) +
              " – breit anmelden!" :
          listed(g.channels) + ": Spill von " + g.pilot + " auf " + g.channel + " – breit anmelden";
    }
    return own ?
        "Dein Sender (angemeldet auf " + g.channel + ") sendet auf " + listed(g.channels) +
            " – Quarz prüfen lassen!" :
        "Sender von " + g.pilot + " (angemeldet auf " + g.channel + ") auf " + listed(g.channels);
  });
};

rules.senderCause = function(sender) {
  return "Sender von " + sender.pilot + " (angemeldet auf " + sender.channel +
      ") auf dem Kanal von " + sender.holder + "!";
};

// A claim's mark from its transmitter check: "geprüft 14:02", "falscher Kanal" (until released
// or confirmed), "neben der Mitte" (an SDR found its crystal off the channel's centre), or "".
rules.checkMark = function(claim) {
  const checked = claim && claim.checked;
  if (!checked) return "";
  if (checked.state === "wrong") return "falscher Kanal";
  return checked.state === "offset" ? "neben der Mitte" : "geprüft " + checked.time;
};

// What a claim's transmitter check says now: the countdown while it runs or waits, then its
// result in plain words ("" when it has none), with an SDR's figures after it.
rules.checkLine = function(claim) {
  const check = claim && claim.check;
  const text = (check && check.text) || "";
  const figures = rules.checkFigures(check);
  return text && figures ? text + " (" + figures + ")" : text;
};

// "3,0 kHz": kilohertz with one decimal and a decimal comma, as the pilot reads it.
function khz(hz) {
  return (Math.round(Math.abs(hz) / 100) / 10).toFixed(1).replace(".", ",");
}

// What an SDR measured of a checked transmitter: "Ablage +0,2 kHz, Hub 2,5 kHz, Breite 5,5 kHz",
// or "" (a scanner measures nothing).
rules.checkFigures = function(check) {
  if (!check || typeof check.offsetHz !== "number") return "";
  return "Ablage " + (check.offsetHz < 0 ? "−" : "+") + khz(check.offsetHz) + " kHz, Hub " +
      khz(check.deviationHz) + " kHz, Breite " + khz(check.bandwidthHz) + " kHz";
};

// Whether a claim's check offers to make it wide: its transmitter spills onto the neighbours,
// not one an SDR measured wider than 8 kHz (that one must be seen to, not given more room).
rules.checkOffersWiden = function(check) {
  if (!check || check.state !== "wide") return false;
  return typeof check.bandwidthHz !== "number" || Math.round(check.bandwidthHz / 100) * 100 <= 8000;
};

// What of a message the page shows at once: all of it but the levels and the times that move
// on by themselves (those the page shows with its own beat). Two messages with the same key
// need no new rendering.
rules.renderKey = function(band) {
  const moving = new Set(["level", "updated", "readingAge", "lastSeenAgo"]);
  return JSON.stringify(band, (name, value) => moving.has(name) ? undefined : value);
};

// "breite Anmeldung von Mallory auf 62?" (names are only ever shown as text).
rules.wideCause = function(wide) {
  return "breite Anmeldung von " + wide.pilot + " auf " + wide.channel + "?";
};

// What an alarm probably is: " (vermutlich Intermodulation von 61 und 63)", or "".
rules.intermodNote = function(channels) {
  if (!channels || channels.length < 2) return "";
  return " (vermutlich Intermodulation von " + rules.listText(channels, " und ") + ")";
};

// This phone's claims as the board holds them: those it no longer holds go, with what the pilot
// is told of each (nothing when his own phone released it).
rules.reconcile = function(mine, board, ended) {
  const kept = [];
  const news = [];
  for (const c of mine) {
    if (c.id ? board.some((b) => b.id === c.id) : !!rules.holderOf(board, c.band, c.channel)) {
      kept.push(c);
      continue;
    }
    const end = c.id && ended.find((e) => e.id === c.id);
    if (end && end.by !== "Gerät") {
      news.push(
          "Deine Anmeldung " + rules.channelText(c.band, c.channel) + " wurde um " + end.time +
          " " + (endedBy[end.by] || "von " + end.by) + " aufgehoben");
    } else if (!end) {
      news.push("Deine Anmeldung " + rules.channelText(c.band, c.channel) + " gilt nicht mehr");
    }
  }
  return {kept, news};
};

// The event list on a phone: what happened, not every recorded reading ("Kanal 70  Pegel 55").
rules.shownEvents = function(lines) {
  return lines.filter((line) => !/\sKanal\s+\d+\s+Pegel\s/.test(line));
};
})(typeof module === "object" ? module.exports : (window.WellixRules = {}));
