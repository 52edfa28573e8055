/* SPDX-License-Identifier: GPL-3.0-or-later */
// Shows the live band pushed by Wellix over a WebSocket. What the page does not know for sure
// it shows as unknown: while it has no connection (or hears nothing for more than 3 seconds),
// while Wellix reports no current reception, and for the band that is not being watched. The
// phone keeps its own choices (its channels, sun mode, sound). When Wellix has the frequency
// board on, each channel of both bands shows who holds it, a tap claims it, and a transmitter
// that nobody claimed raises an alarm; names are only ever shown as text.
"use strict";

const SILENCE_MS = 3000;  // no message for this long: the connection counts as gone
const RECONNECT_MS = 2000;

const state = {
  band: null,     // the last message
  receivedAt: 0,  // performance.now() when it came
  connected: false,
  connecting: true,  // until the first answer or the first failed try
  socket: null,
  mine: new Set(JSON.parse(localStorage.getItem("wellix.mine") || "[]")),
  alarmed: new Map(),  // my channel -> what was said about it ("busy" or "unknown")
  sound: false,
  speak: false,       // the browser's own voice reads the alarms (the pilot switches it on)
  spoken: new Set(),  // the alarms' keys read or standing when the page learnt of them
  audio: null,
  claims: JSON.parse(localStorage.getItem("wellix.claims") || "[]"),  // {band, channel, token, id}
  boardAlarms: new Set(),  // the open alarms already announced
  open: null,              // the channel the claim dialog is about
  warden: null,            // the warden's code while the warden mode is on (never stored)
  confirmed: null,         // what the confirmation dialog does on "Ja"
  noticeTimer: 0,
  levelsDue: false,  // the beat that shows the levels that moved (once a second)
  beat: false,
  renderKey: "",  // what of the last message was rendered (WellixRules.renderKey)
  outline: "",    // the band's outline last kept for a start without the station
  outlineAt: 0,
  vibrateAtTap: false,  // an alarm came before the first tap: browsers vibrate only after one
};

function $(id) {
  return document.getElementById(id);
}

function key(band, channel) {
  return band + ":" + channel;
}

const {channelText, agoText} = WellixRules;

function boardOn() {
  return !!(state.band && state.band.board);
}

function saveClaims() {
  localStorage.setItem("wellix.claims", JSON.stringify(state.claims));
}

function myClaim(band, channel) {
  return state.claims.find((c) => c.band === band && c.channel === channel);
}

// The board's claim on a channel of a band (its own, or a wide one on a neighbour), or null.
function holderOf(band, channel) {
  return WellixRules.holderOf((state.band && state.band.claims) || [], band, channel) ||
      WellixRules.lineHolderOf(state.band, band, channel);
}

function sinceMessage() {
  return (performance.now() - state.receivedAt) / 1000;
}

// Why the current band is unknown now, or "" when it is live.
function unknownReason() {
  return WellixRules.unknownReason(state.connected, state.band, state.connecting);
}

// Why nothing can be sent to the board now, or "".
function offlineReason() {
  return state.connected ? "" : "Keine Verbindung zu Wellix – erst wieder mit Verbindung möglich";
}

// A result or news for this phone's pilot, until it is tapped away or a minute has passed.
function say(text) {
  const notice = $("notice");
  notice.textContent = text;
  notice.hidden = !text;
  clearTimeout(state.noticeTimer);
  if (text) state.noticeTimer = setTimeout(() => say(""), 60000);
}

// Text and attributes are set only when they change: a message that changes nothing on the page
// costs no style, layout or paint, and a level that changes repaints its number alone.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

function setClass(element, className) {
  if (element.className !== className) element.className = className;
}

function setHidden(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}

// A tile's pilot or level; a name held at another line keeps that line's part whole on a line
// of its own ("Peter" / "(linie-a)"), never "Peter (linie-" / "a)".
function setHolderText(value, text, where) {
  if (value.textContent === text) return;
  const at = where ? text.indexOf(where) : -1;
  if (at < 0) {
    value.textContent = text;
    return;
  }
  const name = document.createElement("span");
  name.textContent = text.slice(0, at);
  const line = document.createElement("span");
  line.className = "where";
  line.textContent = text.slice(at);
  value.replaceChildren(name, line);
}

// A tile's parts, made once; fillTile() brings them up to date.
function makeTile(band, channel) {
  const item = document.createElement("li");
  item.dataset.channel = channel;
  item.dataset.band = band;
  const button = document.createElement("button");
  button.type = "button";
  const number = document.createElement("span");
  number.className = "num";
  number.textContent = channel;
  const word = document.createElement("span");
  word.className = "word";
  const value = document.createElement("span");
  value.className = "level";
  const star = document.createElement("span");
  star.className = "star";
  star.textContent = "★";
  button.append(number, word, value);
  button.addEventListener(
      "click", () => boardOn() ? openClaim(band, channel) : toggleMine(band, channel));
  item.append(button);
  item.parts = {button, word, value, star};
  return item;
}

