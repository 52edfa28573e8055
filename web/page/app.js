/* SPDX-License-Identifier: GPL-3.0-or-later */
// Shows the live band pushed by Wellix over a WebSocket. What the page does not know for sure
// it shows as unknown: while it has no connection (or hears nothing for more than 3 seconds),
// while Wellix reports no current reception, and for the band that is not being watched. The
// phone keeps its own choices (its channels, sun mode, sound). When Wellix has the frequency
// board on, each channel shows who holds it, a tap on a free one claims it, and a transmitter
// that nobody claimed raises an alarm; names are only ever shown as text.
"use strict";

const SILENCE_MS = 3000;        // no message for this long: the connection counts as gone
const RECONNECT_MS = 2000;

const receptionReasons = {
  waiting: "Warte auf den Empfänger",
  disturbed: "Empfang gestört!",
  nodata: "keine aktuellen Daten!",
};

const state = {
  band: null,          // the last message
  receivedAt: 0,       // performance.now() when it came
  connected: false,
  socket: null,
  mine: new Set(JSON.parse(localStorage.getItem("wellix.mine") || "[]")),
  alarmed: new Map(),  // my channel -> what was said about it ("busy" or "unknown")
  sound: false,
  audio: null,
  claims: JSON.parse(localStorage.getItem("wellix.claims") || "[]"),  // {band, channel, token}
  boardAlarms: new Set(),  // the open alarms already announced
  open: null,              // the channel the claim dialog is about
};

function boardOn() {
  return !!(state.band && state.band.board);
}

function saveClaims() {
  localStorage.setItem("wellix.claims", JSON.stringify(state.claims));
}

function myClaim(band, channel) {
  return state.claims.find((c) => c.band === band && c.channel === channel);
}

function $(id) {
  return document.getElementById(id);
}

function key(band, channel) {
  return band + ":" + channel;
}

// "12 s", "4 min", "2 h 5 min".
function agoText(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return s + " s";
  if (s < 3600) return Math.floor(s / 60) + " min";
  return Math.floor(s / 3600) + " h " + Math.floor((s % 3600) / 60) + " min";
}

function sinceMessage() {
  return (performance.now() - state.receivedAt) / 1000;
}

// Why the current band is unknown now, or "" when it is live.
function unknownReason() {
  if (!state.connected || !state.band) return "Keine Verbindung zu Wellix";
  return receptionReasons[state.band.reception] || "";
}

function tile(channel, tileState, level, mine, pilot, wide) {
  const item = document.createElement("li");
  item.dataset.channel = channel;
  item.dataset.state = tileState;
  item.className = "tile " + tileState + (mine ? " mine" : "");
  const button = document.createElement("button");
  button.type = "button";
  const number = document.createElement("span");
  number.className = "num";
  number.textContent = channel;
  const word = document.createElement("span");
  word.className = "word";
  const held = !!pilot && tileState !== "unknown";
  word.textContent = tileState === "busy" ? "BELEGT" : tileState === "free"
    ? (held ? "GEMELDET" : "frei") : "?";
  const value = document.createElement("span");
  value.className = "level";
  value.textContent = tileState === "unknown" ? "–" : held ? pilot + (wide ? " ↔" : "") : String(level);
  if (held) item.classList.add("held");
  button.append(number, word, value);
  if (mine) {
    const star = document.createElement("span");
    star.className = "star";
    star.textContent = "★";
    button.append(star);
  }
  const shownBand = state.band ? state.band.band : 0;
  button.setAttribute("aria-label", "Kanal " + channel + ": " +
    (tileState === "busy" ? "belegt" : tileState === "free" ? "frei" : "unbekannt") +
    (held ? ", gemeldet von " + pilot : "") + (mine ? ", mein Kanal" : ""));
  button.addEventListener("click", () =>
    boardOn() ? openClaim(shownBand, channel) : toggleMine(shownBand, channel));
  item.append(button);
  return item;
}

function toggleMine(band, channel) {
  const k = key(band, channel);
  if (state.mine.has(k)) state.mine.delete(k);
  else state.mine.add(k);
  localStorage.setItem("wellix.mine", JSON.stringify([...state.mine]));
  state.alarmed.delete(k);
  render();
}

