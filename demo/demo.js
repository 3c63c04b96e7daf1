// The demo's talk with the plugin: list head units, connect, read the ride list, download a ride.
// Used by index.html (buttons) and download.html (the whole road at once, for the main job).
"use strict";

var Demo = (function () {
  var plugin = null;
  var waiting = {};   // event name -> one-shot handler
  var listeners = {}; // event name -> persistent handler

  function show(text) {
    var log = document.getElementById("log");
    if (log) log.textContent += text + "\n";
    console.log("DEMO: " + text);
  }

  function on(name, handler) { listeners[name] = handler; }
  function once(names, handler) { names.forEach(function (n) { waiting[n] = handler; }); }

  function dispatch(name, payload) {
    if (listeners[name]) listeners[name](payload);
    var handler = waiting[name];
    if (handler) {
      Object.keys(waiting).forEach(function (n) { if (waiting[n] === handler) delete waiting[n]; });
      handler(name, payload);
    }
  }

  function attach(element) {
    plugin = element;
    ["onDeviceList", "onDeviceConnected", "onReadProgress", "onReadFinished", "onError"].forEach(function (name) {
      plugin.addEventListener(name, function (eventName, payload) { dispatch(name, payload); }, false);
    });
    on("onReadProgress", function (payload) { show("  " + payload.text + ": " + payload.progress + " to go"); });
    on("onError", function (code) {
      show("error " + code + (code === 1 ? ": the head unit does not answer" : ": reading failed"));
    });
    show("plugin " + plugin.version + " ready");
  }

  function listDevices(then) {
    once(["onDeviceList"], function (name, payload) {
      var devices = Array.isArray(payload.result) ? payload.result : [];
      devices.forEach(function (d) { show("head unit " + d.SerialNumber + " (" + d.Description + ")"); });
      if (!devices.length) show("no head unit plugged in");
      then(devices);
    });
    plugin.getDeviceList();
  }

  function connect(serial, then) {
    once(["onDeviceConnected", "onError"], function (name) { then(name === "onDeviceConnected"); });
    var status = plugin.connectDevice(serial);
    show("connecting to " + serial + " (status " + status + ")");
    if (status !== 0) { waiting = {}; then(false); }
  }

  function readRides(then) {
    once(["onReadFinished", "onError"], function (name, payload) {
      var rides = name === "onReadFinished" && Array.isArray(payload.result) ? payload.result : [];
      rides.forEach(function (r, i) {
        show("ride " + i + ": " + r.startDay + "." + r.startMonth + "." + r.startYear + " " + r.startHour + ":" +
             ("0" + r.startMinutes).slice(-2) + ", " + r.rideDuration + " s, " + r.detailDataBlocks + " pages");
      });
      then(rides);
    });
    if (plugin.readRideSummary() !== 0) { waiting = {}; then([]); }
  }

  function download(index, pages, then) {
    once(["onReadFinished", "onError"], function (name, payload) {
      if (name !== "onReadFinished") return then(null);
      show("ride " + index + " downloaded: FIT file of " + Math.floor(payload.result.length * 3 / 4) + " bytes (Base64)");
      then(payload.result);
    });
    if (plugin.readRideDetail(index, pages) !== 0) { waiting = {}; then(null); }
  }

  return { attach: attach, show: show, listDevices: listDevices, connect: connect, readRides: readRides,
           download: download, plugin: function () { return plugin; } };
})();