// `line`: another line of the site hears a transmitter there ({station, time, known}).
function fillTile(item, band, channel, tileState, level, mine, line) {
  const holder = boardOn() ? holderOf(band, channel) : null;
  const {button, word, value, star} = item.parts;
  if (item.dataset.state !== tileState) item.dataset.state = tileState;
  const className = "tile " + tileState + (mine ? " mine" : "") + (holder ? " held" : "");
  if (item.className !== className) item.className = className;
  setText(
      word,
      tileState === "busy"     ? "BELEGT" :
          tileState === "free" ? (holder ? "GEMELDET" : "frei") :
                                 "?");
  // A claim does not depend on reception: the name stays while the band is unknown; a check's
  // mark follows it (✓ checked, ✗ the transmitter sent on another channel).
  const mark = WellixRules.checkMark(holder);
  const text = holder ? holder.pilot + (holder.wide ? " ↔" : "") +
          (mark ? (holder.checked.state === "wrong" ? " ✗" : " ✓") : "") :
      line                    ? line.station :
      tileState === "unknown" ? "–" :
                                String(level);
  // A level that moves while its channel stays on the same side of busy is shown once a second,
  // not with every message: numbers that change ten times a second cannot be read, and each
  // change costs the phone a paint. Anything else (busy or free, a claim) shows at once.
  const shown = tileState + ":" + (holder ? "held" : "") + (line ? ":" + line.station : "");
  if (holder || tileState === "unknown" || state.levelsDue || item.parts.shown !== shown) {
    setHolderText(value, text, holder && holder.where);
    item.parts.shown = shown;
  }
  if (mine !== (star.parentNode === button)) {
    if (mine)
      button.append(star);
    else
      star.remove();
  }
  // A neighbouring field's claim on the channel: a small mark, never a hold.
  const near = boardOn() ? WellixRules.neighbourHolderOf(state.band, band, channel) : null;
  if ((item.dataset.neighbour || null) !== (near ? near.site : null)) {
    if (near)
      item.dataset.neighbour = near.site;
    else
      delete item.dataset.neighbour;
  }
  setAttribute(
      button, "aria-label",
      channelText(band, channel) + ": " +
          (tileState === "busy"     ? "belegt" :
               tileState === "free" ? "frei" :
                                      "unbekannt") +
          (holder ? ", gemeldet von " + holder.pilot : "") + (mark ? ", " + mark : "") +
          (line ? (line.known ? ", sendet – Linie " : ", zuletzt gehört an Linie ") + line.station :
                  "") +
          (near && near.sending ? ", sendet am Nachbarplatz " + near.site :
               near             ? ", am Nachbarplatz " + near.site + " angemeldet" :
                                  "") +
          (mine ? ", mein Kanal" : ""));
}

// A list of tiles brought up to date in place; made anew only when its channels change (the
// band changes, a channel is marked as mine).
function syncTiles(list, entries) {
  const keys = entries.map((e) => key(e.band, e.channel)).join(" ");
  if (list.dataset.keys !== keys) {
    list.replaceChildren(...entries.map((e) => makeTile(e.band, e.channel)));
    list.dataset.keys = keys;
  }
  entries.forEach(
      (e, i) => fillTile(list.children[i], e.band, e.channel, e.state, e.level, e.mine, e.line));
}

// A list whose items are made anew only when what they say changes (`signature`).
function syncList(list, signature, build) {
  if (list.signature === signature) return;
  list.signature = signature;
  list.replaceChildren(...build());
}

function toggleMine(band, channel) {
  const k = key(band, channel);
  if (state.mine.has(k))
    state.mine.delete(k);
  else
    state.mine.add(k);
  localStorage.setItem("wellix.mine", JSON.stringify([...state.mine]));
  state.alarmed.delete(k);
  render();
}

