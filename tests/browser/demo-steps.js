// The steps that click through the interactive demo (demo/index.html) as a rider would, shared by
// the end-to-end pages that drive it in a frame of theirs with the id "demo". Load it after
// harness.js; a page calls runDemo with its steps.
"use strict";

// The simulated units' rides start RIDE_APART_S apart.
var RIDE_APART_S = 2 * 86400 + 3 * 3600 + 17 * 60 + 23;
var DATA_URL_PREFIX = "data:application/octet-stream;base64,";
var page, events;

function byId(id) { return page.getElementById(id); }
function click(id) { byId(id).click(); }
function rideRows() { return byId("rideRows").rows; }
function twoDigits(n) { return (n < 10 ? "0" : "") + n; }
function startOf(unit, index) {
  var t = new Date(unit.firstStart + index * RIDE_APART_S * 1000);
  return t.getUTCFullYear() + "-" + twoDigits(t.getUTCMonth() + 1) + "-" + twoDigits(t.getUTCDate()) + " " +
         twoDigits(t.getUTCHours()) + ":" + twoDigits(t.getUTCMinutes());
}
function secondsOf(text) {
  var parts = /^(\d+):(\d\d):(\d\d)$/.exec(text);
  return parts ? Number(parts[1]) * 3600 + Number(parts[2]) * 60 + Number(parts[3]) : null;
}
function kilometresOf(text) {
  var parts = /^(\d+\.\d\d) km$/.exec(text);
  return parts ? Number(parts[1]) : null;
}
// The last ride list the plugin handed the demo since `from`.
function rideListSince(from) {
  var lists = events.of("onReadFinished", from).filter(function (e) { return Array.isArray(e.payload.result); });
  return lists.length ? lists[lists.length - 1].payload.result : [];
}

// The values the progress bar shows from the moment of the call until stop(), which gives them
// and the bar's maximum then.
function watchProgress() {
  var bar = byId("progress"), shown = [];
  function note(records) {
    records.forEach(function (r) { if (r.attributeName === "value") shown.push(Number(r.oldValue)); });
  }
  var observer = new MutationObserver(note);
  observer.observe(bar, { attributes: true, attributeOldValue: true });
  return function stop() {
    // Changes not yet delivered to the observer would be lost with it.
    note(observer.takeRecords());
    observer.disconnect();
    // Each record holds the value before a change: the first is the bar before the download.
    shown.push(Number(bar.getAttribute("value")));
    return { shown: shown.slice(1), max: Number(bar.getAttribute("max")) };
  };
}
// Every text the element with that id shows from the moment of the call until stop(), which
// gives them, the last one included.
function watchText(id) {
  var element = byId(id), texts = [element.textContent];
  var observer = new MutationObserver(function () { texts.push(element.textContent); });
  observer.observe(element, { childList: true, characterData: true, subtree: true });
  return function stop() {
    if (observer.takeRecords().length) texts.push(element.textContent);
    observer.disconnect();
    return texts;
  };
}
// What the demo says where a request waits once nothing has come for its silence time (the query
// silence-s of the frame's address).
function quietNote(seconds) {
  return "The head unit is not answering properly: nothing has come for " + seconds + " seconds, and the module " +
         "keeps asking. Press Cancel, check the cable, or unplug the unit and plug it in again.";
}
function saidQuiet(texts) {
  return texts.some(function (t) { return t.indexOf("is not answering properly") >= 0; });
}

function visible(id) { return byId(id).style.display !== "none"; }
function demoLog() { return byId("log").textContent; }
function ridesStatus() { return byId("ridesStatus").textContent; }
function text(id) { return byId(id).textContent; }
// With no unit connected the page names no unit's rides, has no other unit chosen and offers to
// read the rides, not to read them again.
function checkNoUnitsRides(name) {
  check(name + ": no unit's rides, no list read", [text("choice"), text("ridesOf"), text("rides")],
        ["", "Rides", "Read the rides"]);
}
function choose(serial) {
  var select = byId("devices"), change = page.createEvent("HTMLEvents");
  select.value = serial;
  change.initEvent("change", true, false);
  select.dispatchEvent(change);
}
// Clicks "Find head units" and calls then() once the page has shown the list: until then it says
// that it is looking.
function clickFind(then) {
  click("list");
  check("Find says that it is looking", text("found"), "Looking for head units\u2026");
  waitFor(function () { return text("found") !== "Looking for head units\u2026"; }, then);
}
// Which of the page's buttons can be pressed: the unit's, the ride list's, Cancel and every Download.
function enabled() {
  var on = function (button) { return !button.disabled; };
  return { connect: on(byId("connect")), close: on(byId("close")), rides: on(byId("rides")), cancel: on(byId("cancel")),
           downloads: Array.prototype.map.call(byId("rideRows").querySelectorAll("button"), on) };
}
function allOf(count, value) {
  var list = [];
  for (var i = 0; i < count; i++) list.push(value);
  return list;
}

