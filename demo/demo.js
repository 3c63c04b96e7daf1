// The demo's talk with the plugin (list head units, connect and name the unit, read the ride list,
// download a ride, cancel, and a watch on a request that goes quiet) and how a ride is put before
// the rider. Used by index.html (the rider's page) and download.html (the whole road at once, for
// the main job).
"use strict";

var Demo = (function () {
  var RESULT_BUSY = 20;
  var ERROR_WORDS = { 1: "the head unit does not answer", 2: "reading failed" };
  var EVENTS = ["onDeviceList", "onDeviceConnected", "onReadProgress", "onReadFinished", "onError"];
  var REQUEST_ENDS = ["onDeviceConnected", "onReadFinished", "onError"];

  var plugin = null;
  var waiting = {};      // event name -> one-shot handler
  var progress = null;   // the running request's onReadProgress handler
  // The page's watch on a running request: onQuiet() is called once the request has gone `ms`
  // without an event of its own (its progress counts as one); `timer` is the pending call.
  var silence = { ms: 0, onQuiet: null, timer: null };

  function show(text) {
    var log = document.getElementById("log");
    if (log) log.textContent += text + "\n";
    console.log("DEMO: " + text);
  }

  function once(names, handler) { names.forEach(function (n) { waiting[n] = handler; }); }

  function dispatch(name, payload) {
    if (name === "onReadProgress" && progress) progress(payload.progress);
    var handler = waiting[name];
    // A connect cancelled in its first wait may still end in onError: the page no longer waits for it.
    if (name === "onError") show((handler ? "error: " : "error of a request already ended: ") + errorText(payload));
    if (handler) {
      Object.keys(waiting).forEach(function (n) { if (waiting[n] === handler) delete waiting[n]; });
      handler(name, payload);
    }
  }

  // Takes the page's plugin element; false when the module does not run in it. The browser then has
  // no plugin for its type and leaves a bare element without the module's methods.
  function attach(element) {
    if (typeof element.getDeviceList !== "function") {
      show("the plugin module is not installed in this browser");
      return false;
    }
    plugin = element;
    EVENTS.forEach(function (name) {
      plugin.addEventListener(name, function (eventName, payload) { dispatch(name, payload); }, false);
    });
    show("plugin " + plugin.version + " ready");
    return true;
  }

  // What went wrong, in words and with its number: an onError code, or the status of a call that
  // sent nothing.
  function errorText(code) { return (ERROR_WORDS[code] || "unknown error") + " (error " + code + ")"; }
  function statusText(status) {
    return (status === RESULT_BUSY ? "another request is running" : "the driver refused it") + " (status " + status + ")";
  }
  // A request that failed is handed on as {error: code, text} (an onError) or {status, text} (a
  // call that sent nothing), `text` in the words above.
  function errorFailure(code) { return { error: code, text: errorText(code) }; }
  function statusFailure(status) { return { status: status, text: statusText(status) }; }

  // From now on every request is watched: onQuiet() is called when it has gone `ms` without an
  // event (it may still end well; the module keeps asking).
  function watchSilence(ms, onQuiet) {
    silence.ms = ms;
    silence.onQuiet = onQuiet;
  }
  function stopWatch() {
    if (silence.timer !== null) clearTimeout(silence.timer);
    silence.timer = null;
  }
  function restartWatch() {
    stopWatch();
    if (!silence.onQuiet) return;
    silence.timer = setTimeout(function () {
      silence.timer = null;
      silence.onQuiet();
    }, silence.ms);
  }

  // Starts a device request and hands `then` the event that ends it: its name and payload, for
  // onError the failure. When the request could not be sent: a null name and the failure. A
  // request started from the handler of the event that ended the one before is accepted, so
  // nothing here waits or tries again.
  function request(what, call, names, onProgress, then) {
    var status = call();
    if (status !== 0) {
      show(what + " not sent: " + statusText(status));
      return then(null, statusFailure(status));
    }
    // Handlers never run inside the call that fired their event, so this is in time.
    progress = function (value) {
      restartWatch();
      if (onProgress) onProgress(value);
    };
    restartWatch();
    once(names, function (name, payload) {
      progress = null;
      stopWatch();
      then(name, name === "onError" ? errorFailure(payload) : payload);
    });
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

  // Each of the requests below ends in then(value) when it succeeded, or then(null, failure): see
  // request() above.
  function connect(serial, then) {
    show("connecting to " + serial);
    request("connect", function () { return plugin.connectDevice(serial); }, ["onDeviceConnected", "onError"], null,
      function (name, payload) {
        // A port that would not open leaves the plugin busy until the device is closed.
        if (name === null && payload.status !== RESULT_BUSY) plugin.closeDevice();
        if (name === "onDeviceConnected") then(true);
        else then(null, payload);
      });
  }

  // Forgets the running request's handlers and its watch; a device list asked for meanwhile still
  // comes.
  function dropRequest() {
    REQUEST_ENDS.forEach(function (n) { delete waiting[n]; });
    progress = null;
    stopWatch();
  }

  function close() {
    dropRequest();
    show("closed (status " + plugin.closeDevice() + ")");
  }

  function cancel() {
    dropRequest();
    plugin.cancelReading();
    show("cancelled");
  }

  // The connected unit's name, serial number and firmware: {name, serialNumber, firmware}.
  function unitInfo(then) {
    var ended = ["onReadFinished", "onError"];
    request("system information", function () { return plugin.getSystemInfo(); }, ended, null, function (name, info) {
      if (name !== "onReadFinished") return then(null, info);
      request("firmware version", function () { return plugin.getFirmwareVersion(); }, ended, null,
        function (name, version) {
          if (name !== "onReadFinished") return then(null, version);
          then({ name: info.result.deviceName, serialNumber: info.result.serialNumber,
                 firmware: version.result.join(".") });
        });
    });
  }

  // The stored rides, a list of the unit's summaries.
  function readRides(then) {
    request("ride list", function () { return plugin.readRideSummary(); }, ["onReadFinished", "onError"], null,
      function (name, payload) {
        if (name !== "onReadFinished") return then(null, payload);
        var rides = Array.isArray(payload.result) ? payload.result : [];
        show(rides.length + " rides stored");
        then(rides);
      });
  }

  // The bytes that Base64 text stands for: three per quad, less one per padding sign.
  function byteCount(base64) {
    var padding = /={0,2}$/.exec(base64)[0].length;
    return Math.floor(base64.length / 4) * 3 - padding;
  }

  // Downloads ride `index` of `pages` pages (the summary's detailDataBlocks). onProgress(done,
  // total) follows the pages: each progress event tells how many are still to come, the final page
  // counted, so a ride has pages + 1 in all. `then` gets the FIT file as Base64.
  function download(index, pages, onProgress, then) {
    var total = pages + 1;
    var toGo = function (left) { onProgress(Math.min(total, Math.max(0, total - left)), total); };
    onProgress(0, total);
    request("ride " + index, function () { return plugin.readRideDetail(index, pages); },
      ["onReadFinished", "onError"], toGo, function (name, payload) {
        if (name !== "onReadFinished") return then(null, payload);
        onProgress(total, total);
        show("ride " + index + " downloaded: FIT file of " + byteCount(payload.result) + " bytes");
        then(payload.result);
      });
  }

  // The unit keeps a two-digit year; one that would lie ahead is of the century before.
  function fullYear(yy) {
    var year = 2000 + yy;
    return year > new Date().getFullYear() ? year - 100 : year;
  }
  function twoDigits(n) { return (n < 10 ? "0" : "") + n; }

  function startText(ride) {
    return fullYear(ride.startYear) + "-" + twoDigits(ride.startMonth) + "-" + twoDigits(ride.startDay) + " " +
           twoDigits(ride.startHour) + ":" + twoDigits(ride.startMinutes);
  }
  function durationText(ride) {
    var s = ride.rideDuration;
    return Math.floor(s / 3600) + ":" + twoDigits(Math.floor(s / 60) % 60) + ":" + twoDigits(s % 60);
  }
  // The unit counts the distance in thousandths of a metre.
  function distanceText(ride) { return (ride.rideDistance / 1e6).toFixed(2) + " km"; }

  // The module names the FIT file it writes after the ride's start (day-month-year_hour-minute-
  // second, no leading zeros); the copy the rider saves gets the same name.
  function fileName(ride) {
    return [ride.startDay, ride.startMonth, ride.startYear].join("-") + "_" +
           [ride.startHour, ride.startMinutes, ride.startSeconds].join("-") + ".fit";
  }

  return { RESULT_BUSY: RESULT_BUSY, attach: attach, show: show, watchSilence: watchSilence, listDevices: listDevices,
           connect: connect, close: close, cancel: cancel, unitInfo: unitInfo, readRides: readRides, download: download,
           byteCount: byteCount, startText: startText, durationText: durationText, distanceText: distanceText,
           fileName: fileName };
})();