function render() {
  const band = state.band;
  const reason = unknownReason();
  const live = reason === "";
  const liveWord = live ? "yes" : "no";
  if (document.body.dataset.live !== liveWord) document.body.dataset.live = liveWord;
  const lastSeen = band ? null : JSON.parse(localStorage.getItem("wellix.lastBand") || "null");
  const outline = WellixRules.bandOutline(lastSeen);
  // Without the station the band last seen is named, as unknown.
  setText($("band"), band ? band.band + " MHz" : outline ? outline.band + " MHz" : "–");

  const status = $("status");
  setClass(status, "status " + (live ? "live" : "unknown"));
  setText($("reason"), live ? "Empfang OK – live" : reason);
  const age = band && band.readingAge !== null && band.readingAge !== undefined ?
      band.readingAge + sinceMessage() :
      null;
  setText($("age"), !live && age !== null ? "· letzte gute Messung vor " + agoText(age) : "");

  // Without a message from the station, the band last seen, every channel unknown.
  const shown = band || outline;
  const channels = shown ? shown.channels : [];
  const summary = band ?
      WellixRules.summary(band, live, state.connected) :
      WellixRules.lastSeenSummary(outline && {...outline, seenAt: lastSeen.seenAt}, Date.now());
  // The stations' link lost: what other lines hold may have changed meanwhile.
  // An overloaded stick first: every phone is told, beside the link's state.
  const linkLine = [WellixRules.overloadLine(band), WellixRules.linkLine(band)]
                       .filter((line) => line)
                       .join(" · ");
  setText($("linkState"), linkLine);
  setHidden($("linkState"), !linkLine);
  setText($("summary"), summary.text);
  setClass($("summary"), "summary" + (summary.kind ? " " + summary.kind : ""));

  syncTiles($("channels"), channels.map((c) => ({
                                          band: shown.band,
                                          channel: c.channel,
                                          state: WellixRules.tileState(live, c),
                                          level: c.level,
                                          mine: state.mine.has(key(shown.band, c.channel)),
                                          line: live ? c.line : undefined,
                                        })));
  // My channels first, those of the band not watched now as unknown.
  const mineTiles = WellixRules.myChannels(state.mine, band, live, reason, state.connected);
  syncTiles($("mine"), mineTiles.map((m) => ({
                                       band: m.band,
                                       channel: m.channel,
                                       state: m.state,
                                       level: m.level,
                                       mine: true,
                                     })));
  setHidden($("mine"), mineTiles.length === 0);
  const columns = channels.length > 35 ? "wide" : "narrow";
  if (document.body.dataset.columns !== columns) document.body.dataset.columns = columns;

  renderOther();
  if (band) {
    setText($("updated"), band.updated || "–");
    setText($("warn"), String(band.warnLevel));
    // What happened, not every recorded reading ("Kanal 70  Pegel 55").
    const lines = WellixRules.shownEvents(band.events);
    syncList($("events"), lines.join("\n"), () => lines.map((line) => {
      const item = document.createElement("li");
      item.textContent = line;
      return item;
    }));
  }
  watchMine(live, reason);
  renderBoard();
}

// The board's part of the page: the alarms, this phone's claims, the warden's list.
function renderBoard() {
  const on = boardOn();
  setText(
      $("hint"),
      on ? "Kanal antippen: anmelden, abmelden oder als meinen Kanal markieren." :
           "Kanal antippen: als meinen Kanal markieren (nur auf diesem Gerät).");
  setHidden($("wardenButton"), !on);
  renderBoardAlarms(
      on ? WellixRules.siteAlarms(state.band) : [], on ? state.band.doubleClaims || [] : []);

  const offline = offlineReason();
  const mine = $("myClaims");
  const held = on ? state.claims : [];
  setHidden(mine, held.length === 0);
  const onBoardOf = (c) => (state.band.claims || []).find((b) => b.id === c.id);
  // Why a claim's band allows no transmitter check now ("": it does).
  const live = !unknownReason();
  const impossible = (c) => WellixRules.checkImpossible(state.band, c.band, live, state.connected);
  // Made anew only when what it says changes (a check's countdown: once a second).
  const signature = JSON.stringify([offline, held.map((c) => [c.id, onBoardOf(c), impossible(c)])]);
  syncList(mine, signature, () => held.map((c) => {
    const part = document.createElement("span");
    const onBoard = onBoardOf(c);
    const mark = WellixRules.checkMark(onBoard);
    part.textContent =
        "Mein Kanal " + c.channel + " (" + c.band + " MHz)" + (mark ? " – " + mark : "") + " ";
    const check = document.createElement("button");
    check.type = "button";
    check.textContent = "Sender prüfen";
    const checking = onBoard && onBoard.check &&
        (onBoard.check.state === "running" || onBoard.check.state === "waiting");
    check.disabled = !!offline || !!checking;
    // No question when no check can run: the reason at once.
    const why = impossible(c);
    check.addEventListener(
        "click",
        () => why ? say(why) :
                    ask("Ist dein Sender aus? Nach „Ja“ hast du 20 Sekunden, um ihn einzuschalten.",
                        () => startCheck(c.band, c.channel, {token: c.token})));
    part.append(check, " ");
    const release = document.createElement("button");
    release.type = "button";
    release.textContent = "Abmelden";
    release.disabled = !!offline;
    release.title = offline;
    release.addEventListener("click", () => releaseClaim(c.band, c.channel));
    part.append(release);
    const line = WellixRules.checkLine(onBoard);
    if (line) {
      const said = document.createElement("span");
      said.className = "check " + onBoard.check.state;
      said.setAttribute("role", "status");
      said.textContent = line;
      part.append(said);
    }
    // A wide transmitter: one tap makes the claim wide, where the neighbours are free.
    if (onBoard && !onBoard.wide && WellixRules.checkOffersWiden(onBoard.check)) {
      const widen = document.createElement("button");
      widen.type = "button";
      widen.textContent = "Breit anmelden (20 kHz)";
      widen.disabled = !!offline;
      widen.addEventListener("click", () => widenClaim(c));
      part.append(widen);
    }
    return part;
  }));
  renderWarden(on);
  renderAnnounce();
}