// With no unit connected nothing that needs one can be pressed, and a click on "Read the rides
// again" sends nothing: the device list asked for after it comes back with no request's event
// before it (the module's events reach the page in the order they were fired).
function whileDisconnected(when) {
  return { name: "nothing that needs a unit " + when, run: function (next) {
    var state = enabled();
    check(when + ": the ride list cannot be read", state.rides, false);
    check(when + ": nothing to disconnect or cancel", [state.close, state.cancel], [false, false]);
    check(when + ": no download shown", [visible("download"), byId("saveLink")], [false, null]);
    checkNoUnitsRides(when);
    var from = events.seen.length;
    click("rides");
    click("list");
    events.waitFor(["onDeviceList"], from, function (list) {
      if (!truthy(when + ": the device list came", list)) return next();
      var before = events.seen.slice(from, events.seen.indexOf(list)).map(function (e) { return e.name; });
      check(when + ": the click on the ride list sent no request", before, []);
      check(when + ": the page says nothing of a ride list", ridesStatus(), "");
      next();
    });
  } };
}

// "Find head units" offers every unit of the page.
function findUnits(units) {
  return { name: "find the head units", run: function (next) {
    clickFind(function () {
      var values = Array.prototype.map.call(byId("devices").options, function (o) { return o.value; });
      check("the units to choose from", values.sort(), units.map(function (u) { return u.serial; }).sort());
      check("nothing said beside Find", text("found"), "");
      next();
    });
  } };
}

// With no unit plugged in, Find says so beside itself, and there is nothing to connect.
function findNoUnit() {
  return { name: "find no head unit", run: function (next) {
    clickFind(function () {
      check("no unit to choose", byId("devices").options.length, 0);
      check("Find says that none was found", text("found"),
            "No head unit found: plug one in and press Find head units again.");
      check("nothing to connect", enabled().connect, false);
      next();
    });
  } };
}

// Without the module the page says so and how to install it, and nothing can be pressed.
// At first the page says that Find is the first step.
function firstStep() {
  return { name: "the first step", run: function (next) {
    check("the page says to press Find first", text("found"),
          "First plug in your head unit and press Find head units.");
    check("only Find and the list can be used", [byId("list").disabled, enabled().connect, enabled().cancel],
          [false, false, false]);
    next();
  } };
}

function withoutModule() {
  return { name: "the page without the module", run: function (next) {
    var missing = text("missing").replace(/\s+/g, " ");
    check("the page says that the module is missing", visible("missing"), true);
    check("it says that the module is not installed", missing.indexOf("The plugin module is not installed") >= 0, true);
    check("it gives the install command", missing.indexOf("cmake --install build/plain --prefix ~/.local") >= 0, true);
    check("it names the folder the module goes to", missing.indexOf("~/.local/lib/mozilla/plugins") >= 0, true);
    var log = "the plugin module is not installed in this browser\n";
    check("the log says the same", demoLog(), log);
    var controls = ["list", "devices", "connect", "close", "rides", "cancel"];
    check("nothing can be pressed", controls.filter(function (id) { return !byId(id).disabled; }), []);
    click("list");
    check("a click on Find changes nothing", [text("found"), demoLog()], ["", log]);
    next();
  } };
}

