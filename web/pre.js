// Runs before the game starts (emcc --pre-js): the save in IndexedDB, the
// settings from the page, SDL's browser drivers.
/* global Module, FS, IDBFS, ENV, addRunDependency, removeRunDependency */
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.SDL_VIDEODRIVER = 'emscripten';
  ENV.SDL_AUDIODRIVER = 'emscripten';
  // Settings: window.duskwardSettings, then the address's parameters, each as
  // the environment variable the game reads (score_server_url ->
  // DUSKWARD_SCORE_SERVER_URL). Only plain setting names are taken.
  var settings = Object.assign({}, Module.duskwardSettings || {});
  new URLSearchParams(location.search).forEach(function (value, name) { settings[name] = value; });
  Object.keys(settings).forEach(function (name) {
    if (/^[a-z][a-z0-9_]*$/.test(name)) ENV['DUSKWARD_' + name.toUpperCase()] = String(settings[name]);
  });

  // The save: /save is kept in IndexedDB. The game waits for the stored copy.
  // The player's settings (the settings screen's) are kept there too.
  if (!ENV.DUSKWARD_CONFIG_DIR) ENV.DUSKWARD_CONFIG_DIR = '/save';
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('duskward-save');
  Module.duskwardHoldSave(function () {
    FS.syncfs(true, function (err) {
      if (err) console.warn('duskward: the stored save could not be read (' + err + '); starting without it');
      else if (Module.duskwardSaveRead) Module.duskwardSaveRead();
      removeRunDependency('duskward-save');
    });
  });
});

// One running copy per save, as on the desktop: every tab of this site shares
// the one stored save, so a tab reads it only once it holds the save's lock,
// and keeps the lock until it closes. A second tab waits, says why on the page,
// and takes over (reading what the first one stored) when the first closes.
Module.duskwardHoldSave = function (start) {
  var locks = typeof navigator !== 'undefined' && navigator.locks;
  if (!locks) {  // an older browser, or a page not served over HTTPS or from localhost
    console.warn('duskward: this browser cannot tell other tabs of the game apart; ' +
                 'a second tab would share the save');
    start();
    return;
  }
  var name = 'duskward-save', held = false, told = false;
  function hold() {
    held = true;
    if (told && Module.duskwardOtherTab) Module.duskwardOtherTab(false);
    start();
    return new Promise(function () {});  // held for the page's life
  }
  function refused(e) {  // a page the browser gives no locks to (a sandboxed frame...)
    if (held) return;
    console.warn('duskward: no lock on the save (' + e + '); a second tab would share it');
    hold();
  }
  locks.request(name, { ifAvailable: true }, function (lock) {
    if (lock) return hold();
    // A reload's own previous page may still be letting go: a moment's grace
    // before the page says another tab has the game.
    setTimeout(function () {
      if (held) return;
      told = true;
      if (Module.duskwardOtherTab) Module.duskwardOtherTab(true);
    }, 300);
    locks.request(name, hold).catch(refused);
  }).catch(refused);
};

(function () {
  // The browser's copy of /save: the files changed since the last copy are
  // written in one IndexedDB transaction, started at once in the caller's turn
  // (a page being hidden or closed may not get another), so a tab closed
  // mid-copy keeps the previous complete save. One copy at a time: a write
  // that comes during one is copied right after it. A refused copy says so
  // (Module.duskwardSaved(err)) and is tried again, sooner at first.
  var syncing = false, again = false, stored = null, retry = null, failures = 0;
  function finished(err, cost) {
    syncing = false;
    if (err) {
      console.warn('duskward: the save could not be stored in the browser (' + err + ')');
      stored = null;  // what the store holds is not known now: copy everything next time
      delete IDBFS.dbs['/save'];  // a closing connection (site data cleared) is opened anew
      failures++;
      if (!retry) retry = setTimeout(function () { retry = null; Module.duskwardSyncSave(); },
                                     Math.min(30000, 1000 * Math.pow(2, failures - 1)));
    } else {
      failures = 0;
    }
    if (Module.duskwardSaved) Module.duskwardSaved(err, cost || null);
    if (again) { again = false; Module.duskwardSyncSave(); }
  }
  // SQLite's shared-memory index and the save's lock belong to the running
  // game only: SQLite rebuilds the index from the log when it opens the save.
  var transient = /(-shm|\.lock)$/;
  function localFiles() {
    var mount = FS.lookupPath('/save').node.mount, got = null;
    IDBFS.getLocalSet(mount, function (err, set) { if (!err) got = set.entries; });  // answers at once
    if (got) Object.keys(got).forEach(function (path) { if (transient.test(path)) delete got[path]; });
    return got;
  }
  // Writes what differs from `stored` (or everything); false when it could not start.
  function copyNow(db) {
    var local = localFiles();
    if (!local) return false;
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      finished(e);
      return true;
    }
    // What each copy costs (bytes written, ms until stored), for the page and its benchmarks.
    var files = tx.objectStore(IDBFS.DB_STORE_NAME), was = stored, cost = { bytes: 0, files: 0, ms: 0 };
    var t0 = performance.now();
    tx.oncomplete = function () {
      stored = local;
      cost.ms = performance.now() - t0;
      finished(null, cost);
    };
    tx.onabort = tx.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      finished(tx.error || 'the copy was cut off');
    };
    try {
      Object.keys(local).forEach(function (path) {
        if (was && was[path] && was[path].timestamp.getTime() === local[path].timestamp.getTime()) return;
        IDBFS.loadLocalEntry(path, function (err, entry) {
          if (err) throw err;
          files.put(entry, path);
          cost.files++;
          if (entry.contents) cost.bytes += entry.contents.byteLength;
        });
      });
      if (was) Object.keys(was).forEach(function (path) { if (!local[path]) files.delete(path); });
    } catch (e) {
      try { tx.abort(); } catch (e2) { /* already over */ }
    }
    return true;
  }
  Module.duskwardSyncSave = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    var db = IDBFS.dbs['/save'];
    if (db && copyNow(db)) return;
    // No open store yet (or no local set): the file system's own copy, which opens it.
    FS.syncfs(false, function (err) {
      if (!err) stored = localFiles();
      finished(err || null);
    });
  };
  // After the stored copy was read, the two agree.
  Module.duskwardSaveRead = function () { stored = localFiles(); };
  // Whether the save's files changed since the last look (a flush wrote them).
  var last = '';
  Module.duskwardSaveChanged = function () {
    var seen = '';
    ['/save/save.sqlite', '/save/save.sqlite-wal', '/save/settings.json'].forEach(function (path) {
      try {
        var st = FS.stat(path);
        seen += path + ':' + st.size + ':' + st.mtime.getTime() + ';';
      } catch (e) { /* not there yet */ }
    });
    if (seen === last) return 0;
    last = seen;
    return 1;
  };
})();