// The station's spoken alarms: off (the warden silenced them) and until when, the warden's
// button for it; and, when the pilot allows it, the browser's own voice reads each new alarm
// once, in the station's words.
function renderAnnounce() {
  const a = (state.band && state.band.announce) || {};
  const silent = !!(a.station && a.silent);
  setHidden($("announceState"), !silent);
  if (silent) setText($("announceState"), "Ansagen aus bis " + a.until);
  setHidden($("wardenSilence"), !a.station);
  setText($("wardenSilence"), silent ? "Ansagen wieder an" : "Ansagen 10 Minuten aus");
  const alarms = a.alarms || [];
  for (const x of alarms)
    if (state.speak && !state.spoken.has(x.key)) speakText(x.text);
  state.spoken = new Set(alarms.map((x) => x.key));
}

function speakText(text) {
  const utterance = new SpeechSynthesisUtterance(text);
  utterance.lang = "de-DE";
  window.speechSynthesis.speak(utterance);
}

async function wardenSilence() {
  const silent = !(state.band && state.band.announce && state.band.announce.silent);
  say("Code wird geprüft …");
  const result = await post("/api/board/silence", {code: state.warden, silent});
  say(result.ok ? (silent ? "Ansagen 10 Minuten aus." : "Ansagen wieder an.") :
                  failure(result, "Ansagen"));
  render();
}

// One line for every open alarm ("3 Kanäle senden ohne Anmeldung: 61, 70, 183"), the details
// behind a tap; an alarm of the band not watched now speaks of the past.
function renderBoardAlarms(alarms, doubles) {
  const banner = $("boardAlarm");
  setHidden(banner, alarms.length === 0 && doubles.length === 0);
  // Without a connection to the station the alarms are the last ones Wellix told of; with it,
  // those of a band nobody hears now are. A channel claimed twice (at two lines while they
  // could not reach each other) is as loud.
  const stale = !state.connected;
  const line = [WellixRules.alarmLine(alarms, stale, state.claims), ...doubles]
                   .filter((part) => part)
                   .join(" · ");
  setText($("boardAlarmLine"), line);
  const details = alarms.map((a) => WellixRules.alarmDetail(stale ? {...a, watched: false} : a))
                      .concat(doubles);
  syncList($("boardAlarmDetails"), details.join("\n"), () => details.map((text) => {
    const item = document.createElement("li");
    item.textContent = text;
    return item;
  }));
  let fresh = false;
  const seen = new Set(alarms.map((a) => a.band + ":" + a.channel + ":" + a.time).concat(doubles));
  for (const k of seen)
    if (!state.boardAlarms.has(k)) fresh = true;
  state.boardAlarms = seen;
  if (fresh) alarm();
}

// The warden's list: every claim of both bands, each released after a confirmation.
function renderWarden(on) {
  const active = on && state.warden !== null;
  setHidden($("wardenPanel"), !active);
  setAttribute($("wardenButton"), "aria-pressed", active ? "true" : "false");
  if (!active) return;
  const offline = offlineReason();
  const claims = state.band.claims || [];
  const lineClaims = state.band.lineClaims || [];
  syncList(
      $("wardenClaims"), JSON.stringify([offline, claims, lineClaims]),
      () => claims.map((c) => wardenItem(c, offline))
                .concat(lineClaims.map((c) => lineClaimItem(c, offline))));
  const clearOff = !!offline || claims.length === 0;
  if ($("wardenClear").disabled !== clearOff) $("wardenClear").disabled = clearOff;
}