// The steps for one unit: {serial, name, firmware, firstStart (of its first ride, UTC), ride (the
// one to download), file (its name) or fails (the words of the error that ends its download),
// listFails (those of the error that ends its first ride list, when it has one), connectFails
// (those of the error that ends its first connect, for failedConnect)}. `silenceS` is
// the demo's silence time, the query silence-s of its frame.
function useUnit(unit, silenceS) {
  var state = {};
  // Chooses the unit and clicks Connect. Also when another unit was connected and a ride of it
  // downloaded: the click leaves nothing of it on screen, and the page says that it is connecting
  // while the unit takes its time to answer; Disconnect and Cancel can end the wait.
  function startConnect() {
    state.from = events.seen.length;
    choose(unit.serial);
    click("connect");
    check(unit.serial + ": connecting is shown", text("unit"),
          "Connecting to " + unit.serial + "\u2026 the head unit takes a few seconds to answer.");
    check(unit.serial + ": no rides, bar or file left from before",
          [rideRows().length, visible("download"), byId("saveLink"), ridesStatus()], [0, false, null, ""]);
    checkNoUnitsRides(unit.serial + " while connecting");
    var connecting = enabled();
    check(unit.serial + ": while connecting only Disconnect and Cancel can be pressed",
          [connecting.connect, connecting.close, connecting.rides, connecting.cancel], [false, true, false, true]);
  }
  // The error shows where the connect was shown: the unit is not connected, its port stays open
  // for Disconnect, and Connect can try again.
  function failedConnect(next) {
    startConnect();
    waitFor(function () { return text("unit").indexOf(" is not connected") >= 0; }, function () {
      check(unit.serial + ": the connect says why it failed", text("unit"),
            unit.serial + " is not connected: " + unit.connectFails);
      var after = enabled();
      check(unit.serial + ": after the error Connect and Disconnect can be pressed",
            [after.connect, after.close, after.rides, after.cancel], [true, true, false, false]);
      next();
    });
  }
  function connectAndList(next) {
    startConnect();
    // Errors come only after the waits, which are longer than the silence time.
    var listTexts = watchText("ridesStatus");
    waitFor(function () { return rideRows().length > 0 || ridesStatus().indexOf("not read") >= 0; }, function () {
      if (!unit.listFails) return checkList(next);
      check(unit.serial + ": while the list did not come, the page said that the unit is not answering properly",
            saidQuiet(listTexts()), true);
      // The error shows beside the ride list, which can be asked for again.
      check(unit.serial + ": the ride list says why it was not read", ridesStatus(),
            "The ride list was not read: " + unit.listFails);
      check(unit.serial + ": the ride list can be asked for again", enabled().rides, true);
      check(unit.serial + ": no list was read yet", text("rides"), "Read the rides");
      click("rides");
      check(unit.serial + ": reading it again is shown", ridesStatus(), "Reading the ride list\u2026");
      waitFor(function () { return rideRows().length > 0; }, function () { checkList(next); });
    });
  }
  function checkList(next) {
    var unitText = byId("unit").textContent;
    check(unit.serial + ": the unit's name", unitText.indexOf(unit.name + " \u00b7") === 0, true);
    check(unit.serial + ": its firmware", unitText.indexOf("firmware " + unit.firmware) >= 0, true);
    state.rides = rideListSince(state.from);
    check(unit.serial + ": one row per stored ride", rideRows().length, state.rides.length);
    Array.prototype.forEach.call(rideRows(), function (row, i) {
      var ride = state.rides[i] || {}, text = function (k) { return row.cells[k].textContent; };
      var name = unit.serial + " ride " + i;
      check(name + ": start", text(0), startOf(unit, i));
      check(name + ": duration", secondsOf(text(1)), ride.rideDuration);
      var km = kilometresOf(text(2));
      check(name + ": distance to the shown hundredth", km !== null && Math.abs(km - ride.rideDistance / 1e6) < 0.0051,
            true);
      // A rider's pace: the distance and the duration are read in the right units.
      var kmh = km / (secondsOf(text(1)) / 3600);
      check(name + ": a cycling pace (" + kmh.toFixed(1) + " km/h)", kmh > 10 && kmh < 45, true);
    });
    var ready = enabled();
    check(unit.serial + ": with the list in, everything but Connect and Cancel can be pressed",
          [ready.connect, ready.close, ready.rides, ready.cancel, ready.downloads],
          [false, true, true, false, allOf(rideRows().length, true)]);
    check(unit.serial + ": Connect says that the unit is connected", text("connect"), "Connected");
    check(unit.serial + ": nothing said beside the list", ridesStatus(), "");
    checkRidesOf("with the list in");
    next();
  }
  // The rides' heading names the unit they are from, the button to read them says that a list was
  // read, and the list chooses the connected unit unless `chosen` is another.
  function checkRidesOf(when, chosen) {
    check(unit.serial + " " + when + ": the rides' unit and the list",
          [text("ridesOf"), text("rides"), byId("devices").value, text("choice")],
          ["Rides on " + unit.serial + " (" + unit.name + ")", "Read the rides again", chosen || unit.serial,
           chosen ? chosen + " is chosen but not connected; Connect opens it." : ""]);
  }
  // Find while the unit is connected lists the units again and keeps it chosen, even when another
  // comes first.
  function findWhileConnected(next) {
    var rows = rideRows().length;
    clickFind(function () {
      truthy(unit.serial + ": another unit is listed first", byId("devices").options[0].value !== unit.serial);
      checkRidesOf("after Find");
      check(unit.serial + ": its rides stay", rideRows().length, rows);
      next();
    });
  }
  // Choosing another unit without Connect leaves the rides this unit's, and the page says so.
  function chooseOther(other) {
    return function (next) {
      var unitText = text("unit");
      choose(other.serial);
      checkRidesOf("with " + other.serial + " chosen", other.serial);
      check(unit.serial + ": the unit shown stays", text("unit"), unitText);
      check(unit.serial + ": Connect opens the chosen one", [enabled().connect, text("connect")], [true, "Connect"]);
      next();
    };
  }
  // Connect on the unit already connected, after a download: the button is off and says so, and a
  // click sends nothing and leaves the rides and the file offered as they were.
  function connectAgain(next) {
    var rows = rideRows().length, link = byId("saveLink"), from = events.seen.length;
    check(unit.serial + ": Connect is off and says Connected", [enabled().connect, text("connect")],
          [false, "Connected"]);
    click("connect");
    click("list");
    events.waitFor(["onDeviceList"], from, function (list) {
      if (!truthy(unit.serial + ": the device list came", list)) return next();
      var before = events.seen.slice(from, events.seen.indexOf(list)).map(function (e) { return e.name; });
      check(unit.serial + ": the click on Connect sent no request", before, []);
      check(unit.serial + ": the rides and the file stay",
            [rideRows().length, byId("saveLink") === link && link !== null], [rows, true]);
      checkRidesOf("after Connect on it");
      next();
    });
  }
  // A unit whose answers all come damaged: the module asks again and again, and once nothing has
  // come for the silence time the page says so where it tells of the connect. Cancel ends the
  // connect: the unit is not connected, the port stays open as after a failed connect, and
  // Connect can try again.
  function cancelStalledConnect(next) {
    startConnect();
    waitFor(function () { return saidQuiet([text("unit")]); }, function () {
      check(unit.serial + ": the connect says that the unit is not answering properly", text("unit"),
            "Connecting to " + unit.serial + "\u2026 " + quietNote(silenceS));
      check(unit.serial + ": Cancel can end it", enabled().cancel, true);
      click("cancel");
      check(unit.serial + ": the cancelled connect says so", text("unit"),
            unit.serial + " is not connected: you cancelled Connect. Press Connect to try again.");
      var after = enabled();
      check(unit.serial + ": after the cancel Connect and Disconnect can be pressed, the rides not",
            [after.connect, text("connect"), after.close, after.rides, after.cancel],
            [true, "Connect", true, false, false]);
      checkNoUnitsRides(unit.serial + " after the cancelled connect");
      next();
    });
  }
  // A unit whose ride list trickles in pieces too far apart for the module to take it whole: the
  // page says that the unit is not answering properly beside the list, and Cancel ends the list
  // only; the unit stays connected and the list can be asked for again.
  function cancelStalledList(next) {
    startConnect();
    waitFor(function () { return saidQuiet([ridesStatus()]); }, function () {
      check(unit.serial + ": the list says that the unit is not answering properly", ridesStatus(),
            "Reading the ride list\u2026 " + quietNote(silenceS));
      check(unit.serial + ": the unit itself was named", text("unit").indexOf(unit.name + " \u00b7"), 0);
      click("cancel");
      check(unit.serial + ": the cancelled list says so", ridesStatus(),
            "The ride list was not read: you cancelled it. Press Read the rides to try again.");
      var after = enabled();
      check(unit.serial + ": after the cancel the list can be asked for again, the unit stays connected",
            [after.rides, after.cancel, after.connect, text("connect"), text("ridesOf")],
            [true, false, false, "Connected", "Rides on " + unit.serial + " (" + unit.name + ")"]);
      next();
    });
  }
  // The unit's ride to download: its row, its summary, its page count and the words the bar
  // starts with; null (after a failed check) when it is not listed.
  function rideToDownload() {
    var row = rideRows()[unit.ride], ride = state.rides[unit.ride];
    if (!truthy(unit.serial + ": the ride to download is listed", row && ride)) return null;
    return { row: row, ride: ride, pages: ride.detailDataBlocks + 1, label: "Ride of " + startOf(unit, unit.ride) + ": " };
  }
  // Once a download has ended: Download and "Read the rides again" can be pressed again, Cancel not.
  function checkEnded(how) {
    var after = enabled();
    check(unit.serial + ": after the download " + how + ", the buttons are back",
          [after.cancel, after.rides, after.downloads], [false, true, allOf(rideRows().length, true)]);
  }
  // Cancelled as the first page comes in: the bar keeps what came and says that it was cancelled.
  function cancelDownload(next) {
    var target = rideToDownload();
    if (!target) return next();
    events.onNext("onReadProgress", function () {
      click("cancel");
      var done = Number(byId("progress").getAttribute("value"));
      check(unit.serial + ": the bar keeps its pages and says cancelled", byId("progressText").textContent,
            target.label + done + " of " + target.pages + " pages, cancelled");
      check(unit.serial + ": the bar keeps its length", Number(byId("progress").getAttribute("max")), target.pages);
      check(unit.serial + ": no file offered after Cancel", byId("saveLink"), null);
      checkEnded("was cancelled");
      next();
    });
    target.row.querySelector("button").click();
  }
  // A second click on a Download button while one runs starts nothing: the buttons are off, the
  // bar goes on for the first ride, and the page tries no request that the module would refuse.
  function downloadRide(next) {
    var target = rideToDownload();
    if (!target) return next();
    var stop = watchProgress(), logFrom = demoLog().length, label = target.label;
    var barTexts = watchText("progressText"), started = Date.now();
    target.row.querySelector("button").click();
    var running = enabled();
    check(unit.serial + ": while it runs only Cancel and Disconnect can be pressed",
          [running.connect, running.close, running.rides, running.cancel, running.downloads],
          [false, true, false, true, allOf(rideRows().length, false)]);
    Array.prototype.forEach.call(rideRows(), function (other) { other.querySelector("button").click(); });
    check(unit.serial + ": the bar names its ride", byId("progressText").textContent.indexOf(label), 0);
    waitFor(function () { return byId("saveLink") !== null; }, function () {
      var bar = stop(), pages = target.pages, shown = bar.shown;
      check(unit.serial + ": the bar counts every page", bar.max, pages);
      check(unit.serial + ": the bar starts empty", shown[0], 0);
      check(unit.serial + ": the bar ends full", shown[shown.length - 1], pages);
      check(unit.serial + ": the bar only moves forward", shown.every(function (v, i) {
        return i === 0 || v >= shown[i - 1];
      }), true);
      check(unit.serial + ": the bar moved page by page", shown.filter(function (v) { return v > 0 && v < pages; })
            .length, pages - 1);
      check(unit.serial + ": the bar says the ride came", byId("progressText").textContent,
            label + pages + " of " + pages + " pages, downloaded");
      // Its pages keep the download from being taken for a unit that does not answer.
      var took = (Date.now() - started) / 1000;
      check(unit.serial + ": a download of " + took.toFixed(1) + " s, its pages never said to be too slow",
            saidQuiet(barTexts()), false);
      check(unit.serial + ": no request was refused", demoLog().substring(logFrom).indexOf("not sent"), -1);
      var link = byId("saveLink");
      check(unit.serial + ": the file's name", link.getAttribute("download"), unit.file);
      var href = link.getAttribute("href");
      if (check(unit.serial + ": a data URL", href.indexOf(DATA_URL_PREFIX), 0)) {
        var base64 = href.substring(DATA_URL_PREFIX.length), bytes = base64Bytes(base64) || [];
        checkFitText(unit.serial + " saved file", base64);
        pageLog.call(console, "SAVED " + link.getAttribute("download") + " " + base64);
        check(unit.serial + ": the log counts the file's bytes",
              demoLog().indexOf("FIT file of " + bytes.length + " bytes", logFrom) > 0, true);
        check(unit.serial + ": the size and the copy in the data folder beside the link", byId("storedAt").textContent,
              " (" + bytes.length + " bytes). The module has already stored the same file in your home folder as " +
              "~/.local/share/Selvantrix/" + unit.file + ", or as $XDG_DATA_HOME/Selvantrix/" + unit.file +
              " if your system sets XDG_DATA_HOME.");
      }
      checkEnded("came");
      next();
    });
  }
  // The error shows beside the download it ended, in words and with its code.
  function failedDownload(next) {
    var target = rideToDownload();
    if (!target) return next();
    var text = function () { return byId("progressText").textContent; };
    target.row.querySelector("button").click();
    var barTexts = watchText("progressText");
    waitFor(function () { return text().indexOf("not downloaded") >= 0; }, function () {
      var done = Number(byId("progress").getAttribute("value"));
      check(unit.serial + ": while its pages did not come, the bar said that the unit is not answering properly",
            saidQuiet(barTexts()), true);
      check(unit.serial + ": the bar says why the ride did not come", text(),
            target.label + done + " of " + target.pages + " pages, not downloaded: " + unit.fails);
      check(unit.serial + ": no file offered after the error", byId("saveLink"), null);
      checkEnded("failed");
      next();
    });
  }
  function disconnect(next) {
    click("close");
    check(unit.serial + ": no unit shown after disconnecting", byId("unit").textContent, "No head unit connected.");
    checkDisconnected();
    next();
  }
  function checkDisconnected() {
    check(unit.serial + ": no rides, bar or file shown after disconnecting",
          [rideRows().length, visible("download"), byId("saveLink")], [0, false, null]);
  }
  // Disconnect as the first page of a download comes in: the bar goes with the unit, so the page
  // says that the ride did not come. Progress the cut download had queued comes in before the
  // answer to a Find asked for after the Disconnect, so the next step sees none of it.
  function disconnectWhileDownloading(next) {
    var target = rideToDownload();
    if (!target) return next();
    events.onNext("onReadProgress", function () {
      click("close");
      check(unit.serial + ": the page says that the ride was not downloaded", text("unit"),
            "No head unit connected. The ride of " + startOf(unit, unit.ride) +
            " was not downloaded: Disconnect ended it.");
      checkDisconnected();
      clickFind(next);
    });
    target.row.querySelector("button").click();
  }
  return {
    connect: { name: unit.serial + ": connect, name and ride list", run: connectAndList },
    failedConnect: { name: unit.serial + ": a connect that fails", run: failedConnect },
    cancel: { name: unit.serial + ": a download cancelled", run: cancelDownload },
    download: { name: unit.serial + ": download with progress and the file to save", run: downloadRide },
    failedDownload: { name: unit.serial + ": a download that fails", run: failedDownload },
    disconnect: { name: unit.serial + ": disconnect", run: disconnect },
    disconnectWhileDownloading: { name: unit.serial + ": disconnect during a download", run: disconnectWhileDownloading },
    findWhileConnected: { name: unit.serial + ": find the units while connected", run: findWhileConnected },
    connectAgain: { name: unit.serial + ": Connect on the connected unit", run: connectAgain },
    cancelStalledConnect: { name: unit.serial + ": a connect that gets no proper answer, cancelled",
                            run: cancelStalledConnect },
    cancelStalledList: { name: unit.serial + ": a ride list that does not come whole, cancelled",
                         run: cancelStalledList },
    chooseOther: function (other) {
      return { name: unit.serial + ": " + other.serial + " chosen without Connect", run: chooseOther(other) };
    }
  };
}

// Once the demo has loaded and its plugin's events are recorded, runs the steps that steps() gives.
function runDemo(steps) {
  window.onload = function () {
    page = document.getElementById("demo").contentDocument;
    events = recordEvents(page.getElementById("plugin"), function () { runSteps(steps()); });
  };
}