function render() {
  const band = state.band;
  const reason = unknownReason();
  const live = reason === "";
  document.body.dataset.live = live ? "yes" : "no";
  $("band").textContent = band ? band.band + " MHz" : "–";

  const status = $("status");
  status.className = "status " + (live ? "live" : "unknown");
  $("reason").textContent = live ? "Empfang OK – live" : reason;
  const age = band && band.readingAge !== null && band.readingAge !== undefined
    ? band.readingAge + sinceMessage() : null;
  $("age").textContent = !live && age !== null ? "· letzte gute Messung vor " + agoText(age) : "";

  const channels = band ? band.channels : [];
  const busy = live ? channels.filter((c) => c.busy).map((c) => c.channel) : [];
  const summary = $("summary");
  if (!band) {
    summary.textContent = "–";
    summary.className = "summary";
  } else if (!live) {
    summary.textContent = band.band + " MHz: unbekannt – nicht als frei ansehen!";
    summary.className = "summary unknown";
  } else if (busy.length) {
    summary.textContent = band.band + " MHz belegt: " + busy.join(", ");
    summary.className = "summary busy";
  } else {
    summary.textContent = band.band + " MHz: kein Kanal belegt";
    summary.className = "summary";
  }

  const tiles = [];
  for (const c of channels) {
    const tileState = !live ? "unknown" : c.busy ? "busy" : "free";
    tiles.push(tile(c.channel, tileState, c.level, state.mine.has(key(band.band, c.channel)),
      c.pilot, c.wide));
  }
  // My channels first, those of the band not watched now as unknown.
  const mineTiles = myChannels(live, reason, channels).map(
    (m) => tile(m.channel, m.state, m.level, true, m.pilot, m.wide));
  $("channels").replaceChildren(...tiles);
  $("mine").replaceChildren(...mineTiles);
  $("mine").hidden = mineTiles.length === 0;
  document.body.dataset.columns = channels.length > 35 ? "wide" : "narrow";

  renderOther();
  if (band) {
    $("updated").textContent = band.updated || "–";
    $("warn").textContent = band.warnLevel;
    $("events").replaceChildren(...band.events.map((line) => {
      const item = document.createElement("li");
      item.textContent = line;
      return item;
    }));
  }
  watchMine(live, reason, channels);
  renderBoard();
}

// The board's part of the page: the alarms, this phone's claims, the hint.
function renderBoard() {
  const on = boardOn();
  $("hint").textContent = on
    ? "Kanal antippen: anmelden, abmelden oder als meinen Kanal markieren."
    : "Kanal antippen: als meinen Kanal markieren (nur auf diesem Gerät).";
  const alarms = on ? state.band.alarms || [] : [];
  const banner = $("boardAlarm");
  banner.hidden = alarms.length === 0;
  // Without a live connection or reception the alarms are the last ones Wellix knew of.
  banner.textContent = (unknownReason() ? "Zuletzt bekannt: " : "") +
    alarms.map((a) => "Kanal " + a.channel + " sendet – nicht angemeldet! (seit " + a.time + ")")
      .join(" · ");
  let fresh = false;
  const now = new Set(alarms.map((a) => a.band + ":" + a.channel + ":" + a.time));
  for (const k of now) if (!state.boardAlarms.has(k)) fresh = true;
  state.boardAlarms = now;
  if (fresh) alarm();

  const mine = $("myClaims");
  const held = on ? state.claims : [];
  mine.hidden = held.length === 0;
  mine.replaceChildren(...held.map((c) => {
    const part = document.createElement("span");
    part.textContent = "Mein Kanal " + c.channel + " ";
    const release = document.createElement("button");
    release.type = "button";
    release.textContent = "Abmelden";
    release.addEventListener("click", () => releaseClaim(c.band, c.channel));
    part.append(release);
    return part;
  }));
}

async function post(path, body) {
  try {
    const response = await fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    const answer = await response.json().catch(() => ({}));
    return { ok: response.ok, status: response.status, answer };
  } catch (error) {
    return { ok: false, status: 0, answer: { error: "Keine Verbindung zu Wellix" } };
  }
}

function openClaim(band, channel) {
  const c = state.band.channels.find((x) => x.channel === channel) || {};
  state.open = { band, channel };
  $("claimTitle").textContent = "Kanal " + channel + " (" + band + " MHz)";
  const mine = myClaim(band, channel);
  $("claimHolder").textContent = c.pilot ? "Gemeldet von " + c.pilot + (c.wide ? " (20 kHz)" : "")
    : unknownReason() ? "Unbekannt: " + unknownReason() : c.busy ? "Sendet gerade!" : "Frei";
  $("claimFields").hidden = !!c.pilot;
  $("claimRelease").hidden = !mine;
  $("claimMessage").textContent = "";
  $("claimName").value = localStorage.getItem("wellix.name") || "";
  $("claimCode").value = localStorage.getItem("wellix.code") || "";
  $("claimMine").textContent = state.mine.has(key(band, channel)) ? "★ nicht mehr meiner"
                                                                  : "★ Mein Kanal";
  $("claim").showModal();
}

async function sendClaim() {
  const { band, channel } = state.open;
  const name = $("claimName").value.trim();
  const code = $("claimCode").value;
  const wide = $("claimWide").checked;
  localStorage.setItem("wellix.name", name);
  localStorage.setItem("wellix.code", code);
  const result = await post("/api/board/claim", { band, channel, name, code, wide });
  if (!result.ok) {
    $("claimMessage").textContent = result.answer.error || "Nicht angemeldet (" + result.status + ")";
    return;
  }
  state.claims = state.claims.filter((c) => !(c.band === band && c.channel === channel));
  state.claims.push({ band, channel, token: result.answer.token });
  saveClaims();
  state.mine.add(key(band, channel));
  localStorage.setItem("wellix.mine", JSON.stringify([...state.mine]));
  if (result.answer.caution) {
    $("claimMessage").textContent = "Angemeldet. Achtung: " + result.answer.caution;
  } else {
    $("claim").close();
  }
  render();
}