// The claims this phone made, as the board holds them: one the board no longer holds goes, and
// the pilot is told once who ended it.
function reconcileClaims() {
  if (!boardOn() || !state.connected) return;
  const {kept, news} =
      WellixRules.reconcile(state.claims, state.band.claims || [], state.band.ended || []);
  for (const text of news) say(text);
  if (kept.length !== state.claims.length) {
    state.claims = kept;
    saveClaims();
  }
}

async function post(path, body) {
  try {
    const response = await fetch(path, {
      method: "POST",
      headers: {"Content-Type": "application/json"},
      body: JSON.stringify(body),
    });
    const answer = await response.json().catch(() => ({}));
    return {ok: response.ok, status: response.status, answer};
  } catch (error) {
    return {ok: false, status: 0, answer: {error: "Keine Verbindung zu Wellix"}};
  }
}

function failure(result, what) {
  return result.answer.error || what + " nicht möglich (" + result.status + ")";
}

function openClaim(band, channel) {
  const other = WellixRules.otherState(state.band);
  const onOther = state.band.other && state.band.other.band === band && other.watched;
  const watched = state.band.band === band || onOther;
  const shown = onOther ? state.band.other : state.band;
  const c = watched ? shown.channels.find((x) => x.channel === channel) || {} : {};
  const holder = holderOf(band, channel);
  state.open = {band, channel};
  $("claimTitle").textContent = channelText(band, channel);
  const mine = myClaim(band, channel);
  const reason = !watched ? band + " MHz wird nicht beobachtet" :
      onOther             ? (state.connected ? other.why : unknownReason()) :
                            unknownReason();
  $("claimHolder").textContent = holder ?
      "Gemeldet von " + holder.pilot + (holder.wide ? " (20 kHz)" : "") :
      reason ? "Unbekannt: " + reason + " – ob er sendet, weiß niemand" :
               WellixRules.freeText(state.band, band, channel, c, state.band.claims || []);
  $("claimFields").hidden = !!holder;
  $("claimRelease").hidden = !mine;
  $("claimName").value = localStorage.getItem("wellix.name") || "";
  $("claimCode").value = localStorage.getItem("wellix.code") || "";
  $("claimMine").textContent =
      state.mine.has(key(band, channel)) ? "★ nicht mehr meiner" : "★ Mein Kanal";
  $("claimAdvice").textContent = "";
  if (!holder) showAdvice(band, channel);
  renderClaimDialog();
  $("claim").showModal();
}

// The board's advice for the channel: intermodulation with the channels in use, and the
// channels it recommends instead. Only a help: nothing waits for it.
async function showAdvice(band, channel) {
  try {
    const response = await fetch("/api/board/advice?band=" + band, {cache: "no-store"});
    if (!response.ok) return;
    const advice = await response.json();
    if (state.open && state.open.band === band && state.open.channel === channel)
      $("claimAdvice").textContent = WellixRules.adviceText(advice, channel);
  } catch (e) {
    // No advice without a connection; the dialog says why nothing can be sent.
  }
}

// What the claim dialog may do now: nothing is sent while there is no connection.
function renderClaimDialog() {
  const offline = offlineReason();
  $("claimSend").disabled = !!offline;
  $("claimRelease").disabled = !!offline;
  $("claimMessage").textContent = offline;
}

// `sending`: the pilot said that the transmitter on the channel is his own.
async function sendClaim(sending = false) {
  const {band, channel} = state.open;
  const name = $("claimName").value.trim();
  const code = $("claimCode").value;
  const wide = $("claimWide").checked;
  localStorage.setItem("wellix.name", name);
  localStorage.setItem("wellix.code", code);
  $("claimMessage").textContent = "Code wird geprüft …";
  const result = await post("/api/board/claim", {band, channel, name, code, wide, sending});
  if (!result.ok) {
    $("claimMessage").textContent = failure(result, "Anmelden");
    // Sending on a channel nobody holds: its own pilot may claim it.
    if (result.status === 409 && result.answer.ask && !sending)
      ask(result.answer.ask, () => sendClaim(true));
    return;
  }
  state.claims = state.claims.filter((c) => !(c.band === band && c.channel === channel));
  state.claims.push({band, channel, token: result.answer.token, id: result.answer.id});
  saveClaims();
  state.mine.add(key(band, channel));
  localStorage.setItem("wellix.mine", JSON.stringify([...state.mine]));
  if (result.answer.caution) {
    // The caution stays to be read; the form is done (a second "Anmelden" would only be told
    // that the pilot holds the channel himself), "Abmelden" is offered instead.
    $("claimFields").hidden = true;
    $("claimRelease").hidden = false;
    $("claimHolder").textContent = "Gemeldet von " + name + (wide ? " (20 kHz)" : "");
    $("claimMessage").textContent = "Angemeldet. Achtung: " + result.answer.caution;
    say("");  // an earlier claim's "Angemeldet: …" is no longer the news
  } else {
    $("claim").close();
    say("Angemeldet: " + channelText(band, channel));
  }
  render();
}

