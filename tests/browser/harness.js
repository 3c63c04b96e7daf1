// What every end-to-end page shares: its own log, checks that count passes and failures, waiting
// by polling, a record of the plugin's events, FIT text checks and the step runner that puts the
// verdict into the title (DONE:PASS or DONE:FAIL, which the test browser acts on).
// Load it before the page's own script: it keeps the browser's console.log for the page's lines
// before a page wraps it.
"use strict";

var passed = 0, failed = 0, skipped = 0;
var pageLog = console.log;
var stepTimeMs = 60000;

// How long waitFor and an event wait go on before they give up; each page sets its own.
function setStepTime(ms) { stepTimeMs = ms; }

function say(text) {
  var log = document.getElementById("log");
  if (log) log.textContent += text + "\n";
  pageLog.call(console, "PAGE: " + text);
}
function check(name, got, want) {
  var ok = JSON.stringify(got) === JSON.stringify(want);
  if (ok) passed++; else failed++;
  say((ok ? "PASS " : "FAIL ") + name + (ok ? "" : "  got " + JSON.stringify(got) + ", want " + JSON.stringify(want)));
  return ok;
}
function truthy(name, value) { return check(name, !!value, true); }
// The version the build wrote, handed over by scripts/e2e.sh as the query plugin-version=...; null
// for a page opened some other way.
function builtVersion() {
  var given = /[?&]plugin-version=([^&]*)/.exec(location.search);
  return given && given[1] ? decodeURIComponent(given[1]) : null;
}
function skip(name, why) {
  skipped++;
  say("SKIP " + name + " (" + why + ")");
}

// Calls then(condition()) once the condition holds or the step's time is up.
function waitFor(condition, then) {
  var start = Date.now();
  (function poll() {
    if (condition() || Date.now() - start > stepTimeMs) then(condition());
    else setTimeout(poll, 20);
  })();
}
function later(ms, then) { setTimeout(then, ms); }

// Every event the plugin fires, in order, with its two arguments. `seen.length` marks a point
// from which a step looks for what came after it. ready() is called once the listeners are in.
var PLUGIN_EVENTS = ["onDeviceList", "onDeviceConnected", "onReadProgress", "onReadFinished", "onError"];
var framesListening = 0;
function recordEvents(plugin, ready) {
  var seen = [], pending = [];
  function listen() {
    PLUGIN_EVENTS.forEach(function (name) {
      plugin.addEventListener(name, function (eventName, payload) {
        var event = { name: name, eventName: eventName, payload: payload, args: arguments.length };
        seen.push(event);
        var due = pending.filter(function (p) { return p.name === name; });
        pending = pending.filter(function (p) { return p.name !== name; });
        due.forEach(function (p) { p.then(event); });
      }, false);
    });
    if (ready) ready();
  }
  var frame = plugin.ownerDocument.defaultView;
  if (frame === window) {
    listen();
  } else {
    // The browser hands a plugin a page function only in a script run that the plugin's own frame
    // began: one begun here would give it nothing. So the frame's timer adds the listeners.
    var key = "harnessListen" + framesListening++;
    window[key] = function () { delete window[key]; listen(); };
    frame.setTimeout("parent." + key + "();", 0);
  }
  return {
    seen: seen,
    of: function (name, from) {
      return seen.slice(from || 0).filter(function (e) { return e.name === name; });
    },
    // Calls then(event) from the listener itself when the next event of that name comes in: a step
    // acts at that very point of a request, before the browser runs anything else.
    onNext: function (name, then) { pending.push({ name: name, then: then }); },
    // Calls then() with the first event of one of `names` after position `from`, or with null.
    waitFor: function (names, from, then) {
      var hit = null;
      waitFor(function () {
        hit = seen.slice(from).filter(function (e) { return names.indexOf(e.name) >= 0; })[0] || null;
        return hit !== null;
      }, function () { then(hit); });
    }
  };
}

// Base64 to bytes, without relying on the browser's atob for binary data; null for a stray letter.
function base64Bytes(text) {
  var alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  var bytes = [], bits = 0, value = 0;
  for (var i = 0; i < text.length; i++) {
    var c = text.charAt(i);
    if (c === "=") break;
    var v = alphabet.indexOf(c);
    if (v < 0) return null;
    value = (value << 6) | v; bits += 6;
    if (bits >= 8) { bits -= 8; bytes.push((value >> bits) & 0xFF); }
  }
  return bytes;
}
function checkFitText(name, text) {
  var bytes = typeof text === "string" ? base64Bytes(text) : null;
  if (!truthy(name + ": Base64 text", bytes && bytes.length > 16)) return;
  check(name + ": Base64 padded to whole quads", text.length % 4, 0);
  check(name + ": FIT signature", String.fromCharCode(bytes[8], bytes[9], bytes[10], bytes[11]), ".FIT");
  var dataSize = bytes[4] + bytes[5] * 256 + bytes[6] * 65536 + bytes[7] * 16777216;
  check(name + ": header, data and CRC make the whole file", bytes[0] + dataSize + 2, bytes.length);
}

// Runs the steps one after the other, each from a fresh task. A step is a function taking
// next(), named by its function name, or {name, run(next), unmet()}: when unmet() gives a reason
// the step is skipped with it. A step that throws counts as failed and the next one runs.
// The verdict passes when nothing failed and something passed.
function runSteps(steps) {
  function next(index) { setTimeout(function () { run(index); }, 0); }
  function run(index) {
    if (index >= steps.length) {
      say("summary: " + passed + " passed, " + failed + " failed, " + skipped + " skipped");
      document.title = failed === 0 && passed > 0 ? "DONE:PASS" : "DONE:FAIL";
      return;
    }
    var step = steps[index];
    var body = typeof step === "function" ? step : step.run;
    var why = step.unmet ? step.unmet() : "";
    if (why) {
      skip(step.name, why);
      return next(index + 1);
    }
    say("--- " + step.name);
    try {
      body.call(step, function () { next(index + 1); });
    } catch (e) {
      failed++;
      say("FAIL " + step.name + " threw " + e);
      next(index + 1);
    }
  }
  next(0);
}