async function releaseClaim(band, channel) {
  const mine = myClaim(band, channel);
  if (!mine) return;
  const result = await post("/api/board/release", { band, channel, token: mine.token });
  // A claim the board no longer knows (released by the warden, or another day) goes too.
  if (result.ok || result.status === 403) {
    state.claims = state.claims.filter((c) => c !== mine);
    saveClaims();
  }
  if ($("claim").open) $("claim").close();
  render();
}

// The band not being watched: what it showed when it was, and how long ago.
function renderOther() {
  const other = state.band && state.band.other;
  const line = $("other");
  if (!other) {
    line.textContent = "–";
    return;
  }
  if (other.lastSeen === null) {
    line.textContent = other.band + " MHz: noch nie beobachtet";
    return;
  }
  const ago = other.lastSeenAgo + sinceMessage();
  const busy = other.channels.filter((c) => c.busy).map((c) => c.channel);
  line.textContent = other.band + " MHz: nicht beobachtet – zuletzt vor " + agoText(ago) + ": " +
    (busy.length ? busy.join(", ") + " belegt" : "keiner belegt");
}

// Each of my channels with its state now and, when unknown, why.
function myChannels(live, reason, channels) {
  const result = [];
  if (!state.band) return result;
  for (const k of [...state.mine].sort()) {
    const [band, channel] = k.split(":").map(Number);
    if (!live) {
      result.push({ key: k, channel, state: "unknown", level: 0, why: reason });
    } else if (band !== state.band.band) {
      result.push({ key: k, channel, state: "unknown", level: 0, why: band + " MHz nicht beobachtet" });
    } else {
      const c = channels.find((x) => x.channel === channel);
      if (c) {
        result.push({ key: k, channel, state: c.busy ? "busy" : "free", level: c.level, why: "",
                      pilot: c.pilot, wide: c.wide });
      }
    }
  }
  return result;
}

// My channels: a banner, a vibration and (when allowed) a sound when one becomes busy or
// its state unknown.
function watchMine(live, reason, channels) {
  if (!state.band) return;
  const said = [];
  for (const m of myChannels(live, reason, channels)) {
    if (m.state === "free") {
      state.alarmed.delete(m.key);
      continue;
    }
    said.push(m.state === "busy" ? "Mein Kanal " + m.channel + " ist belegt!"
                                 : "Mein Kanal " + m.channel + ": unbekannt (" + m.why + ")");
    if (state.alarmed.get(m.key) !== m.state) {
      state.alarmed.set(m.key, m.state);
      alarm();
    }
  }
  const banner = $("alarm");
  banner.hidden = said.length === 0;
  banner.textContent = said.join(" · ");
}

function alarm() {
  if (navigator.vibrate) navigator.vibrate([300, 100, 300]);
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

function connect() {
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const socket = new WebSocket(scheme + location.host + "/ws");
  state.socket = socket;
  socket.onmessage = (event) => {
    state.connected = true;
    state.band = JSON.parse(event.data);
    state.receivedAt = performance.now();
    document.body.dataset.messages = Number(document.body.dataset.messages || 0) + 1;
    render();
  };
  socket.onclose = () => {
    if (state.socket !== socket) return;
    state.connected = false;
    state.socket = null;
    document.body.dataset.closes = Number(document.body.dataset.closes || 0) + 1;
    render();
    setTimeout(connect, RECONNECT_MS);
  };
}

// Wellix sends at least once a second; longer silence means the connection is gone even if the
// browser has not noticed yet. The ages count on with the phone's own clock.
setInterval(() => {
  if (state.connected && sinceMessage() * 1000 > SILENCE_MS) {
    state.connected = false;
    const socket = state.socket;
    state.socket = null;
    if (socket) {
      socket.onclose = null;
      socket.close();
    }
    document.body.dataset.closes = Number(document.body.dataset.closes || 0) + 1;
    setTimeout(connect, RECONNECT_MS);
  }
  render();
}, 500);

$("sun").addEventListener("click", () => setSun(!document.body.classList.contains("sun")));
$("claimSend").addEventListener("click", sendClaim);
$("claimRelease").addEventListener("click", () => releaseClaim(state.open.band, state.open.channel));
$("claimMine").addEventListener("click", () => {
  toggleMine(state.open.band, state.open.channel);
  $("claim").close();
});
$("claimClose").addEventListener("click", () => $("claim").close());
$("sound").addEventListener("click", () => {
  state.sound = !state.sound;
  if (state.sound && !state.audio && window.AudioContext) state.audio = new AudioContext();
  $("sound").textContent = state.sound ? "Ton an" : "Ton aus";
  $("sound").setAttribute("aria-pressed", state.sound ? "true" : "false");
});
setSun(localStorage.getItem("wellix.sun") === "1");
render();
connect();