async function releaseClaim(band, channel) {
  const mine = myClaim(band, channel);
  if (!mine) return;
  const result = await post("/api/board/release", {band, channel, token: mine.token});
  // A claim the board no longer holds (another day, or released meanwhile) goes too.
  if (result.ok || result.status === 403) {
    state.claims = state.claims.filter((c) => c !== mine);
    saveClaims();
  }
  say(result.ok ? channelText(band, channel) + " abgemeldet." : failure(result, "Abmelden"));
  if ($("claim").open) $("claim").close();
  render();
}

// A transmitter check of a claim, with its token or the warden's code; what follows comes with
// the band (the countdown, then the result).
async function startCheck(band, channel, credential) {
  if (credential.code) say("Code wird geprüft …");
  const result = await post("/api/board/check", Object.assign({band, channel}, credential));
  // The countdown and the result stand beside the claim.
  say(result.ok ? "" : failure(result, "Prüfen"));
  render();
}

async function widenClaim(c) {
  const result = await post("/api/board/widen", {band: c.band, channel: c.channel, token: c.token});
  say(result.ok ? channelText(c.band, c.channel) + " ist jetzt breit angemeldet (20 kHz)." :
                  failure(result, "Breit anmelden"));
  render();
}

// A question with "Ja" and "Nein" in the page itself.
function ask(text, onYes) {
  $("confirmText").textContent = text;
  state.confirmed = onYes;
  $("confirm").showModal();
}

async function wardenEnter() {
  const code = $("wardenCode").value;
  $("wardenMessage").textContent = "Code wird geprüft …";
  const result = await post("/api/board/warden", {code});
  if (!result.ok) {
    $("wardenMessage").textContent = failure(result, "Flugleiter");
    return;
  }
  state.warden = code;  // only in this page's memory
  $("wardenCode").value = "";
  $("wardenLogin").close();
  say("Flugleiter: Anmeldungen aufheben und die Tafel leeren ist jetzt möglich.");
  render();
}

// A button of the warden's list, off while the station cannot be reached.
function wardenButton(text, offline, onClick) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  button.disabled = !!offline;
  button.addEventListener("click", onClick);
  return button;
}

// A claim of this board in the warden's list: released after a question, checked at check-in.
function wardenItem(c, offline) {
  const item = document.createElement("li");
  const mark = WellixRules.checkMark(c);
  item.textContent = channelText(c.band, c.channel) + " – " + c.pilot + " (seit " + c.since +
      (c.sending ? ", sendete schon" : "") + (mark ? ", " + mark : "") + ") ";
  const question = channelText(c.band, c.channel) + " von " + c.pilot + " abmelden?";
  item.append(
      wardenButton("Abmelden", offline, () => ask(question, () => wardenRelease(c))), " ",
      wardenButton("Prüfen", offline, () => startCheck(c.band, c.channel, {code: state.warden})));
  const line = WellixRules.checkLine(c);
  if (line) {
    const said = document.createElement("div");
    said.className = "check " + c.check.state;
    said.textContent = line;
    item.append(said);
  }
  return item;
}

// A claim held at another line of the site: released there, when the warden asks it here.
function lineClaimItem(c, offline) {
  const item = document.createElement("li");
  const pilot = c.pilot || "angemeldet";
  item.textContent = channelText(c.band, c.channel) + " – " + pilot + " (seit " + c.since +
      ", Linie " + c.station + (c.check ? ", geprüft: " + c.check : "") + ") ";
  const question =
      channelText(c.band, c.channel) + " von " + pilot + " (Linie " + c.station + ") abmelden?";
  item.append(
      wardenButton("Abmelden", offline, () => ask(question, () => wardenRelease({...c, pilot}))));
  return item;
}

async function wardenRelease(c) {
  say("Code wird geprüft …");
  const result =
      await post("/api/board/release", {band: c.band, channel: c.channel, code: state.warden});
  say(result.ok && result.answer.line ? channelText(c.band, c.channel) + " von " + c.pilot +
              ": Abmeldung an Linie " + result.answer.line + " gesendet." :
          result.ok ? channelText(c.band, c.channel) + " von " + c.pilot + " abgemeldet." :
                      failure(result, "Abmelden"));
  render();
}

