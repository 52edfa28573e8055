// Shows the live band pushed by Wellix over a WebSocket and reconnects when it goes away.
"use strict";

const receptionTexts = {
  waiting: "Warte auf den Empfänger",
  ok: "Empfang OK",
  disturbed: "Empfang gestört!",
  nodata: "keine aktuellen Daten!",
};

function text(id, value) {
  document.getElementById(id).textContent = value;
}

function channelRow(channel, maxLevel) {
  const row = document.createElement("li");
  row.dataset.channel = channel.channel;
  row.className = channel.busy ? "busy" : "free";
  const num = document.createElement("span");
  num.className = "num";
  num.textContent = channel.channel;
  const bar = document.createElement("span");
  bar.className = "bar";
  const fill = document.createElement("span");
  const share = Math.max(0, Math.min(1, channel.level / Math.max(1, maxLevel)));
  fill.style.width = (share * 100).toFixed(1) + "%";
  bar.appendChild(fill);
  const level = document.createElement("span");
  level.className = "level";
  level.textContent = channel.level;
  const tag = document.createElement("span");
  tag.className = "tag";
  tag.textContent = channel.busy ? "belegt" : "";
  row.append(num, bar, level, tag);
  return row;
}

function show(band) {
  text("band", band.band + " MHz");
  const reception = document.getElementById("reception");
  reception.textContent = receptionTexts[band.reception] || band.reception;
  reception.className = "state-" + band.reception;
  text("updated", band.updated || "–");
  text("warn", band.warnLevel);
  const busy = band.channels.filter((c) => c.busy).map((c) => c.channel);
  text("busy", "Belegt: " + (busy.length ? busy.join(", ") : "keiner"));
  document.getElementById("channels").replaceChildren(
    ...band.channels.map((c) => channelRow(c, band.maxLevel)));
  document.getElementById("events").replaceChildren(...band.events.map((line) => {
    const item = document.createElement("li");
    item.textContent = line;
    return item;
  }));
  document.body.dataset.band = band.band;
}

function connect() {
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const socket = new WebSocket(scheme + location.host + "/ws");
  socket.onopen = () => { document.getElementById("connection").hidden = true; };
  socket.onmessage = (event) => {
    document.body.dataset.messages = Number(document.body.dataset.messages || 0) + 1;
    show(JSON.parse(event.data));
  };
  socket.onclose = () => {
    document.body.dataset.closes = Number(document.body.dataset.closes || 0) + 1;
    document.getElementById("connection").hidden = false;
    setTimeout(connect, 2000);
  };
}

connect();