async function wardenClear() {
  say("Code wird geprüft …");
  const result = await post("/api/board/clear", {code: state.warden});
  say(result.ok ? "Die Tafel ist leer." : failure(result, "Tafel leeren"));
  render();
}

// The band the first receiver is not on: live while a further receiver watches it, else its
// tiles unknown, with every claim on it, and what it showed when it was watched, and how long
// ago.
function renderOther() {
  const other = state.band && state.band.other;
  const line = $("other");
  const watch = WellixRules.otherState(state.band);
  setHidden($("otherBand"), !other || !(boardOn() || watch.watched));
  if (!other) {
    setText(line, "–");
    return;
  }
  const live = watch.live && state.connected;
  let title;
  if (watch.watched) {
    const why = state.connected ? watch.why : "Keine Verbindung zu Wellix";
    const ago = other.readingAge !== null && other.readingAge !== undefined ?
        " – letzte gute Messung vor " + agoText(other.readingAge + sinceMessage()) :
        "";
    title = other.band + " MHz – " + (live ? "live" : "unbekannt: " + why) + " (" + other.receiver +
        ")";
    setText(
        line,
        other.band + " MHz: " + (live ? "Empfang OK – live" : why + ago) + " (" + other.receiver +
            ")");
  } else if (other.lastSeen === null) {
    setText(line, other.band + " MHz: noch nie beobachtet");
    title = other.band + " MHz – noch nie beobachtet";
  } else {
    const ago = agoText(other.lastSeenAgo + sinceMessage());
    const busy = other.channels.filter((c) => c.busy).map((c) => c.channel);
    setText(
        line,
        other.band + " MHz: nicht beobachtet – zuletzt vor " + ago + ": " +
            (busy.length ? busy.join(", ") + " belegt" : "keiner belegt"));
    title = other.band + " MHz – nicht beobachtet – zuletzt vor " + ago;
  }
  setText($("otherTitle"), title);
  setClass($("otherBand"), live ? "live" : "unknown");
  if (boardOn() || watch.watched) {
    syncTiles(
        $("otherTiles"), other.channels.map((c) => ({
                                              band: other.band,
                                              channel: c.channel,
                                              state: WellixRules.tileState(live, c),
                                              level: live ? c.level : 0,
                                              mine: state.mine.has(key(other.band, c.channel)),
                                              line: live ? c.line : undefined,
                                            })));
  }
}

// Each of my channels with its state now and, when unknown, why.
// My channels: a banner, a vibration and (when allowed) a sound when one becomes busy or
// its state unknown.
function watchMine(live, reason) {
  if (!state.band) return;
  const said = [];
  const boardClaims = state.band.claims || [];
  for (const m of WellixRules.myChannels(state.mine, state.band, live, reason, state.connected)) {
    if (m.state === "free" || WellixRules.ownSender(m, state.claims, boardClaims)) {
      state.alarmed.delete(m.key);
      continue;
    }
    said.push(WellixRules.mineLine(m));
    if (state.alarmed.get(m.key) !== m.state) {
      state.alarmed.set(m.key, m.state);
      alarm();
    }
  }
  const banner = $("alarm");
  setHidden(banner, said.length === 0);
  setText(banner, said.join(" · "));
}

const VIBRATION = [300, 100, 300];

// A browser vibrates only once the page has been tapped: an alarm standing when the page opens
// vibrates at the first tap.
function alarm() {
  if (navigator.vibrate) {
    const tapped = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (!tapped || !navigator.vibrate(VIBRATION)) state.vibrateAtTap = true;
  }
  if (state.sound && state.audio) {
    const tone = state.audio.createOscillator();
    const gain = state.audio.createGain();
    tone.frequency.value = 880;
    gain.gain.value = 0.3;
    tone.connect(gain).connect(state.audio.destination);
    tone.start();
    tone.stop(state.audio.currentTime + 0.4);
  }
}

function setSun(on) {
  document.body.classList.toggle("sun", on);
  $("sun").setAttribute("aria-pressed", on ? "true" : "false");
  localStorage.setItem("wellix.sun", on ? "1" : "0");
}

function disconnected() {
  state.connected = false;
  render();
  if ($("claim").open) renderClaimDialog();
}

// The page's files kept on the phone (where the browser allows it: on https or this machine).
if ("serviceWorker" in navigator) navigator.serviceWorker.register("/sw.js").catch(() => {});

function connect() {
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const socket = new WebSocket(scheme + location.host + "/ws");
  state.socket = socket;
  socket.onmessage = (event) => {
    const wasConnected = state.connected;
    state.connected = true;
    state.connecting = false;
    state.band = JSON.parse(event.data);
    // Which channels the band has, without a level: what the page shows, all unknown, when it
    // opens without the station (written when it changes, and every 10 s for its time).
    const outline = JSON.stringify(WellixRules.bandOutline(state.band));
    if (outline !== state.outline || Date.now() - state.outlineAt > 10000) {
      state.outline = outline;
      state.outlineAt = Date.now();
      localStorage.setItem(
          "wellix.lastBand",
          JSON.stringify({...WellixRules.bandOutline(state.band), seenAt: Date.now()}));
    }
    state.receivedAt = performance.now();
    reconcileClaims();
    // A message that only moves levels and times waits for the page's beat (half a second).
    const renderKey = WellixRules.renderKey(state.band);
    if (renderKey !== state.renderKey || !wasConnected) {
      state.renderKey = renderKey;
      render();
    }
    if (!wasConnected && $("claim").open) renderClaimDialog();
  };
  socket.onclose = () => {
    if (state.socket !== socket) return;
    state.socket = null;
    state.connecting = false;
    disconnected();
    setTimeout(connect, RECONNECT_MS);
  };
}

// Wellix sends at least once a second; longer silence means the connection is gone even if the
// browser has not noticed yet. The ages count on with the phone's own clock.
setInterval(() => {
  if (state.connected && sinceMessage() * 1000 > SILENCE_MS) {
    const socket = state.socket;
    state.socket = null;
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    disconnected();
    setTimeout(connect, RECONNECT_MS);
    return;
  }
  state.beat = !state.beat;
  state.levelsDue = state.beat;
  render();
  state.levelsDue = false;
}, 500);

for (const kind of ["pointerdown", "keydown", "touchend"]) {
  document.addEventListener(kind, () => {
    if (!state.vibrateAtTap || !navigator.vibrate) return;
    state.vibrateAtTap = false;
    navigator.vibrate(VIBRATION);
  }, {capture: true});
}
// Enter in a box (a phone's Go key) does what the form's button does, never just closes it;
// the buttons "Anmelden" and "Weiter" submit their forms too.
$("claimForm").addEventListener("submit", (event) => {
  event.preventDefault();
  if (!$("claimFields").hidden && !$("claimSend").disabled) sendClaim();
});
$("wardenForm").addEventListener("submit", (event) => {
  event.preventDefault();
  wardenEnter();
});
$("sun").addEventListener("click", () => setSun(!document.body.classList.contains("sun")));
$("claimRelease")
    .addEventListener("click", () => releaseClaim(state.open.band, state.open.channel));
$("claimMine").addEventListener("click", () => {
  toggleMine(state.open.band, state.open.channel);
  $("claim").close();
});
$("claimClose").addEventListener("click", () => $("claim").close());
$("notice").addEventListener("click", () => say(""));
$("boardAlarmLine").addEventListener("click", () => {
  const details = $("boardAlarmDetails");
  details.hidden = !details.hidden;
  $("boardAlarmLine").setAttribute("aria-expanded", details.hidden ? "false" : "true");
});
$("wardenButton").addEventListener("click", () => {
  if (state.warden !== null) return;
  $("wardenMessage").textContent = offlineReason();
  $("wardenLogin").showModal();
});
$("wardenCancel").addEventListener("click", () => $("wardenLogin").close());
$("wardenLeave").addEventListener("click", () => {
  state.warden = null;
  say("");
  render();
});
$("wardenClear").addEventListener("click", () => {
  const count = ((state.band && state.band.claims) || []).length;
  ask("Tafel leeren: alle " + count + " Anmeldungen aufheben?", wardenClear);
});
$("confirmYes").addEventListener("click", () => {
  const action = state.confirmed;
  state.confirmed = null;
  $("confirm").close();
  if (action) action();
});
$("confirmNo").addEventListener("click", () => {
  state.confirmed = null;
  $("confirm").close();
});
$("sound").addEventListener("click", () => {
  state.sound = !state.sound;
  if (state.sound && !state.audio && window.AudioContext) state.audio = new AudioContext();
  $("sound").textContent = state.sound ? "Ton an" : "Ton aus";
  $("sound").setAttribute("aria-pressed", state.sound ? "true" : "false");
});
$("wardenSilence").addEventListener("click", wardenSilence);
// Off by default: reading aloud begins with the pilot's own tap, as browsers want it.
setHidden($("speak"), !window.speechSynthesis);
$("speak").addEventListener("click", () => {
  state.speak = !state.speak;
  if (state.speak) speakText("Sprache an");
  $("speak").textContent = state.speak ? "Sprache an" : "Sprache aus";
  $("speak").setAttribute("aria-pressed", state.speak ? "true" : "false");
});
setSun(localStorage.getItem("wellix.sun") === "1");
render();
connect();
